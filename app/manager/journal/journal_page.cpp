/*
 * Shows one day of the money journal and lets the manager check, settle or resend its entries.
 * reload() is the centre: it reads the day's figures, resets the list, restores the chosen entry
 * and ends in showChosen(), which fits the details and buttons to that entry's state. Actions go
 * through the JournalDesk, and the journal's change signal brings the page up to date. Resends are
 * coroutines that may outlast the page, so they are static and hold it through a QPointer.
 */
#include "journal_page.h"

#include "journal/day_figures.h"
#include "journal/journal_desk.h"
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "manager/action_dialog.h"
#include "manager/journal/day_close_page.h"
#include "manager/journal/journal_entry_delegate.h"
#include "manager/journal/journal_entry_model.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "ui/app_bar.h"
#include "ui/date_picker.h"
#include "ui/detached.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/page_layout.h"
#include "ui/screen_keys.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/text_format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

// The switch has no default, so a compiler can warn when a new kind lacks its heading.
QString kindPlural(Kind kind)
{
    switch (kind) {
    case Kind::Deposit: return QStringLiteral("Dépôts");
    case Kind::Withdrawal: return QStringLiteral("Retraits");
    case Kind::Loan: return QStringLiteral("Prêts");
    case Kind::RoundLine: return QStringLiteral("Collecte");
    case Kind::DirectLoan: return QStringLiteral("Prêts directs");
    case Kind::Repayment: return QStringLiteral("Remboursements");
    case Kind::Approval: return QStringLiteral("Validations");
    case Kind::Rejection: return QStringLiteral("Rejets");
    }
    return QString();
}

// "1 enregistrée", "3 enregistrées": the entries are opérations, feminine.
QString count(int number, const QString& singular, const QString& plural)
{
    // Zero takes the singular, as French does: "0 enregistrée", "1 enregistrée", "2 enregistrées".
    return QString::number(number) + u' ' + (number > 1 ? plural : singular);
}

// The recorded count shows even at zero, the other states only when they have entries. Two
// recorded deposits totalling 5000 and one in doubt read "Dépôts : 2 enregistrées (5000 FCFA) · 1
// à vérifier".
QString figureLine(const DayFigures::Line& line)
{
    QStringList parts;
    parts << count(line.recorded, QStringLiteral("enregistrée"), QStringLiteral("enregistrées"));
    // Approvals and rejections are counted without a sum.
    if (line.kind != Kind::Approval && line.kind != Kind::Rejection)
        parts.last() += QStringLiteral(" (") + text_format::amountText(line.recordedSum) + u')';
    if (line.waiting)
        parts << count(line.waiting, QStringLiteral("à vérifier"), QStringLiteral("à vérifier"));
    if (line.refused)
        parts << count(line.refused, QStringLiteral("refusée"), QStringLiteral("refusées"));
    if (line.notRecorded)
        parts << count(line.notRecorded, QStringLiteral("non enregistrée"), QStringLiteral("non enregistrées"));
    if (line.notSent)
        parts << count(line.notSent, QStringLiteral("non envoyée"), QStringLiteral("non envoyées"));
    if (line.pending)
        parts << count(line.pending, QStringLiteral("en cours"), QStringLiteral("en cours"));
    return kindPlural(line.kind) + QStringLiteral(" : ") + parts.join(QStringLiteral(" · "));
}

// The day is compared with the clock at each call, so a page left open past midnight says "Hier"
// from its next reload.
QString dayText(const QDate& day)
{
    const QString date = day.toString(QStringLiteral("dd/MM/yyyy"));
    if (day == QDate::currentDate())
        return QStringLiteral("Aujourd’hui, ") + date;
    if (day == QDate::currentDate().addDays(-1))
        return QStringLiteral("Hier, ") + date;
    return QStringLiteral("Le ") + date;
}

QString timeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A negative number means that no check has looked for this entry yet, which differs from zero: a
// check was made and found nothing.
QString candidatesText(int candidates)
{
    if (candidates < 0)
        return QStringLiteral("Pas encore vérifiée auprès du serveur.");
    if (candidates == 0)
        return QStringLiteral("Le serveur n’en montre aucune trace pour l’instant.");
    if (candidates == 1)
        return QStringLiteral("1 enregistrement du serveur pourrait être celle-ci : vérifiez-le, puis choisissez.");
    return QString::number(candidates)
           + QStringLiteral(" enregistrements du serveur pourraient être celle-ci : vérifiez-les, puis choisissez.");
}

