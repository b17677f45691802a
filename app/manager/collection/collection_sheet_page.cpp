#include "collection_sheet_page.h"

#include "journal/journal_desk.h"
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "manager/collection/collection_line_delegate.h"
#include "manager/collection/collection_sheet_model.h"
#include "manager/collection/collection_sheet_view.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "receipts/collection_receipt_page.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/busy_button.h"
#include "ui/detached.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_keys.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/text_format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using Outcome = CollectionLine::Outcome;

namespace {

const QString offlineText = QStringLiteral(
    "Serveur injoignable : la collecte ne peut pas être envoyée pour l’instant. Ce qui est saisi est gardé.");

QString plural(int count, const QString& one, const QString& many)
{
    return (count == 1 ? one : many).arg(count);
}

QLabel* wrappedText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(10.5));
    return label;
}

QLabel* columnTitle(const QString& text, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(theme::font(9, QFont::DemiBold));
    label->setAlignment(alignment | Qt::AlignVCenter);
    theme::setKind(label, theme::Kind::MutedText);
    return label;
}

// The lines that need the manager's eye once sent, in the order the footer names them.
const struct {
    const char* label;
    bool (*holds)(const CollectionLine& line);
} lookAt[] = {
    {"Résultat inconnu", [](const CollectionLine& line) { return line.outcome == Outcome::Unknown; }},
    {"Non enregistré", [](const CollectionLine& line) { return line.outcome == Outcome::NotRecorded; }},
    {"Refusé", [](const CollectionLine& line) { return line.outcome == Outcome::Refused; }},
    {"Non envoyé", [](const CollectionLine& line) { return line.outcome == Outcome::NotSent; }},
    // An unknown sending that the server, read back, holds after the line went again: twice there.
    {"Enregistré deux fois", [](const CollectionLine& line) { return line.recordings() > 1; }},
};

bool needsEye(const CollectionLine& line)
{
    return std::any_of(std::begin(lookAt), std::end(lookAt), [&line](const auto& kind) { return kind.holds(line); });
}

}

