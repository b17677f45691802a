// What a signed-in client reads: only their own cards, groups, operations and loans.
#include "service_suite.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <set>

namespace {

using nlohmann::json;

// Collects the "id" of each object in a list as a set, so two lists compare equal whatever order
// they come in. Where order matters, the tests use orderedIds instead.
std::set<std::int64_t> ids(const json& list)
{
    std::set<std::int64_t> result;
    for (const auto& item : list)
        result.insert(item["id"].get<std::int64_t>());
    return result;
}

// Same extraction as ids, but into a vector: order and repeats both count when two results are
// compared. With ids 9, 4, 7 the result is 9, 4, 7, whereas ids would give 4, 7, 9.
std::vector<std::int64_t> orderedIds(const json& list)
{
    std::vector<std::int64_t> result;
    for (const auto& item : list)
        result.push_back(item["id"].get<std::int64_t>());
    return result;
}

// Searches an array of plain numbers, such as "member_ids", not an array of objects. The id is
// wrapped in a json value so elements are compared by JSON equality, which treats signed and
// unsigned numbers of the same value as equal. An empty array gives false.
bool holds(const json& list, std::int64_t id)
{
    return std::find(list.begin(), list.end(), json(id)) != list.end();
}

} // namespace

class ClientSpaceTest : public ServiceSuite {};

TEST_F(ClientSpaceTest, DashboardAndGroupsCoverExactlyTheClientsCardsAndGroups)
{
    ServiceClient admin = signedInAdmin();
    // The manager's two lists are read once and serve as the reference for all three clients. What
    // each client should see is worked out from them, so no ids or balances are written into the
    // test.
    const json allCards = listOf(admin.get("/api/tontine/admin/cards"), "cards");
    const json allGroups = listOf(admin.get("/api/tontine/admin/groups"), "groups");
    for (const char* code : {"CL-0001", "CL-0002", "CL-0012"}) {
        SCOPED_TRACE(code);
        ServiceClient session = client();
        const std::int64_t clientId = session.signInClient(code)["id"].get<std::int64_t>();

        std::set<std::int64_t> expectedCards;
        double expectedBalance = 0;
        for (const auto& card : allCards) {
            // A card counts for a client who holds it or who belongs to its group. Both tests sit
            // in one condition, so a group leader who matches twice still adds the card's balance
            // once.
            if (card["client_id"] == clientId || holds(card["group_member_ids"], clientId)) {
                expectedCards.insert(card["id"].get<std::int64_t>());
                expectedBalance += card["balance"].get<double>();
            }
        }
        std::set<std::int64_t> expectedGroups;
        for (const auto& group : allGroups) {
            if (holds(group["member_ids"], clientId))
                expectedGroups.insert(group["id"].get<std::int64_t>());
        }

        const Reply dashboard = session.get("/api/tontine/dashboard");
        // Fatal on purpose: the checks below index into the JSON body, which has the expected keys
        // only if the request succeeded.
        ASSERT_EQ(dashboard.status, 200) << dashboard.body;
        // Without this, a client with no cards would let the next comparison pass as empty against
        // empty.
        EXPECT_FALSE(expectedCards.empty());
        EXPECT_EQ(ids(dashboard.json["cards"]), expectedCards);
        // The doubles are compared exactly, with no tolerance. That works for whole amounts, which
        // a double adds without rounding up to 2^53.
        EXPECT_EQ(dashboard.json["balance"].get<double>(), expectedBalance);
        EXPECT_EQ(dashboard.json["cards_count"], expectedCards.size());
        EXPECT_EQ(dashboard.json["groups_count"], expectedGroups.size());
        for (const auto& card : dashboard.json["cards"]) {
            for (const char* key : {"code", "name", "balance", "mise", "position", "card_count", "periodicite_mise"})
                EXPECT_TRUE(card.contains(key)) << key;
            EXPECT_TRUE(card["balance"].is_number());
        }

        const json groups = listOf(session.get("/api/tontine/groups"), "groups");
        EXPECT_EQ(ids(groups), expectedGroups);
        for (const auto& group : groups) {
            // The client's list gives only a number of members, so the manager's entry with the
            // same id is looked up and the length of its "member_ids" is used as the expected
            // count.
            const auto same =
                std::find_if(allGroups.begin(), allGroups.end(), [&](const json& g) { return g["id"] == group["id"]; });
            EXPECT_EQ(group["members_count"], (*same)["member_ids"].size());
            EXPECT_EQ(group["name"], (*same)["name"]);
        }
    }
}