// Each phrase ends in "le " because the caller appends the time directly after it.
QString settledByText(JournalEntry::SettledBy by)
{
    switch (by) {
    case JournalEntry::SettledBy::ReadBack: return QStringLiteral("Vérifiée auprès du serveur le ");
    case JournalEntry::SettledBy::Manager: return QStringLiteral("Réglée par le responsable le ");
    case JournalEntry::SettledBy::KeyedResend: return QStringLiteral("Confirmée par le renvoi avec sa clé le ");
    case JournalEntry::SettledBy::None: break;
    }
    return QString();
}

}

// The receipts parameter is moved into the member of the same name, so inside this body the bare
// name means the emptied parameter. The widgets are all made before the closing reload(), which
// writes to nearly every one of them.
JournalPage::JournalPage(TontineApi& api, ReceiptDesk receipts, QWidget* parent)
    : QWidget(parent), api(api), desk(JournalDesk::of(api)), receipts(std::move(receipts)),
      shownDay(QDate::currentDate())
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Journal"), this);
    bar->addBackButton();
    dayAction = bar->addAction(QStringLiteral("event"), QStringLiteral("Choisir le jour"));
    checkAction = bar->addAction(QStringLiteral("sync"), QStringLiteral("Vérifier maintenant"));
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(10);
    layout->addLayout(body, 1);

    auto* top = new QHBoxLayout;
    dayTitle = new QLabel(this);
    dayTitle->setFont(theme::font(15, QFont::Bold));
    top->addWidget(dayTitle, 1);
    stateChoice = new QComboBox(this);
    stateChoice->setAccessibleName(QStringLiteral("Filtrer par état"));
    stateChoice->setMinimumHeight(40);
    // The item data holds the state as a number, and -1 stands for no filter; this relies on no
    // state having a negative value.
    stateChoice->addItem(QStringLiteral("Tous les états"), -1);
    for (const State state : {State::ToCheck, State::Pending, State::Recorded, State::Verified, State::Refused,
                              State::NotRecorded, State::NotSent}) {
        // A blank entry in each state lends its stateText(), so the filter and the rows use the
        // same words. "Refusée" alone is worded here.
        JournalEntry sample;
        sample.state = state;
        const QString text = state == State::Refused ? QStringLiteral("Refusée") : sample.stateText();
        stateChoice->addItem(text, int(state));
    }
    top->addWidget(stateChoice);
    dayClose = page_layout::actionButton(QStringLiteral("Arrêté de caisse"), false, this);
    dayClose->setToolTip(QStringLiteral("Arrêté de caisse du jour affiché"));
    dayClose->setMinimumWidth(180);
    top->addWidget(dayClose);
    body->addLayout(top);

    // The receipts and the closes vouch for each other: each opening of the screen checks their chain.
    chainWarning = new QLabel(this);
    chainWarning->setWordWrap(true);
    chainWarning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setKind(chainWarning, theme::Kind::ErrorText);
    // The chain is checked once, as the page is built; reload() does not repeat it, so this text
    // stays the same while the page is open.
    const QStringList problems = desk.journal().chainProblems();
    chainWarning->setText(problems.join(u'\n'));
    chainWarning->setVisible(!problems.isEmpty());
    chainWarning->setAccessibleName(QStringLiteral("Contrôle des reçus et des clôtures"));
    body->addWidget(chainWarning);

    figures = new QLabel(this);
    figures->setWordWrap(true);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures->setFont(theme::font(10));
    body->addWidget(figures);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    body->addLayout(columns, 1);

    auto* listColumn = new QVBoxLayout;
    entries = new JournalEntryModel(this);
    view = new QListView(this);
    view->setModel(entries);
    // The view does not take ownership of its delegate, so the delegate is given the view as
    // parent in order to be deleted with it.
    view->setItemDelegate(new JournalEntryDelegate(view));
    // Every row is as tall as the others: a day of 10,000 entries is laid out at once.
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setMouseTracking(true);
    view->setAccessibleName(QStringLiteral("Opérations du jour"));
    theme::setKind(view, theme::Kind::TransparentList);
    listColumn->addWidget(view, 1);
    empty = new QLabel(QStringLiteral("Aucune opération ce jour-là."), this);
    theme::setKind(empty, theme::Kind::MutedText);
    empty->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(empty);
    columns->addLayout(listColumn, 3);

    auto* side = new QVBoxLayout;
    side->setSpacing(10);
    details = new QLabel(this);
    details->setWordWrap(true);
    details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setFont(theme::font(10));
    side->addWidget(details);
    check = page_layout::actionButton(QStringLiteral("Vérifier maintenant"), true, this);
    thisOne = page_layout::actionButton(QStringLiteral("C’est celle-ci"), false, this);
    notThere = page_layout::actionButton(QStringLiteral("Elle n’y est pas"), false, this);
    resendKeyed = page_layout::actionButton(QStringLiteral("Renvoyer (sans risque de doublon)"), false, this);
    resend = page_layout::actionButton(QStringLiteral("Renvoyer"), true, this);
    receipt = page_layout::actionButton(QStringLiteral("Reçu"), false, this);
    // All the buttons are laid out here once; showChosen() then hides those that do not suit the
    // chosen entry.
    for (QPushButton* button : {check, thisOne, notThere, resendKeyed, resend, receipt})
        side->addWidget(button);
    side->addStretch(1);
    columns->addLayout(side, 2);

    connect(dayAction, &QToolButton::clicked, this, &JournalPage::chooseDay);
    // The check runs detached, so the click returns at once. The page learns of its progress from
    // the checkingChanged signal connected below.
    const auto checkNow = [this] { runDetached(desk.checkNow()); };
    connect(checkAction, &QToolButton::clicked, this, checkNow);
    connect(check, &QPushButton::clicked, this, checkNow);
    connect(thisOne, &QPushButton::clicked, this, [this] { settle(true); });
    connect(notThere, &QPushButton::clicked, this, [this] { settle(false); });
    connect(resend, &QPushButton::clicked, this, &JournalPage::askResend);
    connect(resendKeyed, &QPushButton::clicked, this, &JournalPage::askResendWithKey);
    connect(receipt, &QPushButton::clicked, this, &JournalPage::openReceipt);
    connect(dayClose, &QPushButton::clicked, this, &JournalPage::openDayClose);
    // Connected only after the box is filled: adding the first item to an empty box changes its
    // current index, and would otherwise start a reload before the list exists.
    connect(stateChoice, &QComboBox::currentIndexChanged, this, [this] {
        const int value = stateChoice->currentData().toInt();
        setStateFilter(value < 0 ? std::nullopt : std::optional<State>(State(value)));
    });
    // The selection model is created by setModel(), so this connection has to come after it, and
    // would have to be made again if the view were given another model.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &JournalPage::showChosen);
    // The page follows the journal: a write recorded or settled elsewhere shows here.
    connect(&desk.journal(), &MoneyJournal::changed, this, &JournalPage::reloadSoon);
    // A check that starts or ends changes only the buttons and the details, so the list is not
    // read again for it.
    connect(&desk, &JournalDesk::checkingChanged, this, [this] { showChosen(); });

    screen_keys::bind(this, Qt::Key_F5, [this] { runDetached(desk.checkNow()); });
    reload();
}