CollectionSheetPage::CollectionSheetPage(TontineApi& api, QString sheetName, std::vector<CollectionLine> lines,
                                         bool fromOfflineCopy, ReceiptDesk desk, QWidget* parent)
    : QWidget(parent), api(api), sheetName(std::move(sheetName)), desk(std::move(desk)), offline(fromOfflineCopy),
      model(new CollectionSheetModel(std::move(lines), this))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Collecte · ") + this->sheetName, this);
    bar->addBackButton();
    bar->setLeaveCheck([this] { return mayLeave(); });
    layout->addWidget(bar);

    auto* body = new QWidget(this);
    auto* centring = new QHBoxLayout(body);
    centring->setContentsMargins(24, 16, 24, 16);
    auto* holder = new QWidget(body);
    holder->setMaximumWidth(1040);
    centring->addWidget(holder);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout->addWidget(body, 1);

    // Said before anything is typed: this sheet cannot go until the server answers again.
    banner = new QFrame(holder);
    banner->setObjectName(QStringLiteral("card"));
    theme::setKind(banner, theme::Kind::OutlinedCard);
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 12, 12, 12);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(icons::label(QStringLiteral("cloud_off"), theme::error, 24, banner), 0, Qt::AlignTop);
    bannerRow->addWidget(
        wrappedText(QStringLiteral("Hors connexion : ces cartes viennent de la copie enregistrée sur cet ordinateur. "
                                   "La collecte ne peut pas être envoyée tant que le serveur est injoignable ; ce "
                                   "qui est saisi est gardé."),
                    banner),
        1);
    retry = new QPushButton(QStringLiteral("Réessayer"), banner);
    retry->setObjectName(QStringLiteral("outlined"));
    retry->setCursor(Qt::PointingHandCursor);
    bannerRow->addWidget(retry, 0, Qt::AlignVCenter);
    banner->setVisible(offline);
    column->addWidget(banner);
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(reachServer(this, this->api)); });

    // The sheet: column titles over the lines, in one white card.
    auto* card = new QFrame(holder);
    card->setObjectName(QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 8, 0, 8);
    cardLayout->setSpacing(0);
    auto* titles = new QHBoxLayout;
    titles->setContentsMargins(CollectionLineDelegate::sidePadding, 4, CollectionLineDelegate::sidePadding, 8);
    titles->setSpacing(CollectionLineDelegate::columnGap);
    QLabel* paid = columnTitle(QStringLiteral("Payé"), Qt::AlignHCenter, card);
    paid->setFixedWidth(CollectionLineDelegate::tickColumn);
    titles->addWidget(paid);
    titles->addWidget(columnTitle(QStringLiteral("Titulaire · Carte"), Qt::AlignLeft, card), 1);
    QLabel* expected = columnTitle(QStringLiteral("Attendu"), Qt::AlignRight, card);
    expected->setFixedWidth(CollectionLineDelegate::expectedWidth);
    titles->addWidget(expected);
    QLabel* amount = columnTitle(QStringLiteral("Montant (FCFA)"), Qt::AlignRight, card);
    amount->setFixedWidth(CollectionLineDelegate::amountWidth);
    titles->addWidget(amount);
    cardLayout->addLayout(titles);
    view = new CollectionSheetView(model, card);
    theme::setKind(view, theme::Kind::TransparentList);
    view->viewport()->setAutoFillBackground(false);
    cardLayout->addWidget(view, 1);
    column->addWidget(card, 1);
    // Keeps the titles over their columns while the lines have a scroll bar.
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, titles](int, int maximum) {
        const int bar = maximum > 0 ? view->verticalScrollBar()->sizeHint().width() : 0;
        titles->setContentsMargins(CollectionLineDelegate::sidePadding, 4, CollectionLineDelegate::sidePadding + bar, 8);
    });

    // The footer: what "Enregistrer" would send, what the rounds gave, and the actions.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    // Once something was sent, what was recorded is the bold figure, then the lines that need the
    // manager's eye by name, then what is ticked for the next sending.
    summary = new QLabel(holder);
    summary->setTextFormat(Qt::PlainText);
    summary->setFont(theme::font(12, QFont::Bold));
    attention = new QLabel(holder);
    attention->setTextFormat(Qt::PlainText);
    attention->setWordWrap(true);
    attention->setFont(theme::font(10));
    theme::setKind(attention, theme::Kind::ErrorText);
    total = new QLabel(holder);
    total->setTextFormat(Qt::PlainText);
    figures->addWidget(summary);
    figures->addWidget(attention);
    figures->addWidget(total);
    footer->addLayout(figures, 1);
    stop = new QPushButton(QStringLiteral("Arrêter l’envoi"), holder);
    stop->setObjectName(QStringLiteral("text"));
    stop->setCursor(Qt::PointingHandCursor);
    stop->hide();
    connect(stop, &QPushButton::clicked, this, [this] {
        stopRequested = true;
        stop->setEnabled(false);
    });
    footer->addWidget(stop);
    receiptAction = new QPushButton(QStringLiteral("Reçu de collecte"), holder);
    receiptAction->setObjectName(QStringLiteral("outlined"));
    receiptAction->setCursor(Qt::PointingHandCursor);
    receiptAction->setIcon(icons::icon(QStringLiteral("receipt_long"), theme::primary, 20));
    receiptAction->setMinimumHeight(48);
    connect(receiptAction, &QPushButton::clicked, this, &CollectionSheetPage::showReceipt);
    footer->addWidget(receiptAction);
    saveAction = new BusyButton(QStringLiteral("Enregistrer"), holder);
    saveAction->setMinimumWidth(160);
    saveAction->setAutoDefault(true);
    connect(saveAction, &QPushButton::clicked, this, &CollectionSheetPage::save);
    footer->addWidget(saveAction);
    column->addLayout(footer);

    connect(model, &CollectionSheetModel::totalsChanged, this, &CollectionSheetPage::updateTotals);
    // The journal settles an unknown line by reading the server back: the line shows the verdict.
    connect(&JournalDesk::of(api), &JournalDesk::settled, this, [this](qint64 entry, JournalEntry::State state) {
        const bool recorded = state == JournalEntry::State::Verified;
        if (!model->settle(entry, recorded))
            return;
        view->refreshEditor();
        snack_bar::showUntilDismissed(this, recorded ? QStringLiteral("Vérification faite : le dépôt est bien "
                                                                      "enregistré sur le serveur.")
                                                     : QStringLiteral("Vérification faite : le dépôt n’a pas été "
                                                                      "enregistré. Cochez la ligne pour le renvoyer."));
    });
    connect(view, &CollectionSheetView::pastLastLine, this, [this] { saveAction->setFocus(Qt::TabFocusReason); });
    for (const QKeyCombination key : {Qt::ControlModifier | Qt::Key_Return, Qt::ControlModifier | Qt::Key_Enter})
        screen_keys::bind(this, key, [this] { save(); });
    updateTotals();
}

void CollectionSheetPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The collector starts typing on the first line at once.
    if (!shownOnce) {
        shownOnce = true;
        view->setFocus(Qt::OtherFocusReason);
    }
}

QString CollectionSheetPage::question(int count, const QString& sumText)
{
    return plural(count, QStringLiteral("Enregistrer %1 dépôt pour un total de "),
                  QStringLiteral("Enregistrer %1 dépôts pour un total de "))
           + sumText + QStringLiteral(" ?");
}

QString CollectionSheetPage::unknownBeforeText(int unknownBefore)
{
    return plural(unknownBefore,
                  QStringLiteral("Dont %1 au résultat inconnu lors de l’envoi précédent : vérifiez qu’il n’a pas été "
                                 "enregistré."),
                  QStringLiteral("Dont %1 au résultat inconnu lors de l’envoi précédent : vérifiez qu’ils n’ont pas "
                                 "été enregistrés."));
}

void CollectionSheetPage::save()
{
    if (model->isSending())
        return;
    if (offline) {
        snack_bar::show(this, offlineText);
        return;
    }
    const std::vector<int> rows = model->rowsToSend();
    if (rows.empty()) {
        snack_bar::show(this, QStringLiteral("Aucun dépôt coché."));
        return;
    }
    int unknownBefore = 0;
    for (const int row : rows)
        unknownBefore += model->line(row).wasUnknown;
    QString detail = QStringLiteral("Les dépôts partent l’un après l’autre ; aucun n’est renvoyé sans vous.");
    if (unknownBefore > 0)
        detail = unknownBeforeText(unknownBefore) + u'\n' + detail;
    auto* dialog = new dialogs::Frame(this, question(int(rows.size()), model->tickedSumText()),
                                      wrappedText(detail, nullptr), QStringLiteral("Enregistrer"));
    dialog->setObjectName(QStringLiteral("collectionQuestion"));
    connect(dialog, &Overlay::closed, this, [this, rows](bool accepted) {
        if (accepted && !model->isSending())
            startRound(rows);
    });
    dialog->open();
    // The manager asked to save: Enter confirms, Escape does not.
    dialog->confirmButton()->setAutoDefault(true);
    dialog->confirmButton()->setFocus(Qt::OtherFocusReason);
}

void CollectionSheetPage::startRound(std::vector<int> rows)
{
    stopRequested = false;
    model->setSending(true);
    saveAction->setBusy(true);
    receiptAction->setEnabled(false);
    stop->setEnabled(true);
    stop->show();
    runDetached(sendRound(this, api, std::move(rows)));
}