TEST_F(ClientSpaceTest, OperationsAndLoansAreTheClientsOwn)
{
    ServiceClient admin = signedInAdmin();
    const json allOperations = listOf(admin.get("/api/tontine/admin/operations"), "operations");
    // Lives outside the loop so that it gathers operation ids over all three clients. An id
    // already given to client 1 makes the insert for client 2 return false and fails the test, as
    // does an id listed twice for one client.
    std::set<std::int64_t> seen;
    for (const std::int64_t clientId : {1, 2, 3}) {
        SCOPED_TRACE(clientId);
        // Picks the record by position, which works only while the list is ordered by id from 1
        // without gaps: client 3 is expected at index 2. The assertion that follows stops the test
        // if that no longer holds, before a wrong client is signed in.
        const json clientRecord = listOf(admin.get("/api/tontine/admin/clients"), "clients")[clientId - 1];
        ASSERT_EQ(clientRecord["id"], clientId);
        ServiceClient session = signedInClient(clientRecord["code"].get<std::string>());

        // Filtering keeps the order of the manager's list, so the comparison of orderedIds checks
        // the client's order against the manager's as well as the content.
        json expected = json::array();
        for (const auto& operation : allOperations) {
            if (operation["client_id"] == clientId)
                expected.push_back(operation);
        }
        const json operations = listOf(session.get("/api/tontine/operations"), "operations");
        EXPECT_FALSE(operations.empty());
        EXPECT_EQ(orderedIds(operations), orderedIds(expected)) << "same operations, newest first";
        for (const auto& operation : operations) {
            // regex_match must cover the whole string, so a fraction of a second or a time zone
            // suffix would fail. The filter tests rely on this fixed width when they cut the day
            // out of the date.
            EXPECT_TRUE(
                std::regex_match(operation["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
                << operation;
            for (const char* key : {"type", "amount", "card_code", "group", "operator", "status"})
                EXPECT_TRUE(operation.contains(key)) << key;
            EXPECT_TRUE(seen.insert(operation["id"].get<std::int64_t>()).second) << "shared by two clients";
        }

        const json loans = listOf(session.get("/api/tontine/direct-loans"), "loans");
        const json adminLoans =
            listOf(admin.get("/api/tontine/admin/direct-loans?client_id=" + std::to_string(clientId)), "loans");
        // Compares the complete JSON, so the client and the manager must get the same loans with
        // the same fields, repayments and order.
        EXPECT_EQ(loans, adminLoans);
        for (const auto& loan : loans) {
            EXPECT_EQ(loan["client_id"], clientId);
            // Recomputes the totals from the repayments instead of trusting the reported ones.
            // What remains is principal plus interest minus the repayments, and a loan is
            // "REMBOURSE" exactly when that is zero.
            double paid = 0;
            for (const auto& repayment : loan["repayments"])
                paid += repayment["amount"].get<double>();
            EXPECT_EQ(loan["paid"].get<double>(), paid);
            EXPECT_EQ(loan["remaining"].get<double>(),
                      loan["principal"].get<double>() + loan["interest_amount"].get<double>() - paid);
            EXPECT_EQ(loan["status"], loan["remaining"].get<double>() == 0 ? "REMBOURSE" : "EN_COURS");
        }
    }
}

TEST_F(ClientSpaceTest, OperationFiltersKeepMatchingOperationsOnly)
{
    ServiceClient session = signedInClient("CL-0001");
    const json all = listOf(session.get("/api/tontine/operations"), "operations");
    // Guards the indexing below and leaves some spread between the newest and the middle
    // operation: with four operations, the middle one is at index 2.
    ASSERT_GE(all.size(), 4u);
    const std::int64_t card = all[0]["card_id"].get<std::int64_t>();
    // The first ten characters are the day: "2024-03-09T10:15:00" gives "2024-03-09", the form the
    // date parameters take.
    const std::string newestDay = all[0]["date"].get<std::string>().substr(0, 10);
    const std::string middleDay = all[all.size() / 2]["date"].get<std::string>().substr(0, 10);

    // An unset field means the parameter is left out of the query and does not restrict the
    // expected result either.
    struct Case {
        std::optional<std::int64_t> cardId;
        std::optional<std::string> start;
        std::optional<std::string> end;
    };
    const Case cases[] = {
        {card, std::nullopt, std::nullopt},
        {std::nullopt, middleDay, std::nullopt},
        {std::nullopt, std::nullopt, middleDay},
        {std::nullopt, middleDay, middleDay}, // one day, both bounds included
        {std::nullopt, newestDay, newestDay},
        {card, "2024-01-01", middleDay},
        {std::nullopt, "2030-01-01", std::nullopt},
        {std::nullopt, middleDay, "2024-01-01"}, // an empty period
        {999999, std::nullopt, std::nullopt},    // not one of the client's cards
    };
    for (const Case& c : cases) {
        std::string query;
        // Starts the query with "?" and joins later pairs with "&", so a card and a start date
        // give "?card_id=1&date_start=2024-01-01". With nothing added the query stays empty.
        const auto add = [&](const std::string& pair) { query += (query.empty() ? "?" : "&") + pair; };
        if (c.cardId)
            add("card_id=" + std::to_string(*c.cardId));
        if (c.start)
            add("date_start=" + *c.start);
        if (c.end)
            add("date_end=" + *c.end);
        SCOPED_TRACE(query);
        std::vector<std::int64_t> expected;
        for (const auto& operation : all) {
            const std::string day = operation["date"].get<std::string>().substr(0, 10);
            // Days are compared as text, which matches calendar order because year, month and day
            // have fixed widths and come largest first. Both bounds are inclusive, and an unset
            // filter lets everything through.
            if ((!c.cardId || operation["card_id"] == *c.cardId) && (!c.start || day >= *c.start)
                && (!c.end || day <= *c.end))
                expected.push_back(operation["id"].get<std::int64_t>());
        }
        const json filtered = listOf(session.get("/api/tontine/operations" + query), "operations");
        // The expected ids were collected in the order of the unfiltered list, so a filter must
        // not reorder what it keeps. Cases that match nothing must give an empty list with a
        // successful reply, not an error.
        EXPECT_EQ(orderedIds(filtered), expected);
    }
}

TEST_F(ClientSpaceTest, OperationFiltersRefuseMalformedValues)
{
    ServiceClient session = signedInClient("CL-0001");
    // Values that cannot be read are errors, unlike the unknown card 999999 above, which just
    // matches nothing. The dates fail in different ways: month 13, a 30 February in a leap year,
    // slashes with the day first, and a month and day without leading zeros.
    for (const char* query : {"?card_id=abc", "?card_id=-1", "?card_id=", "?card_id=1.5", "?date_start=2024-13-01",
                              "?date_end=2024-02-30", "?date_start=09/03/2024", "?date_end=2024-3-9"}) {
        SCOPED_TRACE(query);
        const Reply reply = session.get(std::string("/api/tontine/operations") + query);
        EXPECT_EQ(reply.status, 400) << reply.body;
        // Only the word "invalide" is required, so the rest of the message may vary with the
        // parameter.
        EXPECT_NE(reply.error().find("invalide"), std::string::npos) << reply.body;
    }
}