void JournalPage::showDay(const QDate& day)
{
    shownDay = day;
    reload();
}

// The filter narrows the list only; the figures above it still cover the whole day, since they are
// read without it.
void JournalPage::setStateFilter(std::optional<JournalEntry::State> state)
{
    stateFilter = state;
    reload();
}

// Gathers a burst of changes into one reload: the first plans it for the next turn of the event
// loop and the rest return at the flag, so ten signals in a row cost one reading. The timer is
// bound to the page and does not fire once the page is gone.
void JournalPage::reloadSoon()
{
    if (reloadPlanned)
        return;
    reloadPlanned = true;
    QTimer::singleShot(0, this, [this] { reload(); });
}

void JournalPage::reload()
{
    // Cleared first, so that a change signalled while this reload runs can plan another one.
    reloadPlanned = false;
    // Copied before the model is reset below, since the reset clears both the current row and the
    // cached entries.
    const std::optional<JournalEntry> before = chosen();
    const DayFigures dayFigures = desk.journal().figuresOn(shownDay);
    dayTitle->setText(dayText(shownDay));
    QStringList lines;
    // The first line sums up the day, for example "3 opérations · 1 à vérifier"; one line per kind
    // follows.
    lines << count(dayFigures.entries, QStringLiteral("opération"), QStringLiteral("opérations"))
                 + (dayFigures.waiting
                        ? QStringLiteral(" · ") + QString::number(dayFigures.waiting) + QStringLiteral(" à vérifier")
                        : QString());
    for (const DayFigures::Line& line : dayFigures.lines)
        lines << figureLine(line);
    if (!desk.journal().isAvailable())
        lines << QStringLiteral("Journal indisponible : ") + desk.journal().problem();
    figures->setText(lines.join(u'\n'));

    entries->show(desk.journal(), shownDay, stateFilter);
    view->setVisible(entries->rowCount() > 0);
    empty->setVisible(entries->rowCount() == 0);
    // The entry chosen before stays chosen; else the first, which is the first to act on.
    int row = before ? entries->rowOf(before->number) : -1;
    // rowOf() gives -1 when the former entry has left the day or the filter, for instance once
    // settled under the "À vérifier" filter.
    if (row < 0 && entries->rowCount() > 0)
        row = 0;
    if (row >= 0)
        view->setCurrentIndex(entries->index(row));
    // On an empty list no row becomes current and no signal comes, so this call is what clears the
    // former details and hides the buttons.
    showChosen();
}