QCoro::Task<> CollectionSheetPage::sendRound(QPointer<CollectionSheetPage> self, TontineApi& api, std::vector<int> rows)
{
    // Each line goes through the journal of money writes: recorded there before it leaves, and an
    // unknown outcome settled there by reading the server back.
    JournalDesk& journal = JournalDesk::of(api);
    std::exception_ptr unexpected;
    for (const int row : rows) {
        if (!self || self->stopRequested)
            break;
        const CollectionLine& line = self->model->line(row);
        JournalEntry facts;
        facts.kind = JournalEntry::Kind::RoundLine;
        facts.cardId = line.cardId;
        facts.clientId = line.clientId;
        facts.cardCode = line.cardCode;
        facts.clientCode = line.holderCode;
        facts.clientName = line.holderName;
        facts.amount = self->model->amountOf(row);
        // Sent again once the server, read back, did not hold the first sending.
        if (line.outcome == Outcome::NotRecorded && !line.sends.empty())
            facts.resendOf = line.sends.back().entry;
        self->model->setOutcome(row, Outcome::Sending);
        // The button's wait is each line's: a round that moves on is no slow link.
        self->saveAction->setBusy(true);
        const WriteOutcome sent = co_await journal.recordAndSend(std::move(facts));
        if (!self)
            break;
        switch (sent.kind) {
        case WriteOutcome::Kind::Recorded: self->model->setOutcome(row, Outcome::Recorded, {}, sent.entry); break;
        case WriteOutcome::Kind::Refused:
            self->model->setOutcome(row, Outcome::Refused, sent.message, sent.entry);
            break;
        case WriteOutcome::Kind::Unknown:
            self->model->setOutcome(row, Outcome::Unknown, {}, sent.entry);
            // Not for the manager's eyes, but the money may have moved: the line is unknown.
            if (sent.failure)
                unexpected = sent.failure;
            break;
        case WriteOutcome::Kind::NotSent: self->model->setOutcome(row, Outcome::NotSent, {}, sent.entry); break;
        // Nothing goes out that the journal did not record first.
        case WriteOutcome::Kind::JournalUnavailable:
            self->model->setOutcome(row, Outcome::NotSent, sent.message);
            break;
        }
        // Nothing reached the server, or nothing may: the lines after it would not either.
        if (sent.kind == WriteOutcome::Kind::NotSent || sent.kind == WriteOutcome::Kind::JournalUnavailable || unexpected)
            self->stopRequested = true;
    }
    if (self)
        self->endRound(rows);
    if (unexpected)
        std::rethrow_exception(unexpected);
}

void CollectionSheetPage::endRound(const std::vector<int>& rows)
{
    model->setSending(false);
    saveAction->setBusy(false);
    stop->hide();
    lastRoundEnd = QDateTime::currentDateTime();
    updateTotals();
    view->refreshEditor();
    // What this round came to; a line the round did not reach keeps its earlier outcome.
    const auto count = [this, &rows](Outcome outcome) {
        return int(std::count_if(rows.begin(), rows.end(),
                                 [this, outcome](int row) { return model->line(row).outcome == outcome; }));
    };
    const int unknown = count(Outcome::Unknown);
    // The first line of the round that needs the manager's eye comes into view, wherever the round
    // ended.
    const auto first = std::find_if(rows.begin(), rows.end(), [this](int row) { return needsEye(model->line(row)); });
    if (first != rows.end())
        view->bringIntoView(*first);
    const auto notSent =
        std::find_if(rows.begin(), rows.end(), [this](int row) { return model->line(row).outcome == Outcome::NotSent; });
    if (notSent != rows.end()) {
        // Why: the server out of reach, or the journal that must record each deposit before it leaves.
        const QString why = model->line(*notSent).refusal;
        snack_bar::showUntilDismissed(
            this, why.isEmpty() ? QStringLiteral("Serveur injoignable : l’envoi s’est arrêté. Les dépôts non partis "
                                                 "restent cochés ; ce qui est saisi est gardé.")
                                : why
                                      + QStringLiteral(" L’envoi s’est arrêté : les dépôts non partis restent cochés ; "
                                                       "ce qui est saisi est gardé."));
    } else if (unknown > 0) {
        snack_bar::showUntilDismissed(
            this, plural(unknown,
                         QStringLiteral("%1 dépôt au résultat inconnu : le programme vérifie sur le serveur s’il a été "
                                        "enregistré. Ne le renvoyez pas."),
                         QStringLiteral("%1 dépôts au résultat inconnu : le programme vérifie sur le serveur s’ils ont "
                                        "été enregistrés. Ne les renvoyez pas.")));
    } else {
        QString told = QStringLiteral("Collecte envoyée : ")
                       + plural(count(Outcome::Recorded), QStringLiteral("%1 dépôt enregistré"),
                                QStringLiteral("%1 dépôts enregistrés"));
        if (const int refused = count(Outcome::Refused))
            told += plural(refused, QStringLiteral(", %1 refusé"), QStringLiteral(", %1 refusés"));
        snack_bar::show(this, told + u'.', QStringLiteral("Reçu"), [self = QPointer<CollectionSheetPage>(this)] {
            if (self)
                self->showReceipt();
        });
    }
    emit roundFinished();
}

