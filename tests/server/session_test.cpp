// Sign-in, session cookie, roles and the shape of every answer.
#include "service_suite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <set>

namespace {

using nlohmann::json;

struct Endpoint {
    const char* method;
    const char* path;
};

const Endpoint clientEndpoints[] = {
    {"GET", "/api/tontine/dashboard"},
    {"GET", "/api/tontine/groups"},
    {"GET", "/api/tontine/operations"},
    {"GET", "/api/tontine/direct-loans"},
};

const Endpoint adminEndpoints[] = {
    {"GET", "/api/tontine/admin/dashboard"},
    {"GET", "/api/tontine/admin/operations"},
    {"GET", "/api/tontine/admin/groups"},
    {"GET", "/api/tontine/admin/clients"},
    {"GET", "/api/tontine/admin/cards"},
    {"GET", "/api/tontine/admin/direct-loans?client_id=1"},
    {"POST", "/api/tontine/admin/operations"},
    {"POST", "/api/tontine/admin/operations/320/decision"}, // awaiting a decision in the demo data
    {"POST", "/api/tontine/admin/direct-loans"},
    {"POST", "/api/tontine/admin/direct-loans/1/repayments"},
};

Reply call(ServiceClient& session, const Endpoint& endpoint)
{
    // A valid body, so that only the session decides the answer.
    return std::string(endpoint.method) == "GET" ? session.get(endpoint.path)
                                                 : session.post(endpoint.path, {{"action", "reject"}});
}

// Sends raw request text on a new connection and returns everything the service answers.
std::string rawExchange(int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t count = 0;
        while ((count = recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return answer;
}

const std::regex sessionCookie("tontine_session=[0-9a-f]{64}; .*");

} // namespace

class SessionTest : public ServiceSuite {};

TEST_F(SessionTest, SignInAnswersAndCookies)
{
    struct Case {
        const char* path;
        json body;
        int status;
        const char* answerKey; // on success
        const char* error;     // on failure
    };
    const Case cases[] = {
        {"/api/tontine/login", {{"code", "CL-0001"}}, 200, "client", nullptr},
        {"/api/tontine/login", {{"code", "  cl-0001 "}}, 200, "client", nullptr},
        {"/api/tontine/login", {{"code", "CL-9999"}}, 401, nullptr, "Code client inconnu."},
        {"/api/tontine/login", {{"code", ""}}, 401, nullptr, "Code client inconnu."},
        {"/api/tontine/admin/login", {{"login", "admin"}, {"password", "demo1234"}}, 200, "admin", nullptr},
        {"/api/tontine/admin/login", {{"login", "ADMIN@Savo-Vodariz.TEST"}, {"password", "demo1234"}}, 200, "admin", nullptr},
        {"/api/tontine/admin/login",
         {{"login", "admin"}, {"password", "demo12345"}},
         401,
         nullptr,
         "Identifiant ou mot de passe incorrect."},
        {"/api/tontine/admin/login",
         {{"login", "admin"}, {"password", " demo1234"}},
         401,
         nullptr,
         "Identifiant ou mot de passe incorrect."},
        {"/api/tontine/admin/login",
         {{"login", "ADMIN"}, {"password", "demo1234"}},
         401,
         nullptr,
         "Identifiant ou mot de passe incorrect."},
        {"/api/tontine/admin/login",
         {{"login", "personne"}, {"password", "demo1234"}},
         401,
         nullptr,
         "Identifiant ou mot de passe incorrect."},
    };
    std::set<std::string> cookies;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + c.body.dump());
        ServiceClient session = client();
        const Reply reply = session.post(c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.status == 200) {
            ASSERT_TRUE(reply.json.contains(c.answerKey)) << reply.body;
            EXPECT_TRUE(reply.json[c.answerKey]["id"].is_number_integer());
            EXPECT_TRUE(std::regex_match(reply.setCookie, sessionCookie)) << reply.setCookie;
            EXPECT_NE(reply.setCookie.find("; HttpOnly"), std::string::npos);
            EXPECT_NE(reply.setCookie.find("; SameSite=Strict"), std::string::npos);
            EXPECT_NE(reply.setCookie.find("; Path=/"), std::string::npos);
            cookies.insert(reply.setCookie.substr(0, reply.setCookie.find(';')));
        } else {
            EXPECT_EQ(reply.error(), c.error);
            EXPECT_EQ(reply.setCookie, "");
        }
    }
    EXPECT_EQ(cookies.size(), 4u) << "every sign-in gets its own token";
}