// Returns a copy, because the model's reference dies when its block is dropped or the list is
// reset, which an action on the entry can bring about.
std::optional<JournalEntry> JournalPage::chosen() const
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || current.row() >= entries->rowCount())
        return std::nullopt;
    return entries->entry(current.row());
}

// Sets every button from the chosen entry's state. An entry to check offers a new check, the two
// answers and, if the desk allows it, a resend with its key; one found not recorded offers the
// plain resend. With no entry, all of them are hidden.
void JournalPage::showChosen()
{
    const std::optional<JournalEntry> entry = chosen();
    const bool waits = entry && entry->state == State::ToCheck;
    const bool notRecorded = entry && entry->state == State::NotRecorded;
    check->setVisible(waits);
    thisOne->setVisible(waits);
    notThere->setVisible(waits);
    resend->setVisible(notRecorded);
    // The order matters: waits is true only when there is an entry, which makes reading *entry
    // valid.
    resendKeyed->setVisible(waits && desk.canResendWithKey(*entry));
    const bool receiptMade = entry && receipt_numbering::mayHaveReceipt(*entry);
    receipt->setVisible(receiptMade);
    if (receiptMade) {
        // The label turns to "DUPLICATA" only once a receipt has been printed; one issued with no
        // print yet still reads "Reçu".
        const std::optional<IssuedReceipt> made = desk.journal().receipt(receipt_numbering::subjectOf(entry->number));
        receipt->setText(made && made->prints > 0 ? QStringLiteral("Réimprimer le reçu (DUPLICATA)")
                                                  : QStringLiteral("Reçu"));
    }
    // The side button and the bar's action are disabled together while a check runs, so neither
    // can start a second one.
    check->setEnabled(!desk.isChecking());
    check->setText(desk.isChecking() ? QStringLiteral("Vérification en cours…") : QStringLiteral("Vérifier maintenant"));
    checkAction->setEnabled(!desk.isChecking());
    // This return comes after the buttons are set, so that they are hidden for an empty choice as
    // well.
    if (!entry) {
        details->setText(QString());
        return;
    }
    QStringList lines;
    lines << JournalEntryModel::numberAndTime(*entry) + QStringLiteral(" · ") + JournalEntryModel::headline(*entry);
    lines << QStringLiteral("État : ") + entry->stateText();
    const QString subject = JournalEntryModel::subject(*entry);
    // The client's code only completes a subject; without one, the whole line is left out.
    if (!subject.isEmpty())
        lines << subject + (entry->clientCode.isEmpty() ? QString() : QStringLiteral(" · Code ") + entry->clientCode);
    // A direct loan's interest under "POURCENTAGE" is a percentage; every other one is an amount.
    if (entry->kind == Kind::DirectLoan && entry->interestMode == u"POURCENTAGE")
        lines << QStringLiteral("Intérêt : ") + text_format::realText(entry->interest) + QStringLiteral(" %");
    else if (entry->kind == Kind::Loan || entry->kind == Kind::DirectLoan)
        lines << QStringLiteral("Intérêt : ") + text_format::amountText(entry->interest);
    // The mode and both contract dates appear just as the entry holds them, unlike the times
    // below, which are turned into local time.
    if (entry->kind == Kind::DirectLoan)
        lines << QStringLiteral("Frais d’ouverture : ") + text_format::amountText(entry->openingFee)
                     + QStringLiteral(" · ") + entry->interestMode + QStringLiteral(" · du ") + entry->contractDate
                     + QStringLiteral(" au ") + entry->dueDate;
    lines << QStringLiteral("Envoyée le ") + timeText(entry->sentAt)
                 + (entry->manager.isEmpty() ? QString() : QStringLiteral(" par ") + entry->manager);
    lines << QStringLiteral("Service : ") + entry->service;
    if (entry->serverDate.isValid())
        lines << QStringLiteral("Réponse du serveur le ") + timeText(entry->serverDate);
    if (entry->resendOf)
        lines << QStringLiteral("Renvoi de la n° ") + QString::number(*entry->resendOf);
    if (!entry->idempotencyKey.isEmpty())
        lines << QStringLiteral("Clé anti-doublon : ") + entry->idempotencyKey;
    if (entry->keyResends > 0)
        lines << QStringLiteral("Renvoyée avec sa clé : ")
                     + count(entry->keyResends, QStringLiteral("fois"), QStringLiteral("fois"))
                     + QStringLiteral(", la dernière le ") + timeText(entry->keyResentAt);
    // The way it was settled and its time form one sentence, such as "Réglée par le responsable le
    // 31/12/2026 08:02:13".
    if (entry->settledBy != JournalEntry::SettledBy::None)
        lines << settledByText(entry->settledBy) + timeText(entry->settledAt);
    // While a check runs, the last number of candidates may be about to change, so the progress is
    // shown in its place.
    if (waits)
        lines << (desk.isChecking() ? QStringLiteral("Vérification auprès du serveur en cours…")
                                    : candidatesText(desk.candidatesOf(entry->number)));
    details->setText(lines.join(u'\n'));
}

