// Bodies that are not what an endpoint reads get a French 400, never a crash.
#include "service_suite.h"

// Sends the same set of bad bodies to six POST endpoints and expects a JSON error from each, then
// reads the stored data back to see that nothing changed. A second test covers size, where the
// body is refused for its length alone.
class MalformedBodyTest : public ServiceSuite {};

TEST_F(MalformedBodyTest, EveryPostEndpointRefusesUnreadableBodies)
{
    ServiceClient admin = signedInAdmin();
    const char* paths[] = {
        "/api/tontine/login",
        "/api/tontine/admin/login",
        "/api/tontine/admin/operations",
        "/api/tontine/admin/operations/320/decision",
        "/api/tontine/admin/direct-loans",
        "/api/tontine/admin/direct-loans/2/repayments",
    };
    // The explicit length of 19 keeps the NUL byte inside the string, which would otherwise end
    // there. 1e400 is too large for a double, and "{}" is valid JSON that lacks the required
    // fields.
    const std::string bodies[] = {
        "",
        "pas du JSON",
        "{\"code\":",
        "[1,2]",
        "null",
        "\"CL-0001\"",
        "42",
        "{\"amount\":1e400}",
        "{\"code\":\"\xff\xfe\"}",
        "{\"amount\":NaN}",
        "{\"amount\":Infinity}",
        std::string("{\"code\":\"CL-0001\0\"}", 19),
        "{}",
    };
    for (const char* path : paths) {
        for (const std::string& body : bodies) {
            SCOPED_TRACE(std::string(path) + " <" + body + ">");
            const Reply reply = admin.postText(path, body);
            EXPECT_EQ(reply.status, 400) << reply.body;
            EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
            EXPECT_FALSE(reply.error().empty()) << reply.body;
        }
    }
    // The operation and the loan used above are untouched, and the service still answers.
    const auto operations = listOf(admin.get("/api/tontine/admin/operations"), "operations");
    ASSERT_FALSE(operations.empty());
    // Operation 320 must still be pending, since one of the paths above tries to decide on it.
    EXPECT_EQ(operations[0]["id"], 320);
    EXPECT_EQ(operations[0]["status"], "EN_ATTENTE");
    const auto loans = listOf(admin.get("/api/tontine/admin/direct-loans?client_id=1"), "loans");
    ASSERT_FALSE(loans.empty());
    EXPECT_EQ(loans[0]["paid"], 90000.0);
}

TEST_F(MalformedBodyTest, AnOversizedBodyIsRefused)
{
    ServiceClient session = client();
    // 2 << 20 is 2097152 letters, in JSON that is otherwise well formed.
    const Reply reply = session.postText("/api/tontine/login", "{\"code\":\"" + std::string(2 << 20, 'A') + "\"}");
    EXPECT_EQ(reply.status, 413);
    EXPECT_FALSE(reply.error().empty());
    // A new session can still sign in afterwards.
    EXPECT_EQ(client().post("/api/tontine/login", {{"code", "CL-0001"}}).status, 200);
}