TEST_F(SessionTest, SignInAnswersCarryTheUser)
{
    ServiceClient session = client();
    const json clientRecord = session.signInClient("CL-0001");
    EXPECT_EQ(clientRecord["code"], "CL-0001");
    EXPECT_EQ(clientRecord["first_name"], "Afi");
    EXPECT_EQ(clientRecord["last_name"], "Mensah");
    for (const char* key : {"alias", "phone"})
        EXPECT_TRUE(clientRecord.contains(key)) << key;

    const json admin = session.signInAdmin();
    EXPECT_EQ(admin["username"], "admin");
    EXPECT_EQ(admin["email"], "admin@savo-vodariz.test");
}

TEST_F(SessionTest, ProtectedEndpointsNeedAValidSession)
{
    ServiceClient anonymous = client();
    ServiceClient forged = client();
    forged.cookie = "tontine_session=" + std::string(64, 'a');
    for (ServiceClient* session : {&anonymous, &forged}) {
        std::vector<Endpoint> all(std::begin(clientEndpoints), std::end(clientEndpoints));
        all.insert(all.end(), std::begin(adminEndpoints), std::end(adminEndpoints));
        all.push_back({"POST", "/api/tontine/mobile/web-link"});
        for (const Endpoint& endpoint : all) {
            SCOPED_TRACE(std::string(endpoint.method) + " " + endpoint.path + " cookie=" + session->cookie);
            const Reply reply = call(*session, endpoint);
            EXPECT_EQ(reply.status, 401) << reply.body;
            EXPECT_EQ(reply.error(), "Session expirée. Veuillez vous reconnecter.");
        }
    }
}

TEST_F(SessionTest, EachRoleReachesOnlyItsOwnEndpoints)
{
    ServiceClient clientSession = signedInClient("CL-0002");
    ServiceClient admin = signedInAdmin();
    for (const Endpoint& endpoint : adminEndpoints) {
        SCOPED_TRACE(std::string("client on ") + endpoint.path);
        const Reply reply = call(clientSession, endpoint);
        EXPECT_EQ(reply.status, 403) << reply.body;
        EXPECT_FALSE(reply.error().empty());
    }
    for (const Endpoint& endpoint : clientEndpoints) {
        SCOPED_TRACE(std::string("manager on ") + endpoint.path);
        const Reply reply = call(admin, endpoint);
        EXPECT_EQ(reply.status, 403) << reply.body;
        EXPECT_FALSE(reply.error().empty());
    }
    // The client's refused decision changed nothing.
    const json operations = listOf(admin.get("/api/tontine/admin/operations"), "operations");
    ASSERT_FALSE(operations.empty());
    EXPECT_EQ(operations[0]["id"], 320);
    EXPECT_EQ(operations[0]["status"], "EN_ATTENTE");
}

TEST_F(SessionTest, WebLinkIsAOneTimeAddressNotTheSession)
{
    ServiceClient clientSession = signedInClient("CL-0001");
    ServiceClient admin = signedInAdmin();
    std::set<std::string> urls;
    for (ServiceClient* session : {&clientSession, &admin, &admin}) {
        const Reply reply = session->postWithoutBody("/api/tontine/mobile/web-link");
        ASSERT_EQ(reply.status, 200) << reply.body;
        const std::string url = reply.json["url"].get<std::string>();
        EXPECT_TRUE(std::regex_match(url, std::regex("https://tontine\\.example\\.com/espace\\?jeton=[0-9a-f]{64}")))
            << url;
        EXPECT_EQ(url.find(session->cookie.substr(session->cookie.find('=') + 1)), std::string::npos);
        urls.insert(url);
    }
    EXPECT_EQ(urls.size(), 3u);
}