void JournalPage::openReceipt()
{
    const std::optional<JournalEntry> entry = chosen();
    if (!entry)
        return;
    // The desk's manager is named on a receipt of their own entry; another's keeps their identifier.
    ReceiptDesk named = receipts;
    // The name is cleared on a copy, so the page's own desk keeps it for the next receipt.
    if (entry->manager != desk.manager())
        named.managerName.clear();
    receipt_offer::open(this, *entry, Receipt{}, named, desk.journal());
}

// Opens the close of the day on display, which may be a past one. Outside a Navigator nothing
// happens.
void JournalPage::openDayClose()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new DayClosePage(api, receipts, shownDay));
}

// Records the manager's answer for an entry in doubt: true when it was found on the server, false
// when it was not.
void JournalPage::settle(bool isThere)
{
    const std::optional<JournalEntry> entry = chosen();
    if (!entry)
        return;
    // If the journal cannot be written, the message says so and the reload below shows the entry
    // in the state it still has.
    try {
        desk.decide(entry->number, isThere);
    } catch (const JournalUnavailable& unavailable) {
        snack_bar::show(this, unavailable.message());
    }
    reload();
}

void JournalPage::chooseDay()
{
    // The picker runs from 1 January 2020 to today, so no future day can be chosen.
    auto* picker = new DatePicker(this, QDate(2020, 1, 1), QDate::currentDate(), shownDay);
    connect(picker, &DatePicker::picked, this, [this](QDate day) { showDay(day); });
    picker->open();
}

void JournalPage::askResend()
{
    const std::optional<JournalEntry> entry = chosen();
    // The state is tested again here because the method does not rely on its button being hidden
    // for other entries.
    if (!entry || entry->state != State::NotRecorded)
        return;
    askOnce(*entry, QStringLiteral("Renvoyer cette opération ?"),
            QStringLiteral("Une nouvelle entrée du journal sera liée à la n° ") + QString::number(entry->number) + u'.',
            QStringLiteral("resendQuestion"), &JournalPage::resendEntry);
}

// Shared by both kinds of resend, which differ in their wording and in the coroutine passed as
// resendIt. Nothing is sent unless the question is accepted.
void JournalPage::askOnce(const JournalEntry& entry, const QString& title, const QString& consequence,
                          const QString& name, Resend resendIt)
{
    auto* text =
        new QLabel(JournalEntryModel::headline(entry) + u'\n' + JournalEntryModel::subject(entry) + u'\n' + consequence);
    text->setWordWrap(true);
    auto* dialog = new dialogs::Frame(this, title, text, QStringLiteral("Renvoyer"));
    dialog->setObjectName(name);
    // Only the number is kept for the answer, which comes after this method has returned, when the
    // entry reference may no longer be valid.
    const qint64 number = entry.number;
    connect(dialog, &Overlay::closed, this, [this, number, resendIt](bool accepted) {
        if (accepted)
            runDetached(resendIt(this, desk, number));
    });
    dialog->open();
}

