#include "admin_card_operations_page.h"

#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "ui/app_bar.h"
#include "ui/badge.h"
#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"
#include "values/text_format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AdminCardOperationsPage::AdminCardOperationsPage(TontineApi& api, const Json& client, const Json& card,
                                                 ReceiptDesk desk, QWidget* parent)
    : QWidget(parent), api(api), client(std::make_shared<const Json>(client)), card(std::make_shared<const Json>(card)),
      desk(std::move(desk))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Opérations sur la carte"), this);
    bar->addBackButton();
    layout->addWidget(bar);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = page_layout::scrollingColumn(column, 720, this);
    // Not a stop of its own, which would ring the whole page: each button takes the focus and the
    // area scrolls it into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll, 1);

    QVBoxLayout* tileLayout = nullptr;
    QFrame* tile = page_layout::card(tileLayout);
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(Badge::icon(QStringLiteral("credit_card"), 26, 52, theme::primary, theme::primaryContainer, tile),
                      0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    code = page_layout::sectionTitle(answer_values::tryText(card, "code").value_or(QStringLiteral("Carte")), tile);
    code->setTextFormat(Qt::PlainText);
    const QString balanceText = answer_values::amountOrZero(card, "balance");
    balance = new FittedLabel(QStringLiteral("Solde : ") + balanceText, FittedLabel::Fit::Wrap, tile);
    balance->setFont(theme::font(11));
    theme::setKind(balance, theme::Kind::MutedText);
    lines->addWidget(code);
    lines->addWidget(balance);
    header->addLayout(lines, 1);
    tileLayout->addLayout(header);
    column->addWidget(tile);

    const struct {
        const char* text;
        const char* icon;
        const char* type;
    } kinds[] = {{"Effectuer un dépôt", "south_west", "DEPOT"},
                 {"Effectuer un retrait", "north_east", "RETRAIT"},
                 {"Accorder un prêt", "account_balance", "PRET"}};
    for (int index = 0; index < 3; ++index) {
        auto* button = new QPushButton(QString::fromUtf8(kinds[index].text));
        button->setObjectName(QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(icons::icon(QString::fromLatin1(kinds[index].icon), theme::onPrimary, 20));
        button->setIconSize(QSize(20, 20));
        button->setMinimumHeight(52);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString type = QString::fromLatin1(kinds[index].type);
        connect(button, &QPushButton::clicked, this, [this, type] { createOperation(type); });
        column->addWidget(button);
        buttons[index] = button;
    }
    column->addStretch(1);
}

CardOperationDialog* AdminCardOperationsPage::createOperation(const QString& type)
{
    // Every opening starts from an empty amount and an interest of "0": the dialog and its texts go
    // when it closes.
    auto* dialog = new CardOperationDialog(this, api, *client, *card, type);
    connect(dialog, &ActionDialog::recorded, this, [this, dialog] {
        receipt_offer::show(this, QStringLiteral("Opération enregistrée."),
                            receipt_offer::forClient(dialog->sentFacts(), *client), desk,
                            JournalDesk::of(api).journal(), dialog->recordedEntry());
    });
    dialog->open();
    return dialog;
}
