#include "admin_management_page.h"

#include "journal/journal_desk.h"
#include "manager/action_dialog.h"
#include "manager/client_cards/client_record_pages.h"
#include "manager/collection/collection_choice_page.h"
#include "manager/management/admin_operation_list_model.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/decision_batch.h"
#include "manager/management/operation_selection.h"
#include "tontine_api/all_answers.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/detached.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/screen_keys.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"
#include "values/answer_values.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <exception>

AdminManagementPage::AdminManagementPage(TontineApi& api, QWidget* parent)
    : AdminManagementPage(
        api, [&api] { return loadAll(api); }, parent)
{
}

AdminManagementPage::AdminManagementPage(TontineApi& api, ReceiptDesk desk, QWidget* parent)
    : AdminManagementPage(api, parent)
{
    this->desk = std::move(desk);
}

AdminManagementPage::AdminManagementPage(TontineApi& api, Fetch fetch, QWidget* parent)
    : TabPage(parent), api(api), fetch(std::move(fetch)), selection(new OperationSelection(this))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    asyncView = new AsyncView(this, QStringLiteral("Impossible de charger les données de gestion."));
    connect(asyncView, &AsyncView::contentKept, this,
            [this] { selection->setNote(selection->note() + QStringLiteral(" La page n’a pas pu être rechargée.")); });
    // Ctrl+F: to the search field, its text selected so that typing replaces it.
    screen_keys::bind(this, Qt::ControlModifier | Qt::Key_F, [this] {
        if (ManagementContent* shown = content()) {
            shown->searchField()->edit()->setFocus(Qt::ShortcutFocusReason);
            shown->searchField()->edit()->selectAll();
        }
    });
    refresh();
}

namespace {

// The page shows no card: the company's card list is read for the offline copy alone, where the
// client's cards page opened from here finds it.
QCoro::Task<Json> cardsIntoOfflineCopy(TontineApi& api)
{
    co_await api.refreshStoredAdminCards();
    co_return Json::emptyList();
}

}

QCoro::Task<ManagementData> AdminManagementPage::loadAll(TontineApi& api)
{
    // All four are under way, in this order, before the first answer is awaited.
    std::vector<QCoro::Task<Json>> requests;
    requests.push_back(api.adminClients());
    requests.push_back(api.adminGroups());
    requests.push_back(api.adminOperations());
    requests.push_back(cardsIntoOfflineCopy(api));
    std::vector<Json> answers = co_await allAnswers(std::move(requests));
    ManagementData data;
    data.clients = std::move(answers[0]);
    data.groups = std::move(answers[1]);
    data.operations = std::move(answers[2]);
    co_return data;
}

void AdminManagementPage::refresh()
{
    asyncView->load(fetch, [this](ManagementData data) { return build(std::move(data)); });
    // While the first lists are on their way (from the event loop's next turn, so that the requests
    // are out first), the page's frame is made and styled out of sight: when they are in, only they
    // are left to put in.
    const auto frameWanted = [this] { return asyncView->isLoading() && !content() && !frame; };
    if (frameWanted())
        QTimer::singleShot(0, this, [this, frameWanted] {
            if (!frameWanted())
                return;
            frame = new ManagementContent(search, deciding, *selection, asyncView);
            frame->hide();
            frame->ensurePolished();
        });
}

QWidget* AdminManagementPage::build(ManagementData data)
{
    ManagementContent* next = frame.data();
    frame = nullptr;
    if (next) {
        next->setDecidingId(deciding);
        next->fill(std::move(data));
    } else {
        // Made inside the view: a page of this size is costly to style, and it is styled once.
        next = new ManagementContent(std::move(data), search, deciding, *selection, asyncView);
    }
    next->takeViewFrom(content());
    connect(next, &ManagementContent::searchTextChanged, this, [this](const QString& text) { search = text; });
    connect(next, &ManagementContent::refreshRequested, this, &AdminManagementPage::refresh);
    connect(next, &ManagementContent::collectionRequested, this, &AdminManagementPage::openCollection);
    connect(next, &ManagementContent::decisionRequested, this,
            [this](qint64 operationId, bool approve) { runDetached(decide(operationId, approve)); });
    connect(next, &ManagementContent::selectionDecisionRequested, this, &AdminManagementPage::decideSelection);
    QPointer<ManagementContent> shown(next);
    connect(next, &ManagementContent::clientChosen, this, [this, shown](int row) {
        // The card list this page read moments ago is in the offline copy: the client's cards show
        // from it at once while their page reads the list again.
        if (shown)
            client_record_pages::openClientCards(this, api, shown->clientModel()->record(row), desk,
                                                 api.storedAdminCards());
    });
    return next;
}

void AdminManagementPage::openCollection()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new CollectionChoicePage(api, desk));
}

ManagementContent* AdminManagementPage::content() const
{
    return qobject_cast<ManagementContent*>(asyncView->content());
}

