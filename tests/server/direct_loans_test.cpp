// Direct loans: opening, repayments up to what remains, and the manager's filters.
#include "service_suite.h"

#include <set>

namespace {

using nlohmann::json;

const std::string loansPath = "/api/tontine/admin/direct-loans";

// Builds a complete request that callers then vary. The opening fee is always 5000 and the notes
// are null; the dates default to a valid period of six months. The braces become a JSON object
// because each inner pair starts with a string.
json loanBody(std::int64_t clientId, double principal, const char* mode, double interestValue,
              const char* contract = "2026-01-10", const char* due = "2026-07-10")
{
    return {{"client_id", clientId},
            {"principal", principal},
            {"opening_fee", 5000.0},
            {"interest_mode", mode},
            {"interest_value", interestValue},
            {"contract_date", contract},
            {"due_date", due},
            {"notes", nullptr}};
}

// Puts any id into the path without checking that the loan exists, which lets a test aim at an
// unknown loan and expect a 404.
std::string repaymentPath(std::int64_t loanId)
{
    return loansPath + "/" + std::to_string(loanId) + "/repayments";
}

} // namespace

class DirectLoansTest : public ServiceSuite {
protected:
    // Opens a loan and returns it as the service describes it. The status check is non-fatal
    // because ASSERT macros cannot be used in a function that returns a value. If the reply object
    // has no "loan", the result is an empty object.
    json open(ServiceClient& admin, const json& body)
    {
        const Reply reply = admin.post(loansPath, body);
        EXPECT_EQ(reply.status, 201) << reply.body;
        return reply.json.value("loan", json::object());
    }
};

TEST_F(DirectLoansTest, OpeningComputesInterestAndWhatRemains)
{
    ServiceClient admin = signedInAdmin();
    struct Case {
        double principal;
        const char* mode;
        double value;
        double interest;
    };
    // A fixed interest is taken as it stands, while a percentage is applied to the principal and
    // rounded to a whole amount: 7.5 percent of 100000 is 7500, and 10 percent of 33333 is 3333.3,
    // so 3333. The last two rows pin down the exact half.
    const Case cases[] = {
        {100000, "FIXE", 15000, 15000},     {100000, "FIXE", 0, 0},
        {100000, "POURCENTAGE", 7.5, 7500}, {33333, "POURCENTAGE", 10, 3333}, // 3333.3
        {33335, "POURCENTAGE", 10, 3334},                                     // 3333.5: halves go up
        {5, "POURCENTAGE", 10, 1},                                            // 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.value));
        const json loan = open(admin, loanBody(3, c.principal, c.mode, c.value));
        EXPECT_EQ(loan["client_id"], 3);
        EXPECT_EQ(loan["principal"], c.principal);
        EXPECT_EQ(loan["opening_fee"], 5000.0);
        EXPECT_EQ(loan["interest_mode"], c.mode);
        EXPECT_EQ(loan["interest_value"], c.value);
        EXPECT_EQ(loan["interest_amount"], c.interest);
        // For the first case this is 100000 + 15000 = 115000. Counting the fee of 5000 would give
        // 120000.
        EXPECT_EQ(loan["remaining"], c.principal + c.interest) << "the opening fee is not owed back";
        EXPECT_EQ(loan["paid"], 0.0);
        EXPECT_EQ(loan["status"], "EN_COURS");
        EXPECT_EQ(loan["contract_date"], "2026-01-10");
        EXPECT_EQ(loan["due_date"], "2026-07-10");
        // A new loan carries an empty array, not null or a missing key, so readers can loop over
        // it at once.
        EXPECT_EQ(loan["repayments"], json::array());
        EXPECT_FALSE(loan["code"].get<std::string>().empty());
    }
}

