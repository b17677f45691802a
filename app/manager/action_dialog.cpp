#include "action_dialog.h"

#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "tontine_api/tontine_api.h"
#include "ui/busy_button.h"
#include "ui/detached.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QFrame>
#include <QLayout>
#include <QLineEdit>

namespace {

QString whatHappened(Failure::Exchange what)
{
    const QString told = Failure::exchangeText(what);
    return told.isEmpty() ? Failure::exchangeText(Failure::Exchange::Unreadable) : told;
}

}

QString ActionDialog::unknownOutcomeText(Failure::Exchange what)
{
    return whatHappened(what)
           + QStringLiteral(" : l’opération a peut-être été enregistrée. Vérifiez avant de recommencer.");
}

QString ActionDialog::checkingText(Failure::Exchange what)
{
    return whatHappened(what) + QStringLiteral(" : vérification auprès du serveur en cours…");
}
const QString ActionDialog::undecidedText = QStringLiteral(
    "Pas de conclusion pour l’instant : l’opération reste à vérifier dans le Journal (Ctrl+J). Ne la refaites pas avant.");

void ActionDialog::followVerdict(QWidget* page, JournalDesk& desk, qint64 entry, Failure::Exchange what)
{
    // Lives with the page, until the verdict.
    auto* watch = new QObject(page);
    QObject::connect(&desk, &JournalDesk::checkingChanged, watch, [page, &desk, entry, what](bool checking) {
        const std::optional<JournalEntry> now = desk.journal().entry(entry);
        if (now && now->state == JournalEntry::State::ToCheck)
            snack_bar::showUntilDismissed(page, checking ? checkingText(what) : undecidedText);
    });
    QObject::connect(&desk, &JournalDesk::settled, watch,
                     [page, &desk, watch, entry](qint64 number, JournalEntry::State state) {
                         if (number != entry)
                             return;
                         snack_bar::showUntilDismissed(page, JournalDesk::verdictText(state));
                         QObject::disconnect(&desk, nullptr, watch, nullptr);
                         watch->deleteLater();
                     });
}

ActionDialog::ActionDialog(QWidget* page, JournalDesk& desk, const QString& title, QWidget* content,
                           const QString& confirmText)
    : dialogs::Frame(page, title, content, confirmText), desk(desk), busy(new BusyButton(confirmText, panel())),
      page(page)
{
    // The frame's plain confirm button gives way to one that shows the request under way.
    QPushButton* plain = confirmButton();
    if (QLayoutItem* replaced = panel()->layout()->replaceWidget(plain, busy))
        delete replaced;
    plain->hide();
    plain->setEnabled(false);
    busy->setMinimumHeight(40);
    busy->setMinimumWidth(busy->sizeHint().width());
    connect(busy, &QPushButton::clicked, this, &ActionDialog::accept);
    // Enter in a field confirms as the button does, under the same guard against a second send.
    for (QLineEdit* field : content->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::returnPressed, this, &ActionDialog::accept);
    // While the amount is typed, a connection opens if none is ready: the write then leaves at once
    // rather than after a new connection's setup (the server closes idle ones after a few seconds).
    desk.server().openAhead();
}

bool ActionDialog::isSending() const
{
    return busy->isBusy();
}

TextField* ActionDialog::numberField(const QString& label, const QString& icon, const QString& text, QWidget* parent)
{
    auto* field = new TextField(label, icon, parent);
    field->edit()->setText(text);
    field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

void ActionDialog::accept()
{
    if (isClosing() || isSending() || !ready())
        return;
    busy->setBusy(true);
    runDetached(run(this, page, &desk, send(), afterUnknownOutcome));
}

QCoro::Task<> ActionDialog::run(QPointer<ActionDialog> self, QPointer<QWidget> page, QPointer<JournalDesk> desk,
                                QCoro::Task<WriteOutcome> request, std::function<void()> afterUnknownOutcome)
{
    WriteOutcome outcome;
    try {
        outcome = co_await std::move(request);
    } catch (...) {
        if (self)
            self->busy->setBusy(false);
        // Not for the manager's eyes: it goes to the report of uncaught errors.
        throw;
    }
    if (self)
        self->busy->setBusy(false);
    switch (outcome.kind) {
    case WriteOutcome::Kind::Recorded: break;
    case WriteOutcome::Kind::Refused:
    case WriteOutcome::Kind::JournalUnavailable:
        // Also after the dialog was dismissed: the manager learns that nothing was recorded.
        if (page)
            snack_bar::show(page, outcome.message);
        co_return;
    case WriteOutcome::Kind::Unknown:
        // The server may have recorded the money: the manager is told to check before sending again,
        // also after the dialog was dismissed, and then what the journal's read-back found.
        if (page) {
            snack_bar::showUntilDismissed(page, unknownOutcomeText(outcome.exchange));
            if (desk)
                followVerdict(page, *desk, outcome.entry, outcome.exchange);
            if (afterUnknownOutcome)
                afterUnknownOutcome();
        }
        co_return;
    case WriteOutcome::Kind::NotSent:
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return;
    }
    if (!self || !page || self->isClosing())
        co_return;
    self->entry = outcome.entry;
    self->dialogs::Frame::accept();
    emit self->recorded();
}
