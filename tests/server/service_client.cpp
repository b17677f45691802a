#include "service_client.h"

#include <gtest/gtest.h>

#include <stdexcept>

std::string Reply::error() const
{
    if (json.is_object() && json.contains("error") && json["error"].is_string())
        return json["error"].get<std::string>();
    return {};
}

ServiceClient::ServiceClient(int port) : http("127.0.0.1", port) {}

httplib::Headers ServiceClient::headers() const
{
    httplib::Headers list{{"Accept", "application/json"}};
    if (!cookie.empty())
        list.emplace("Cookie", cookie);
    return list;
}

Reply ServiceClient::finish(const httplib::Result& result)
{
    if (!result)
        throw std::runtime_error("no answer from the service: " + httplib::to_string(result.error()));
    Reply reply;
    reply.status = result->status;
    reply.contentType = result->get_header_value("Content-Type");
    reply.setCookie = result->get_header_value("Set-Cookie");
    reply.body = result->body;
    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.json.is_discarded())
        reply.json = nullptr;
    return reply;
}

Reply ServiceClient::get(const std::string& target)
{
    return finish(http.Get(target, headers()));
}

Reply ServiceClient::post(const std::string& path, const nlohmann::json& body, const httplib::Headers& extraHeaders)
{
    httplib::Headers all = headers();
    all.insert(extraHeaders.begin(), extraHeaders.end());
    return finish(http.Post(path, all, body.dump(), "application/json; charset=utf-8"));
}

Reply ServiceClient::postText(const std::string& path, const std::string& body)
{
    return finish(http.Post(path, headers(), body, "application/json; charset=utf-8"));
}

Reply ServiceClient::postWithoutBody(const std::string& path)
{
    return finish(http.Post(path, headers()));
}

Reply ServiceClient::send(const std::string& method, const std::string& path, const httplib::Headers& extraHeaders)
{
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers();
    for (const auto& header : extraHeaders)
        request.set_header(header.first, header.second);
    return finish(http.send(request));
}

nlohmann::json ServiceClient::signInClient(const std::string& code)
{
    const Reply reply = post("/api/tontine/login", {{"code", code}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    cookie = reply.setCookie.substr(0, reply.setCookie.find(';'));
    return reply.json.value("client", nlohmann::json());
}

nlohmann::json ServiceClient::signInAdmin(const std::string& login, const std::string& password)
{
    const Reply reply = post("/api/tontine/admin/login", {{"login", login}, {"password", password}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    cookie = reply.setCookie.substr(0, reply.setCookie.find(';'));
    return reply.json.value("admin", nlohmann::json());
}