QCoro::Task<> CollectionSheetPage::reachServer(QPointer<CollectionSheetPage> self, TontineApi& api)
{
    self->retry->setEnabled(false);
    bool reached = false;
    QString refusal;
    try {
        reached = !(co_await api.adminCardsWithOrigin()).fromOfflineCopy;
    } catch (const TontineApiException& refused) {
        refusal = refused.message;
    } catch (const Failure&) {
    }
    if (!self)
        co_return;
    self->retry->setEnabled(true);
    if (!reached) {
        snack_bar::show(self, refusal.isEmpty() ? QStringLiteral("Serveur toujours injoignable.") : refusal);
        co_return;
    }
    self->offline = false;
    self->banner->hide();
    snack_bar::show(self, QStringLiteral("Serveur joint : la collecte peut être envoyée."));
}

QString CollectionSheetPage::attentionText() const
{
    constexpr int namesShown = 3;
    QStringList parts;
    for (const auto& kind : lookAt) {
        QStringList names;
        int count = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const CollectionLine& line = model->line(row);
            if (!kind.holds(line))
                continue;
            if (++count <= namesShown)
                names << (line.cardCode.isEmpty() ? line.holderName
                                                  : line.holderName + QStringLiteral(" (") + line.cardCode + u')');
        }
        if (count == 0)
            continue;
        QString part = QString::fromUtf8(kind.label);
        if (count > 1)
            part += QStringLiteral(" (%1)").arg(count);
        part += QStringLiteral(" : ") + names.join(QStringLiteral(", "));
        if (count > namesShown)
            part += plural(count - namesShown, QStringLiteral(" et %1 autre"), QStringLiteral(" et %1 autres"));
        parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

void CollectionSheetPage::updateTotals()
{
    const int count = model->tickedCount();
    const QString ticked =
        count == 0 ? QStringLiteral("Aucun dépôt coché")
                   : plural(count, QStringLiteral("%1 dépôt coché · "), QStringLiteral("%1 dépôts cochés · "))
                         + model->tickedSumText();
    total->setText(ticked);
    const bool sent = model->anySent();
    total->setFont(sent ? theme::font(10.5) : theme::font(12, QFont::Bold));
    const int recorded = model->recordedCount();
    summary->setText(recorded == 0 ? QStringLiteral("Aucun dépôt enregistré")
                                   : plural(recorded, QStringLiteral("Enregistré : %1 dépôt · "),
                                            QStringLiteral("Enregistrés : %1 dépôts · "))
                                         + model->recordedSumText());
    summary->setVisible(sent);
    const QString toLookAt = attentionText();
    attention->setText(toLookAt);
    attention->setVisible(!toLookAt.isEmpty());
    // Offered once something was sent, and not while a round runs.
    receiptAction->setVisible(sent);
    receiptAction->setEnabled(!model->isSending());
}

QString CollectionSheetPage::leaveQuestion() const
{
    QStringList stakes;
    if (model->isSending())
        stakes << QStringLiteral("Un envoi est en cours : le dépôt en route partira sans que vous voyiez son résultat, "
                                 "et les suivants ne partiront pas.");
    if (const int unknown = model->countOf(Outcome::Unknown))
        stakes << plural(unknown, QStringLiteral("%1 dépôt a un résultat inconnu : vérifiez-le avant de recommencer."),
                         QStringLiteral("%1 dépôts ont un résultat inconnu : vérifiez-les avant de recommencer."));
    if (!model->isSending())
        if (const int ticked = model->tickedCount())
            stakes << plural(ticked, QStringLiteral("%1 dépôt coché n’est pas enregistré : sa saisie sera perdue."),
                             QStringLiteral("%1 dépôts cochés ne sont pas enregistrés : leur saisie sera perdue."));
    return stakes.join(u'\n');
}

bool CollectionSheetPage::mayLeave()
{
    const QString stakes = leaveQuestion();
    if (stakes.isEmpty())
        return true;
    auto* dialog = new dialogs::Frame(this, QStringLiteral("Quitter la collecte ?"), wrappedText(stakes, nullptr),
                                      QStringLiteral("Quitter"));
    dialog->setObjectName(QStringLiteral("leaveQuestion"));
    dialog->cancelButton()->setText(QStringLiteral("Rester"));
    connect(dialog, &Overlay::closed, this, [this](bool accepted) {
        Navigator* navigator = Navigator::of(this);
        if (accepted && navigator && navigator->top() == this)
            navigator->pop();
    });
    dialog->open();
    return false;
}

CollectionReceipt CollectionSheetPage::receipt() const
{
    CollectionReceipt facts;
    facts.sheetName = sheetName;
    facts.recordedAt = lastRoundEnd;
    facts.managerName = desk.managerName;
    // Every sending of every line, in the sheet's order: an unknown one stays on the receipt after the
    // line was sent again, for the cash count.
    for (int row = 0; row < model->rowCount(); ++row) {
        const CollectionLine& line = model->line(row);
        bool unknownBefore = false;
        for (const CollectionLine::Send& send : line.sends) {
            CollectionReceipt::Line printed;
            switch (send.outcome) {
            case Outcome::Recorded:
            case Outcome::Verified: printed.outcome = CollectionReceipt::Line::Outcome::Recorded; break;
            case Outcome::Refused: printed.outcome = CollectionReceipt::Line::Outcome::Refused; break;
            case Outcome::NotRecorded: printed.outcome = CollectionReceipt::Line::Outcome::NotRecorded; break;
            default: printed.outcome = CollectionReceipt::Line::Outcome::Unknown; break;
            }
            printed.verified = send.outcome == Outcome::Verified;
            printed.holderName = line.holderName;
            printed.holderCode = line.holderCode;
            printed.cardCode = line.cardCode;
            printed.amount = send.amount;
            printed.refusal = send.refusal;
            // A deposit recorded after a sending that may have been recorded too: one that the server was
            // read back to hold, or one still unknown.
            printed.afterUnknown = unknownBefore && send.outcome == Outcome::Recorded;
            unknownBefore = unknownBefore || send.outcome == Outcome::Unknown || send.outcome == Outcome::Verified;
            facts.lines.append(printed);
        }
    }
    return facts;
}

void CollectionSheetPage::showReceipt()
{
    if (model->isSending() || !model->anySent())
        return;
    // Numbered in the journal as the round stands: the same round asked again is a DUPLICATA.
    std::vector<std::pair<qint64, CollectionReceipt::Line::Outcome>> sends;
    const CollectionReceipt facts = receipt();
    int printed = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        for (const CollectionLine::Send& send : model->line(row).sends)
            sends.push_back({send.entry, facts.lines[printed++].outcome});
    MoneyJournal& journal = JournalDesk::of(api).journal();
    const QString subject = receipt_numbering::roundSubject(sends);
    std::optional<CollectionReceipt> numbered;
    try {
        numbered = receipt_numbering::numberedRound(journal, subject, facts);
    } catch (const JournalUnavailable& unavailable) {
        snack_bar::show(this, unavailable.message());
        return;
    }
    if (!numbered) {
        (new ReceiptDialog(this, collection_receipt_page::document(facts), desk.openFile))->open();
        return;
    }
    const auto copies = [round = *numbered](Receipt::Copy copy) {
        CollectionReceipt made = round;
        made.copy = copy;
        return collection_receipt_page::document(made);
    };
    (new ReceiptDialog(this, copies, numbered->copy, journal, subject, desk.openFile))->open();
}
