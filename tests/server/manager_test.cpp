// The manager's operations: recording them on a card and deciding on them.
#include "service_suite.h"

#include <algorithm>
#include <cmath>

namespace {

using nlohmann::json;

const std::string createPath = "/api/tontine/admin/operations";

// Accepts any id, so tests can also aim at an operation that does not exist.
std::string decisionPath(std::int64_t id)
{
    return "/api/tontine/admin/operations/" + std::to_string(id) + "/decision";
}

// Always sends an interest, 0 by default. The service accepts a zero interest on deposits and
// withdrawals; only a loan is given a real one.
json operationBody(const char* type, std::int64_t clientId, std::int64_t cardId, double amount, double interest = 0)
{
    return {{"type", type}, {"client_id", clientId}, {"card_id", cardId}, {"amount", amount}, {"interest", interest}};
}

} // namespace

class ManagerTest : public ServiceSuite {
protected:
    // Records an operation and returns its id, which the caller needs in order to decide on it.
    // The status check is non-fatal, as ASSERT macros cannot be used in a function that returns a
    // value.
    std::int64_t record(ServiceClient& admin, const json& body)
    {
        const Reply reply = admin.post(createPath, body);
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json["operation"]["id"].get<std::int64_t>();
    }

    // Fetches the list again on every call, so the caller sees the stored state and not an earlier
    // copy. An id that is not listed fails the test and yields an empty object.
    json operation(ServiceClient& admin, std::int64_t id)
    {
        for (const auto& item : listOf(admin.get("/api/tontine/admin/operations"), "operations")) {
            if (item["id"] == id)
                return item;
        }
        ADD_FAILURE() << "operation " << id << " not listed";
        return json::object();
    }
};

TEST_F(ManagerTest, ApprovalMovesTheBalanceAndADecisionIsFinal)
{
    ServiceClient admin = signedInAdmin();
    // The delta is the signed change expected on the card's balance once the decision is made; 0
    // means the balance must stay as it was.
    struct Case {
        const char* type;
        const char* action;
        double delta;
        const char* status;
    };
    // The cases share one card, so the balance carries over from one to the next. The approved
    // deposit of 5000 comes before the approved withdrawal of 3000, which needs enough money on
    // the card.
    const Case cases[] = {
        {"DEPOT", "approve", 5000, "VALIDEE"},    {"DEPOT", "reject", 0, "REJETEE"},
        {"RETRAIT", "approve", -3000, "VALIDEE"}, {"RETRAIT", "reject", 0, "REJETEE"},
        {"PRET", "approve", 20000, "VALIDEE"},    {"PRET", "reject", 0, "REJETEE"},
    };
    constexpr std::int64_t card = 1; // CL-0001's own card
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.action);
        const double before = adminCard(admin, card)["balance"].get<double>();
        // The amount sent is the size of the change: 3000 for a delta of -3000. Rejected cases
        // have a delta of 0, and since an amount of zero cannot be recorded, they use 4000.
        const double amount = std::abs(c.delta) > 0 ? std::abs(c.delta) : 4000;
        const std::int64_t id =
            record(admin, operationBody(c.type, 1, card, amount, c.type == std::string("PRET") ? 1000 : 0));
        // A new operation waits for a decision, and until then the balance must not move.
        EXPECT_EQ(operation(admin, id)["status"], "EN_ATTENTE");
        EXPECT_EQ(adminCard(admin, card)["balance"].get<double>(), before) << "recording moves no money";

        const Reply decided = admin.post(decisionPath(id), {{"action", c.action}});
        EXPECT_EQ(decided.status, 200) << decided.body;
        EXPECT_EQ(decided.json, json({{"ok", true}}));
        EXPECT_EQ(operation(admin, id)["status"], c.status);
        const double after = adminCard(admin, card)["balance"].get<double>();
        // An approved loan adds its amount of 20000 to the card. The interest of 1000 sent with it
        // does not enter the balance.
        EXPECT_EQ(after, before + c.delta);

        // Tries both actions on a settled operation, so neither repeating the decision nor
        // reversing it is possible. The checks after the loop make sure the refused attempts did
        // not move the balance a second time.
        for (const char* again : {"approve", "reject"}) {
            const Reply second = admin.post(decisionPath(id), {{"action", again}});
            EXPECT_EQ(second.status, 409) << second.body;
            EXPECT_EQ(second.error(), "Cette opération a déjà été traitée.");
        }
        EXPECT_EQ(adminCard(admin, card)["balance"].get<double>(), after);
        EXPECT_EQ(operation(admin, id)["status"], c.status);
    }
}