// Sends the operation again as a new journal entry linked to the first. The page may be closed
// while the server answers, so self is a QPointer held by value in the coroutine.
QCoro::Task<> JournalPage::resendEntry(QPointer<JournalPage> self, JournalDesk& desk, qint64 number)
{
    // A plain reference cannot tell that the desk has been destroyed; this pointer can.
    QPointer<JournalDesk> journal(&desk);
    const WriteOutcome outcome = co_await desk.resend(number);
    // Both must still exist: the page to show the outcome, and the desk because reload() reads its
    // journal.
    if (!self || !journal)
        co_return;
    switch (outcome.kind) {
    case WriteOutcome::Kind::Recorded: snack_bar::show(self, QStringLiteral("Opération enregistrée.")); break;
    case WriteOutcome::Kind::Refused:
    case WriteOutcome::Kind::JournalUnavailable: snack_bar::show(self, outcome.message); break;
    // An unknown outcome stays on screen until dismissed, since the money may or may not have been
    // recorded.
    case WriteOutcome::Kind::Unknown:
        snack_bar::showUntilDismissed(self, ActionDialog::unknownOutcomeText(outcome.exchange));
        break;
    case WriteOutcome::Kind::NotSent:
        // No new entry and no failure means that nothing was attempted, which is told as already
        // resent. Any other unsent outcome only leads to the reload.
        if (outcome.entry == 0 && !outcome.failure)
            snack_bar::show(self, QStringLiteral("Cette opération a déjà été renvoyée."));
        break;
    }
    self->reload();
}

void JournalPage::askResendWithKey()
{
    const std::optional<JournalEntry> entry = chosen();
    // The desk is asked again at the click, as the entry may have been settled since the button
    // was shown.
    if (!entry || !desk.canResendWithKey(*entry))
        return;
    askOnce(*entry, QStringLiteral("Renvoyer sans risque de doublon\u00a0?"),
            QStringLiteral("Elle repart avec sa clé anti-doublon : si le serveur l’a déjà enregistrée, il ne "
                           "l’enregistre pas une deuxième fois."),
            QStringLiteral("resendWithKeyQuestion"), &JournalPage::resendEntryWithKey);
}

// Sends the same entry again under its own key, without creating another one. Unless the server
// confirms it, the entry stays to be checked, and the messages say so.
QCoro::Task<> JournalPage::resendEntryWithKey(QPointer<JournalPage> self, JournalDesk& desk, qint64 number)
{
    QPointer<JournalDesk> journal(&desk);
    const WriteOutcome outcome = co_await desk.resendWithKey(number);
    // Same guard as in resendEntry(): after the wait, neither the page nor the desk can be assumed
    // to exist.
    if (!self || !journal)
        co_return;
    switch (outcome.kind) {
    case WriteOutcome::Kind::Recorded:
        snack_bar::show(self, QStringLiteral("Opération enregistrée : le serveur la tient une seule fois."));
        break;
    // A refusal concerns this resend only; it does not prove that the first sending went
    // unrecorded, so the entry is not presented as refused.
    case WriteOutcome::Kind::Refused:
        snack_bar::showUntilDismissed(self, QStringLiteral("Renvoi refusé par le serveur : ") + outcome.message
                                                + QStringLiteral(" L’opération reste à vérifier."));
        break;
    case WriteOutcome::Kind::JournalUnavailable: snack_bar::show(self, outcome.message); break;
    case WriteOutcome::Kind::Unknown:
        snack_bar::showUntilDismissed(self, QStringLiteral(
                                                "Le renvoi n’a pas eu de réponse lisible : l’opération reste à vérifier. "
                                                "Vous pouvez la renvoyer encore, sans risque de doublon."));
        break;
    case WriteOutcome::Kind::NotSent:
        // The message is for a real failure to send. Without one nothing is said, and the reload
        // shows where the entry stands.
        if (outcome.failure)
            snack_bar::showUntilDismissed(self, QStringLiteral("Le renvoi n’est pas parti : le serveur est "
                                                               "injoignable. L’opération reste à vérifier."));
        break;
    }
    self->reload();
}