void AdminManagementPage::setDecidingId(std::optional<qint64> id)
{
    deciding = id;
    if (ManagementContent* shown = content())
        shown->setDecidingId(id);
}

QCoro::Task<> AdminManagementPage::decide(qint64 operationId, bool approve)
{
    QPointer<AdminManagementPage> self(this);
    JournalDesk& journal = JournalDesk::of(api);
    // The journal keeps the decided operation as the list showed it.
    JournalEntry facts;
    facts.kind = approve ? JournalEntry::Kind::Approval : JournalEntry::Kind::Rejection;
    facts.operationId = operationId;
    if (ManagementContent* shown = content()) {
        if (const std::optional<Json> record = shown->operationModel()->recordWithId(operationId)) {
            facts.operationType = answer_values::tryText(*record, "type").value_or(QString());
            facts.amount = answer_values::tryNumber(*record, "amount").value_or(0.0);
            facts.clientName = answer_values::tryText(*record, "client").value_or(QString());
            facts.cardCode = answer_values::tryText(*record, "card_code").value_or(QString());
        }
    }
    setDecidingId(operationId);
    const WriteOutcome outcome = co_await journal.recordAndSend(std::move(facts));
    if (self) {
        // Decided on its own, or perhaps: a decision in one go does not send it again.
        if (outcome.kind == WriteOutcome::Kind::Recorded || outcome.kind == WriteOutcome::Kind::Unknown)
            selection->setTicked(operationId, false);
        switch (outcome.kind) {
        case WriteOutcome::Kind::Recorded: refresh(); break;
        case WriteOutcome::Kind::Refused:
        case WriteOutcome::Kind::JournalUnavailable: snack_bar::show(self, outcome.message); break;
        case WriteOutcome::Kind::Unknown: {
            // The decision may have been taken: the lasting message says so, then what the journal's
            // read-back found.
            snack_bar::showUntilDismissed(self, ActionDialog::unknownOutcomeText(outcome.exchange));
            ActionDialog::followVerdict(self, journal, outcome.entry, outcome.exchange);
            break;
        }
        case WriteOutcome::Kind::NotSent: break;
        }
        // The end of any decision clears the busy mark, whichever card carries it.
        setDecidingId(std::nullopt);
    }
    // Any other failure shows nothing here and goes to the report of uncaught errors.
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

QString AdminManagementPage::selectionQuestion(bool approve, int count)
{
    const QString verb = approve ? QStringLiteral("Valider") : QStringLiteral("Rejeter");
    return count == 1 ? verb + QStringLiteral(" 1 opération ?") : verb + QStringLiteral(" %1 opérations ?").arg(count);
}

void AdminManagementPage::decideSelection(bool approve)
{
    if ((batch && batch->isRunning()) || selection->count() == 0)
        return;
    auto* detail = new QLabel(selection->totalsText()
                              + QStringLiteral("\n\nLes décisions partent l’une après "
                                               "l’autre ; aucune n’est envoyée deux fois."));
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    auto* dialog = new dialogs::Frame(this, selectionQuestion(approve, selection->count()), detail,
                                      approve ? QStringLiteral("Valider") : QStringLiteral("Rejeter"));
    dialog->setObjectName(QStringLiteral("selectionQuestion"));
    connect(dialog, &Overlay::closed, this, [this, approve](bool accepted) {
        if (accepted && !(batch && batch->isRunning()))
            runDetached(runBatch(approve));
    });
    dialog->open();
    dialog->confirmButton()->setAutoDefault(true);
    dialog->confirmButton()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AdminManagementPage::runBatch(bool approve)
{
    QPointer<AdminManagementPage> self(this);
    // Made at the first decision in one go: the journal is opened only when a write is to go.
    if (!batch)
        batch = new DecisionBatch(JournalDesk::of(api), *selection, this);
    const QMetaObject::Connection progress =
        connect(batch, &DecisionBatch::progressed, this, [this, approve](int done, int total) {
            selection->setNote((approve ? QStringLiteral("Validation : %1 sur %2…") : QStringLiteral("Rejet : %1 sur %2…"))
                                   .arg(done)
                                   .arg(total));
        });
    selection->setNote(approve ? QStringLiteral("Validation en cours…") : QStringLiteral("Rejet en cours…"));
    const DecisionBatch::Report report = co_await batch->run(approve);
    if (self) {
        disconnect(progress);
        selection->setNote(DecisionBatch::reportText(report, approve));
        // One reload for the whole batch: every new state shows at once. When it fails (the session
        // that stopped the batch is over, say), the cards keep their outcomes.
        asyncView->load(
            fetch, [this](ManagementData data) { return build(std::move(data)); }, AsyncView::OnFailure::KeepContent);
    }
    // Not a failure of the exchange: for the report of uncaught errors.
    if (report.unexpected)
        std::rethrow_exception(report.unexpected);
}
