/*
 * Loads the client's dashboard answer and shows a greeting above a panel with the total savings
 * and the counts. The constructor calls redraw, which hands the request and buildContent to the
 * AsyncView. buildContent reads the answer into two texts and passes them to summaryPanel, which
 * knows nothing of Json and so cannot fail on a bad value.
 */
#include "dashboard_page.h"

#include "client/row_card.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/chip.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// The highlighted panel with the total savings and the counts.
QFrame* summaryPanel(const QString& balance, const QString& counts)
{
    // Made without a parent; the page's column adopts it when buildContent adds it.
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("summaryPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(10);

    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(8);
    captionRow->addWidget(icons::label(QStringLiteral("account_balance_wallet"), theme::lightBlue, 22, panel));
    auto* caption = new QLabel(QStringLiteral("ÉPARGNE TOTALE"), panel);
    caption->setFont(theme::font(9.5, QFont::Bold));
    theme::setKind(caption, theme::Kind::OnDarkSubtleText);
    captionRow->addWidget(caption);
    // Takes the spare width, so the caption stays next to its icon.
    captionRow->addStretch(1);
    layout->addLayout(captionRow);

    auto* total = row_card::plainLabel(balance, panel);
    total->setObjectName(QStringLiteral("balance"));
    total->setFont(theme::font(26, QFont::Bold));
    theme::setKind(total, theme::Kind::OnDarkText);
    layout->addWidget(total);

    auto* chip = new Chip(counts, panel);
    // Without an alignment the chip would be stretched across the whole panel.
    layout->addWidget(chip, 0, Qt::AlignLeading);
    return panel;
}

}

DashboardPage::DashboardPage(TontineApi& api, QString displayName, QWidget* parent)
    : TabPage(parent), api(api), displayName(std::move(displayName)),
      asyncView(new AsyncView(this, QStringLiteral("Impossible de charger le tableau de bord.")))
{
    redraw();
}

void DashboardPage::redraw()
{
    // The request is wrapped in a function, so nothing is sent on this line itself; the AsyncView
    // runs it.
    asyncView->load([this] { return api.dashboard(); }, [this](Json answer) { return buildContent(answer); });
}

QWidget* DashboardPage::buildContent(const Json& dashboard) const
{
    // Read everything first: an answer that cannot be shown leaves the screen on its error text.
    const QString balance = answer_values::requireAmount(dashboard, "balance");
    // Counts of 2 and 1 give "2 carnet(s) · 1 groupe(s)". Each count has its own "0" fallback,
    // while the balance above has none.
    const QString counts =
        answer_values::plainOr(dashboard, "cards_count", QStringLiteral("0")) + QStringLiteral(" carnet(s) · ")
        + answer_values::plainOr(dashboard, "groups_count", QStringLiteral("0")) + QStringLiteral(" groupe(s)");

    QVBoxLayout* column;
    // A raw pointer is enough here: the answer is not read again below, so no reading failure can
    // leave the page without an owner.
    QScrollArea* content = page_layout::scrollingColumn(column);
    QLabel* greeting = page_layout::heading(QStringLiteral("Bonjour, ") + displayName);
    // The name is joined to the greeting, and plain text keeps any markup characters in it from
    // being interpreted.
    greeting->setTextFormat(Qt::PlainText);
    greeting->setFont(theme::font(22, QFont::Bold));
    column->addWidget(greeting);
    column->addWidget(page_layout::secondaryText(QStringLiteral("Voici le résumé de votre épargne.")));
    column->addSpacing(4);
    column->addWidget(summaryPanel(balance, counts));
    column->addStretch(1);
    return content;
}
