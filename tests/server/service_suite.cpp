#include "service_suite.h"

#include <cstdlib>
#include <filesystem>

std::unique_ptr<ServerProcess> ServiceSuite::process;
std::string ServiceSuite::directory;
std::string ServiceSuite::startError;

std::string makeTemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tontine-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void ServiceSuite::SetUpTestSuite()
{
    startError.clear();
    try {
        directory = makeTemporaryDirectory();
        process = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--port", "0", "--print-port", "--db", directory + "/tontine.db"});
    } catch (const std::exception& error) {
        startError = error.what();
    }
}

void ServiceSuite::TearDownTestSuite()
{
    process.reset();
    if (!directory.empty())
        std::filesystem::remove_all(directory);
    directory.clear();
}

void ServiceSuite::SetUp()
{
    ASSERT_NE(process, nullptr) << "the service did not start: " << startError;
}

ServiceClient ServiceSuite::signedInAdmin()
{
    ServiceClient admin = client();
    admin.signInAdmin();
    return admin;
}

ServiceClient ServiceSuite::signedInClient(const std::string& code)
{
    ServiceClient session = client();
    session.signInClient(code);
    return session;
}

nlohmann::json ServiceSuite::listOf(const Reply& reply, const char* key)
{
    EXPECT_EQ(reply.status, 200) << reply.body;
    if (!reply.json.is_object() || !reply.json.contains(key) || !reply.json[key].is_array()) {
        ADD_FAILURE() << "no list under \"" << key << "\" in " << reply.body;
        return nlohmann::json::array();
    }
    return reply.json[key];
}

nlohmann::json ServiceSuite::adminCard(ServiceClient& admin, std::int64_t cardId)
{
    for (const auto& card : listOf(admin.get("/api/tontine/admin/cards"), "cards")) {
        if (card["id"] == cardId)
            return card;
    }
    ADD_FAILURE() << "card " << cardId << " not in admin/cards";
    return nlohmann::json::object();
}
