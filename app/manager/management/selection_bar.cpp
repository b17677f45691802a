/*
 * Shows the state of an operation selection and turns its two buttons into one signal. Nothing is
 * decided here: a click only records which button was pressed and emits decisionRequested(). Each
 * changed() of the selection leads to a full refresh, which reads the count, note and lock again
 * instead of tracking differences.
 */
#include "selection_bar.h"

#include "manager/management/operation_selection.h"
#include "ui/accessibility.h"
#include "ui/busy_button.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SelectionBar::SelectionBar(OperationSelection& selection, QWidget* parent) : QFrame(parent), selection(&selection)
{
    setObjectName(QStringLiteral("selectionBar"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // give both labels the top border too.
    setStyleSheet(QStringLiteral("QFrame#selectionBar { background: %1; border-top: 1px solid %2; }")
                      .arg(theme::css(theme::onPrimary), theme::css(theme::fieldBorder)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 14, 24, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    count = new QLabel(this);
    count->setTextFormat(Qt::PlainText);
    count->setWordWrap(true);
    count->setFont(theme::font(11, QFont::Bold));
    accessibility::setRole(count, QAccessible::Notification);
    note = new QLabel(this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme::font(10));
    theme::setKind(note, theme::Kind::MutedText);
    accessibility::setRole(note, QAccessible::Notification);
    texts->addWidget(count);
    texts->addWidget(note);
    row->addLayout(texts, 1);
    reject = new QPushButton(QStringLiteral("Rejeter la sélection"), this);
    reject->setObjectName(QStringLiteral("outlined"));
    reject->setCursor(Qt::PointingHandCursor);
    reject->setMinimumHeight(44);
    approve = new BusyButton(QStringLiteral("Valider la sélection"), this);
    approve->setCursor(Qt::PointingHandCursor);
    approve->setMinimumHeight(44);
    row->addWidget(reject, 0, Qt::AlignVCenter);
    row->addWidget(approve, 0, Qt::AlignVCenter);
    connect(reject, &QPushButton::clicked, this, [this] {
        // Set before the signal goes out, so that a refresh set off by its handler already knows
        // which button is to show the wait.
        approving = false;
        emit decisionRequested(false);
    });
    connect(approve, &QPushButton::clicked, this, [this] {
        approving = true;
        emit decisionRequested(true);
    });
    connect(&selection, &OperationSelection::changed, this, &SelectionBar::update);
    update();
}

void SelectionBar::update()
{
    // The selection is held by a QPointer, which turns null once it is destroyed; the bar then
    // keeps its last state.
    if (!selection)
        return;
    const bool running = selection->isLocked();
    if (count->text() != selection->countText())
        count->setText(selection->countText());
    note->setText(selection->note());
    note->setVisible(!selection->note().isEmpty());
    const bool any = selection->count() > 0;
    // The button pressed shows the wait (a busy button is disabled); the other is disabled meanwhile.
    if (approve->isBusy() != (running && approving))
        approve->setBusy(running && approving);
    reject->setEnabled(any && !running);
    approve->setEnabled(any && !running);
    // A note alone keeps the bar up: with 0 ticks, no lock and a result to read, it stays visible
    // with both buttons disabled.
    setVisible(any || running || !selection->note().isEmpty());
}