TEST_F(SessionTest, SignOutEndsTheSession)
{
    ServiceClient session = signedInClient("CL-0001");
    const std::string cookie = session.cookie;
    const Reply reply = session.postWithoutBody("/api/tontine/logout");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json, json({{"ok", true}}));
    EXPECT_NE(reply.setCookie.find("tontine_session=;"), std::string::npos) << reply.setCookie;
    EXPECT_NE(reply.setCookie.find("Max-Age=0"), std::string::npos) << reply.setCookie;
    EXPECT_EQ(session.get("/api/tontine/dashboard").status, 401);

    // Signing out again, or without any session, is not an error.
    EXPECT_EQ(session.postWithoutBody("/api/tontine/logout").status, 200);
    EXPECT_EQ(client().postWithoutBody("/api/tontine/logout").status, 200);
}

TEST_F(SessionTest, ANewSignInReplacesTheSessionItCarried)
{
    ServiceClient session = signedInClient("CL-0001");
    ServiceClient old = client();
    old.cookie = session.cookie;
    session.signInClient("CL-0002");
    EXPECT_NE(session.cookie, old.cookie);
    EXPECT_EQ(old.get("/api/tontine/dashboard").status, 401);
    EXPECT_EQ(session.get("/api/tontine/dashboard").status, 200);
}

TEST_F(SessionTest, EveryAnswerIsAJsonObject)
{
    ServiceClient admin = signedInAdmin();
    struct Case {
        const char* method;
        const char* path;
        httplib::Headers headers;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"GET", "/api/tontine/admin/dashboard", {}, 200, nullptr},
        {"GET", "/api/tontine/inconnu", {}, 404, "Ressource introuvable."},
        {"GET", "/", {}, 404, "Ressource introuvable."},
        {"GET", "/api/tontine/admin/operations/abc/decision", {}, 404, "Ressource introuvable."},
        {"DELETE", "/api/tontine/login", {}, 405, nullptr},
        {"GET", "/api/tontine/login", {}, 405, nullptr},
        {"GET", "/api/tontine/admin/dashboard", {{"Host", "attaquant.example.com"}}, 403, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const Reply reply = admin.send(c.method, c.path, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        ASSERT_TRUE(reply.json.is_object()) << reply.body;
        if (c.status >= 400) {
            EXPECT_FALSE(reply.error().empty()) << reply.body;
        }
        if (c.error) {
            EXPECT_EQ(reply.error(), c.error);
        }
    }
}

// A POST without a body may come without Content-Length or Transfer-Encoding at all.
TEST_F(SessionTest, BodylessPostsNeedNoLengthHeader)
{
    ServiceClient session = signedInClient("CL-0001");
    const std::string headers = "Host: 127.0.0.1\r\nCookie: " + session.cookie + "\r\nConnection: close\r\n\r\n";
    const std::string link = rawExchange(process->port(), "POST /api/tontine/mobile/web-link HTTP/1.1\r\n" + headers);
    EXPECT_EQ(link.rfind("HTTP/1.1 200", 0), 0u) << link;
    EXPECT_NE(link.find("\"url\":\"https://"), std::string::npos) << link;
    const std::string out = rawExchange(process->port(), "POST /api/tontine/logout HTTP/1.1\r\n" + headers);
    EXPECT_EQ(out.rfind("HTTP/1.1 200", 0), 0u) << out;
    EXPECT_EQ(session.get("/api/tontine/dashboard").status, 401);
}
