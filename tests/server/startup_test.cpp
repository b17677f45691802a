// Start, stop and storage of the service process.
#include "server_process.h"
#include "service_client.h"
#include "service_suite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct TemporaryDirectory {
    std::string path = makeTemporaryDirectory();
    ~TemporaryDirectory() { std::filesystem::remove_all(path); }
};

std::vector<std::string> serviceArguments(const std::string& database, std::vector<std::string> extra = {})
{
    std::vector<std::string> arguments{"--port", "0", "--print-port", "--db", database};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Every byte the database keeps on disk, side files included.
std::string databaseBytes(const std::string& database)
{
    std::string bytes;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        std::ifstream file(database + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return bytes;
}

std::vector<unsigned char> storedPasswordHash(const std::string& database)
{
    sqlite3* db = nullptr;
    std::vector<unsigned char> hash;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM admins WHERE username = 'admin'", -1, &statement, nullptr);
        if (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
            hash.assign(bytes, bytes + sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return hash;
}

} // namespace

TEST(ServiceStartup, PrintsTheDemoSignInsAndStopsCleanlyOnSigterm)
{
    TemporaryDirectory folder;
    ServerProcess service(serviceArguments(folder.path + "/tontine.db"));
    EXPECT_NE(service.output().find("Client : code CL-0001\n"), std::string::npos) << service.output();
    EXPECT_NE(service.output().find("Responsable : identifiant admin"), std::string::npos) << service.output();
    EXPECT_NE(service.output().find("mot de passe demo1234"), std::string::npos) << service.output();

    ServiceClient admin(service.port());
    admin.signInAdmin("admin", "demo1234");
    EXPECT_EQ(service.stop(), 0) << service.output();
    EXPECT_NE(service.output().find("Service arrêté."), std::string::npos) << service.output();
}

TEST(ServiceStartup, KeepsRecordedDataAcrossRestarts)
{
    TemporaryDirectory folder;
    const std::string database = folder.path + "/tontine.db";
    std::int64_t operationId = 0;
    {
        ServerProcess service(serviceArguments(database));
        ServiceClient admin(service.port());
        admin.signInAdmin();
        const Reply created =
            admin.post("/api/tontine/admin/operations",
                       {{"type", "DEPOT"}, {"client_id", 1}, {"card_id", 1}, {"amount", 777.0}, {"interest", 0.0}});
        ASSERT_EQ(created.status, 201) << created.body;
        operationId = created.json["operation"]["id"].get<std::int64_t>();
        ASSERT_EQ(service.stop(), 0);
    }
    ServerProcess service(serviceArguments(database, {"--large-company"}));
    EXPECT_NE(service.output().find("Base existante reprise"), std::string::npos) << service.output();
    ServiceClient admin(service.port());
    admin.signInAdmin();
    const Reply operations = admin.get("/api/tontine/admin/operations");
    ASSERT_EQ(operations.status, 200);
    ASSERT_FALSE(operations.json["operations"].empty());
    EXPECT_EQ(operations.json["operations"][0]["id"], operationId);
    EXPECT_EQ(operations.json["operations"][0]["amount"], 777.0);
    // The existing demo data stays; --large-company applies only to a new database.
    EXPECT_EQ(admin.get("/api/tontine/admin/dashboard").json["clients_count"], 40);
}

TEST(ServiceStartup, StoresTheManagerPasswordOnlyAsASaltedHash)
{
    TemporaryDirectory folder;
    const std::string password = "Baobab-Secret-7391";
    std::vector<std::vector<unsigned char>> hashes;
    for (const char* name : {"/first.db", "/second.db"}) {
        const std::string database = folder.path + name;
        ServerProcess service(serviceArguments(database), {"TONTINE_DEMO_ADMIN_PASSWORD=" + password});
        EXPECT_EQ(service.output().find(password), std::string::npos) << "the password was printed";
        EXPECT_NE(service.output().find("TONTINE_DEMO_ADMIN_PASSWORD"), std::string::npos) << service.output();

        ServiceClient admin(service.port());
        EXPECT_EQ(admin.post("/api/tontine/admin/login", {{"login", "admin"}, {"password", "demo1234"}}).status, 401);
        admin.signInAdmin("admin", password);
        ASSERT_EQ(service.stop(), 0);

        EXPECT_EQ(databaseBytes(database).find(password), std::string::npos) << "plaintext password in " << name;
        hashes.push_back(storedPasswordHash(database));
        EXPECT_GE(hashes.back().size(), 32u);
    }
    // The same password gives different stored bytes: each hash has its own salt.
    EXPECT_NE(hashes[0], hashes[1]);
}

TEST(ServiceStartup, RefusesAddressesOutsideLoopback)
{
    for (const char* host : {"0.0.0.0", "192.168.1.10", "::", "example.com"}) {
        const auto [status, output] = ServerProcess::runToEnd({"--host", host, "--port", "0", "--print-port"});
        EXPECT_NE(status, 0) << host;
        EXPECT_EQ(output.find("PORT "), std::string::npos) << host << " was accepted";
    }
}

// A second service on a port already served would share it: the system would hand each new
// connection to one or the other, and a session made on one would be unknown to the other.
TEST(ServiceStartup, RefusesAPortAnotherServiceListensOn)
{
    TemporaryDirectory folder;
    ServerProcess first(serviceArguments(folder.path + "/first.db"));
    const auto [status, output] = ServerProcess::runToEnd(
        {"--port", std::to_string(first.port()), "--print-port", "--db", folder.path + "/second.db"});
    EXPECT_NE(status, 0);
    EXPECT_EQ(output.find("PORT "), std::string::npos) << output;

    ServiceClient admin(first.port());
    admin.signInAdmin();
    EXPECT_EQ(admin.get("/api/tontine/admin/dashboard").status, 200);
    EXPECT_EQ(first.stop(), 0);
}

TEST(ServiceStartup, LargeCompanyHasTheAnnouncedSize)
{
    TemporaryDirectory folder;
    ServerProcess service(serviceArguments(folder.path + "/large.db", {"--large-company"}));
    ServiceClient admin(service.port());
    admin.signInAdmin();
    const Reply dashboard = admin.get("/api/tontine/admin/dashboard");
    EXPECT_EQ(dashboard.json["clients_count"], 10000);
    EXPECT_EQ(dashboard.json["cards_count"], 10000);
    EXPECT_EQ(dashboard.json["operations_count"], 2000);
    EXPECT_EQ(admin.get("/api/tontine/admin/cards").json["cards"].size(), 10000u);
}

TEST(ServiceStartup, CompanySizeScalesTheLargeCompany)
{
    TemporaryDirectory folder;
    ServerProcess service(serviceArguments(folder.path + "/sized.db", {"--company-size", "500"}));
    ServiceClient admin(service.port());
    admin.signInAdmin();
    const Reply dashboard = admin.get("/api/tontine/admin/dashboard");
    EXPECT_EQ(dashboard.json["clients_count"], 500);
    EXPECT_EQ(dashboard.json["cards_count"], 500);
    EXPECT_EQ(dashboard.json["operations_count"], 100);

    for (const char* size : {"99", "1000001", "-5", "12a", ""}) {
        const auto [status, output] = ServerProcess::runToEnd({"--company-size", size, "--port", "0", "--print-port"});
        EXPECT_NE(status, 0) << size;
        EXPECT_EQ(output.find("PORT "), std::string::npos) << size << " was accepted";
    }
    const auto [status, output] = ServerProcess::runToEnd({"--demo", "--company-size", "500", "--port", "0"});
    EXPECT_NE(status, 0) << "--demo with --company-size was accepted";
}