TEST_F(ManagerTest, AWithdrawalAboveTheBalanceCannotBeApproved)
{
    ServiceClient admin = signedInAdmin();
    constexpr std::int64_t card = 2;
    const double balance = adminCard(admin, card)["balance"].get<double>();
    const std::int64_t clientId = adminCard(admin, card)["client_id"].get<std::int64_t>();
    // One more than the card holds. Recording succeeds all the same, because the balance is
    // checked only when the withdrawal is approved.
    const std::int64_t id = record(admin, operationBody("RETRAIT", clientId, card, balance + 1));

    const Reply refused = admin.post(decisionPath(id), {{"action", "approve"}});
    EXPECT_EQ(refused.status, 409) << refused.body;
    EXPECT_EQ(refused.error(), "Solde insuffisant pour valider ce retrait.");
    EXPECT_EQ(adminCard(admin, card)["balance"].get<double>(), balance);
    // The refused approval leaves the operation pending, which is what allows the rejection that
    // follows.
    EXPECT_EQ(operation(admin, id)["status"], "EN_ATTENTE");

    // It can still be rejected, and a withdrawal of the whole balance goes through.
    EXPECT_EQ(admin.post(decisionPath(id), {{"action", "reject"}}).status, 200);
    // An empty card is skipped, since a withdrawal of 0 would be refused when recorded. Otherwise
    // the balance must come down to exactly 0, which shows that the limit itself is allowed.
    if (balance > 0) {
        const std::int64_t all = record(admin, operationBody("RETRAIT", clientId, card, balance));
        EXPECT_EQ(admin.post(decisionPath(all), {{"action", "approve"}}).status, 200);
        EXPECT_EQ(adminCard(admin, card)["balance"].get<double>(), 0.0);
    }
}

TEST_F(ManagerTest, RecordedOperationsShowForTheClientAndFirstForTheManager)
{
    ServiceClient admin = signedInAdmin();
    // Looks for a group card whose last member is not its own client. The emptiness test comes
    // first because back() must not be called on an empty array. If no card fits, the empty object
    // makes the assertion below stop the test.
    const json groupCard = [&] {
        for (const auto& card : listOf(admin.get("/api/tontine/admin/cards"), "cards")) {
            if (!card["group_member_ids"].empty() && card["client_id"] != card["group_member_ids"].back())
                return card;
        }
        return json::object();
    }();
    ASSERT_FALSE(groupCard.empty());
    // A member who is not the card's leader may use the group's card.
    const std::int64_t member = groupCard["group_member_ids"].back().get<std::int64_t>();
    const std::int64_t id = record(admin, operationBody("DEPOT", member, groupCard["id"].get<std::int64_t>(), 2500));

    // The manager's list is newest first, so the operation just recorded must be at index 0.
    const json newest = listOf(admin.get("/api/tontine/admin/operations"), "operations")[0];
    EXPECT_EQ(newest["id"], id);
    // The operation belongs to the member who made it, not to the client the card is attached to,
    // while the code and group come from the card.
    EXPECT_EQ(newest["client_id"], member);
    EXPECT_EQ(newest["card_code"], groupCard["code"]);
    EXPECT_EQ(newest["group"], groupCard["group"]);
    EXPECT_EQ(newest["amount"], 2500.0);
    EXPECT_EQ(newest["operator"], "admin");

    // Clients are taken by position, id minus one; the assertion confirms the record before its
    // name and code are used.
    const json clientRecord = listOf(admin.get("/api/tontine/admin/clients"), "clients")[member - 1];
    ASSERT_EQ(clientRecord["id"], member);
    EXPECT_EQ(newest["client"],
              clientRecord["first_name"].get<std::string>() + " " + clientRecord["last_name"].get<std::string>());
    ServiceClient session = signedInClient(clientRecord["code"].get<std::string>());
    const json mine = listOf(session.get("/api/tontine/operations"), "operations");
    ASSERT_FALSE(mine.empty());
    // The client sees the operation at the top of their own list while it is still pending,
    // without waiting for the manager's decision.
    EXPECT_EQ(mine[0]["id"], id);
    EXPECT_EQ(mine[0]["status"], "EN_ATTENTE");
}

