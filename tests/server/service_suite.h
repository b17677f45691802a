#pragma once

#include "server_process.h"
#include "service_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

// A fresh service with the demo data, shared by the tests of one suite: started before the
// suite's first test on a free port with its own database file, stopped after its last.
class ServiceSuite : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    static ServiceClient client() { return ServiceClient(process->port()); }
    static ServiceClient signedInAdmin();
    static ServiceClient signedInClient(const std::string& code);

    // The JSON list under `key` of a successful answer; fails the test otherwise.
    static nlohmann::json listOf(const Reply& reply, const char* key);
    // The card as the manager sees it (admin/cards).
    static nlohmann::json adminCard(ServiceClient& admin, std::int64_t cardId);

    static std::unique_ptr<ServerProcess> process;
    static std::string directory;
    static std::string startError;
};

// A fresh temporary folder, removed by the caller.
std::string makeTemporaryDirectory();