TEST_F(DirectLoansTest, OpeningRefusesBadValues)
{
    ServiceClient admin = signedInAdmin();
    const json good = loanBody(3, 100000, "FIXE", 1000);
    // Takes the body by value, so each case changes its own copy and "good" stays valid. Calls can
    // be nested to change two fields, and a key that was removed is added again.
    const auto with = [](json body, const char* key, json value) {
        body[key] = std::move(value);
        return body;
    };
    // Removes the key altogether, which is a different request from sending it as null.
    const auto without = [](json body, const char* key) {
        body.erase(key);
        return body;
    };
    struct Case {
        const char* name;
        json body;
        int status;
    };
    // Each row spoils one thing in a body that is otherwise accepted, so the refusal can be traced
    // to it. The negative percentage also switches the mode, since the good body uses a fixed
    // interest. An unknown client is a 404 because the value itself is well formed; the others are
    // 400.
    const Case cases[] = {
        {"zero principal", with(good, "principal", 0), 400},
        {"negative principal", with(good, "principal", -5), 400},
        {"principal as text", with(good, "principal", "5000"), 400},
        {"negative fee", with(good, "opening_fee", -100), 400},
        {"negative interest", with(good, "interest_value", -1), 400},
        {"negative percentage", with(with(good, "interest_mode", "POURCENTAGE"), "interest_value", -0.5), 400},
        {"unknown mode", with(good, "interest_mode", "AUTRE"), 400},
        {"empty contract date", with(good, "contract_date", ""), 400},
        {"impossible due date", with(good, "due_date", "2026-02-30"), 400},
        {"due date before contract", with(good, "due_date", "2026-01-09"), 400},
        {"date in another form", with(good, "contract_date", "10/01/2026"), 400},
        {"notes as a number", with(good, "notes", 5), 400},
        {"client missing", without(good, "client_id"), 400},
        {"unknown client", with(good, "client_id", 999999), 404},
    };
    // Counted before and after the refused requests, to show that none of them left a loan behind
    // for client 3.
    const std::size_t before = listOf(admin.get(loansPath + "?client_id=3"), "loans").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = admin.post(loansPath, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_FALSE(reply.error().empty()) << reply.body;
    }
    EXPECT_EQ(listOf(admin.get(loansPath + "?client_id=3"), "loans").size(), before);
    // The due date may be the contract date itself; notes are optional.
    EXPECT_EQ(admin.post(loansPath, with(without(good, "notes"), "due_date", "2026-01-10")).status, 201);
}

TEST_F(DirectLoansTest, RepaymentsRunUpToWhatRemains)
{
    ServiceClient admin = signedInAdmin();
    // The amounts in the steps below depend on this loan: 10000 plus 1000 of interest leaves 11000
    // to repay.
    const json loan = open(admin, loanBody(4, 10000, "FIXE", 1000));
    const std::int64_t id = loan["id"].get<std::int64_t>();
    ASSERT_EQ(loan["remaining"], 11000.0);

    // The amount is a json value so that text can be sent as well as numbers. The last two fields
    // give the state of the loan after the step, whether the repayment was accepted or not.
    struct Step {
        json amount;
        int status;
        double remaining;
        const char* loanStatus;
    };
    // The order matters, since each step starts from what the previous one left. Paying 4000
    // brings 11000 down to 7000, then 7000.5 is half a unit too much, and 7000 settles the loan.
    // After that even 1 is refused with 409 instead of 400, because the loan's state is the
    // obstacle and not the amount.
    const Step steps[] = {
        {11001.0, 400, 11000, "EN_COURS"}, // more than remains
        {0.0, 400, 11000, "EN_COURS"},     {-10.0, 400, 11000, "EN_COURS"}, {"4000", 400, 11000, "EN_COURS"},
        {4000.0, 201, 7000, "EN_COURS"},   {7000.5, 400, 7000, "EN_COURS"}, {7000.0, 201, 0, "REMBOURSE"},
        {1.0, 409, 0, "REMBOURSE"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.amount.dump());
        const Reply reply = admin.post(repaymentPath(id), {{"amount", step.amount}});
        EXPECT_EQ(reply.status, step.status) << reply.body;
        if (step.status == 201) {
            EXPECT_EQ(reply.json["loan"]["remaining"], step.remaining);
        } else {
            EXPECT_FALSE(reply.error().empty());
        }
        // Reads the loan back from the list after every step, so a refused repayment that still
        // changed the stored loan would be noticed.
        const json listed = listOf(admin.get(loansPath + "?client_id=4"), "loans");
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const json& l) { return l["id"] == id; });
        // Must be fatal, because the iterator is dereferenced just below.
        ASSERT_NE(found, listed.end());
        EXPECT_EQ((*found)["remaining"], step.remaining);
        EXPECT_EQ((*found)["status"], step.loanStatus);
    }
    // Repeats the last step to check the exact message for a settled loan.
    const Reply overflow = admin.post(repaymentPath(id), {{"amount", 1.0}});
    EXPECT_EQ(overflow.error(), "Ce prêt est déjà remboursé.");
    EXPECT_EQ(admin.post(repaymentPath(999999), {{"amount", 1.0}}).status, 404);

    // The client sees the same loan with both repayments.
    const json clientRecord = listOf(admin.get("/api/tontine/admin/clients"), "clients")[3];
    // The record was taken by position, so index 3 must be the client with id 4; otherwise the
    // wrong client would be signed in.
    ASSERT_EQ(clientRecord["id"], 4);
    ServiceClient session = signedInClient(clientRecord["code"].get<std::string>());
    // The client may have other loans, so these are skipped. Finding the right one ends the test
    // with the return, and the failure after the loop is reached only when the loan is not in the
    // list.
    for (const auto& mine : listOf(session.get("/api/tontine/direct-loans"), "loans")) {
        if (mine["id"] != id)
            continue;
        EXPECT_EQ(mine["paid"], 11000.0);
        // Fatal, since the next lines index both repayments. The first entry must be the earlier
        // one, 4000, and the two references must differ.
        ASSERT_EQ(mine["repayments"].size(), 2u);
        EXPECT_EQ(mine["repayments"][0]["amount"], 4000.0);
        EXPECT_NE(mine["repayments"][0]["reference"], mine["repayments"][1]["reference"]);
        return;
    }
    ADD_FAILURE() << "the client does not see loan " << id;
}