TEST_F(ManagerTest, RecordingRefusesBadOperations)
{
    ServiceClient admin = signedInAdmin();
    const json otherClientsCard = adminCard(admin, 3);
    // Card 3 must not be client 1's own card, or the ownership case in the table below would prove
    // nothing.
    ASSERT_NE(otherClientsCard["client_id"], 1);
    struct Case {
        const char* name;
        json body;
        int status;
        const char* error; // exact text, or nullptr for any French message
    };
    const auto without = [](json body, const char* key) {
        body.erase(key);
        return body;
    };
    // Works on a copy, so "good" stays intact for the other rows.
    const auto with = [](json body, const char* key, json value) {
        body[key] = std::move(value);
        return body;
    };
    const json good = operationBody("DEPOT", 1, 1, 5000);
    // Unknown ids give 404, while a card that exists but is not the client's gives 400. The card
    // id 1e19 is beyond a signed 64-bit integer, whose maximum is about 9.2e18. The negative
    // interest is sent with a loan, because on a deposit it could be refused for being an interest
    // at all.
    const Case cases[] = {
        {"unknown type", with(good, "type", "VIREMENT"), 400, nullptr},
        {"type in lower case", with(good, "type", "depot"), 400, nullptr},
        {"zero amount", with(good, "amount", 0), 400, "Le montant doit être supérieur à zéro."},
        {"negative amount", with(good, "amount", -5), 400, "Le montant doit être supérieur à zéro."},
        {"fractional amount", with(good, "amount", 1.5), 400, nullptr},
        {"huge amount", with(good, "amount", 1e300), 400, "Montant trop élevé."},
        {"amount as text", with(good, "amount", "5000"), 400, nullptr},
        {"amount as boolean", with(good, "amount", true), 400, nullptr},
        {"amount missing", without(good, "amount"), 400, nullptr},
        {"amount null", with(good, "amount", nullptr), 400, nullptr},
        {"client missing", without(good, "client_id"), 400, nullptr},
        {"client id fractional", with(good, "client_id", 1.5), 400, nullptr},
        {"client id as text", with(good, "client_id", "1"), 400, nullptr},
        {"card id out of range", with(good, "card_id", 1e19), 400, nullptr},
        {"negative interest", with(with(good, "type", "PRET"), "interest", -1), 400, nullptr},
        {"interest on a deposit", with(good, "interest", 100), 400, nullptr},
        {"unknown client", with(good, "client_id", 999999), 404, "Client introuvable."},
        {"unknown card", with(good, "card_id", 999999), 404, "Carte introuvable."},
        {"another client's card", with(good, "card_id", otherClientsCard["id"]), 400,
         "Cette carte n’appartient pas à ce client."},
    };
    // Compared with the count after the loop, to show that no refused request was recorded.
    const std::size_t countBefore = listOf(admin.get("/api/tontine/admin/operations"), "operations").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = admin.post(createPath, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_FALSE(reply.error().empty()) << reply.body;
        if (c.error) {
            EXPECT_EQ(reply.error(), c.error);
        }
    }
    EXPECT_EQ(listOf(admin.get("/api/tontine/admin/operations"), "operations").size(), countBefore);

    // Whole numbers written as reals are fine, as the desktop client sends them.
    const Reply accepted =
        admin.postText(createPath, R"({"type":"PRET","client_id":1.0,"card_id":1,"amount":5000.0,"interest":250.0})");
    // The client id 1.0 is accepted because its value is whole, while 1.5 is refused in the table
    // above.
    EXPECT_EQ(accepted.status, 201) << accepted.body;
    EXPECT_EQ(accepted.json["operation"]["interest"], 250.0);
}

TEST_F(ManagerTest, DecisionsRefuseBadRequests)
{
    ServiceClient admin = signedInAdmin();
    // One pending deposit serves all the cases. It must still be pending at the end, so each
    // refusal has to leave it undecided.
    const std::int64_t id = record(admin, operationBody("DEPOT", 1, 1, 1000));
    // The path is kept as text so that it can carry an id too large for an integer type.
    struct Case {
        std::string path;
        std::string body;
        int status;
    };
    // Actions are matched exactly, so capitals are refused, as are a boolean and a missing key.
    // The 20-digit id does not fit in 64 bits; in the path it counts as an unknown operation and
    // gives 404, whereas an oversized card id in a body gives 400.
    const Case cases[] = {
        {decisionPath(id), R"({"action":"valider"})", 400},
        {decisionPath(id), R"({"action":"APPROVE"})", 400},
        {decisionPath(id), R"({"action":true})", 400},
        {decisionPath(id), R"({})", 400},
        {decisionPath(999999), R"({"action":"approve"})", 404},
        {"/api/tontine/admin/operations/99999999999999999999/decision", R"({"action":"approve"})", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        const Reply reply = admin.postText(c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_FALSE(reply.error().empty());
    }
    EXPECT_EQ(operation(admin, id)["status"], "EN_ATTENTE");
}
