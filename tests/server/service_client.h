#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

// One answer of the service. `json` is null when the body is not JSON.
struct Reply {
    int status = 0;
    std::string contentType;
    std::string setCookie;
    std::string body;
    nlohmann::json json;

    // The "error" text of an error answer, empty when there is none.
    std::string error() const;
};

// An HTTP client of the service that carries one session cookie, as the desktop client does.
class ServiceClient {
public:
    explicit ServiceClient(int port);

    Reply get(const std::string& target);
    Reply post(const std::string& path, const nlohmann::json& body, const httplib::Headers& extraHeaders = {});
    Reply postText(const std::string& path, const std::string& body);
    Reply postWithoutBody(const std::string& path);
    Reply send(const std::string& method, const std::string& path, const httplib::Headers& extraHeaders = {});

    // Sign-ins keep the answer's cookie; they fail the calling test when refused.
    nlohmann::json signInClient(const std::string& code);
    nlohmann::json signInAdmin(const std::string& login = "admin", const std::string& password = "demo1234");

    std::string cookie; // "tontine_session=<token>", or empty

private:
    Reply finish(const httplib::Result& result);
    httplib::Headers headers() const;

    httplib::Client http;
};