TEST_F(DirectLoansTest, ManagerFiltersByStatusAndContractPeriod)
{
    ServiceClient admin = signedInAdmin();
    constexpr std::int64_t clientId = 5;
    // The three contracts are dated so that the period filters separate them, with the middle one
    // exactly on the bound used below, 2024-06-30. No loan has that day as its due date, so
    // filtering on the wrong date would show.
    open(admin, loanBody(clientId, 20000, "FIXE", 0, "2024-01-15", "2024-06-15"));
    const json repaid = open(admin, loanBody(clientId, 30000, "FIXE", 0, "2024-06-30", "2024-12-31"));
    open(admin, loanBody(clientId, 40000, "FIXE", 0, "2025-01-01", "2025-03-01"));
    // With no interest, a repayment of 30000 covers the whole loan and makes it the "REMBOURSE"
    // one. The other two stay open.
    ASSERT_EQ(admin.post(repaymentPath(repaid["id"].get<std::int64_t>()), {{"amount", 30000.0}}).status, 201);

    const std::string base = loansPath + "?client_id=" + std::to_string(clientId);
    const json all = listOf(admin.get(base), "loans");
    // At least three, not exactly three: the client may already have had loans before this test.
    ASSERT_GE(all.size(), 3u);
    // Starts at 1 to compare each loan with the one before it. Equal dates are allowed, and the
    // dates sort correctly as text because they are in year-month-day form.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1]["contract_date"], all[i]["contract_date"]) << "newest contract first";

    // The query and the criteria behind it are given separately: the service receives the first,
    // and the test applies the others itself. A null pointer means no restriction.
    struct Case {
        std::string query;
        const char* status;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"&status=EN_COURS", "EN_COURS", nullptr, nullptr},
        {"&status=REMBOURSE", "REMBOURSE", nullptr, nullptr},
        {"&date_start=2024-06-30", nullptr, "2024-06-30", nullptr},
        {"&date_end=2024-06-30", nullptr, nullptr, "2024-06-30"},
        {"&date_start=2024-06-30&date_end=2024-06-30", nullptr, "2024-06-30", "2024-06-30"},
        {"&status=REMBOURSE&date_start=2024-01-01&date_end=2024-12-31", "REMBOURSE", "2024-01-01", "2024-12-31"},
        {"&date_start=2025-01-02&date_end=2024-01-01", nullptr, "2025-01-02", "2024-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        json expected = json::array();
        for (const auto& loan : all) {
            const std::string contract = loan["contract_date"].get<std::string>();
            // The null checks come first, so a missing bound is never read. Both bounds are
            // inclusive; in the last case the start is after the end, nothing matches, and an
            // empty list is expected instead of an error.
            if ((!c.status || loan["status"] == c.status) && (!c.start || contract >= c.start)
                && (!c.end || contract <= c.end))
                expected.push_back(loan);
        }
        EXPECT_EQ(listOf(admin.get(base + c.query), "loans"), expected);
    }
    // Makes sure the single-day case really selects the loan of 30 June, since two empty lists
    // would also have compared equal.
    EXPECT_EQ(listOf(admin.get(base + "&date_start=2024-06-30&date_end=2024-06-30"), "loans").size(), 1u);

    // The client id is mandatory, so a status alone is refused. An empty status counts as an
    // invalid value, not as a missing filter.
    const std::string refused[] = {loansPath + "?status=EN_COURS", base + "&status=TOUS",
                                   base + "&status=", base + "&date_start=2024-02-30", loansPath + "?client_id=abc"};
    for (const std::string& target : refused) {
        SCOPED_TRACE(target);
        const Reply reply = admin.get(target);
        EXPECT_EQ(reply.status, 400) << reply.body;
        EXPECT_FALSE(reply.error().empty());
    }
    // A well-formed id that belongs to no client is a 404, not an empty list.
    EXPECT_EQ(admin.get(loansPath + "?client_id=999999").status, 404);
}
