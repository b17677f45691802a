/*
 * Connects HTTP requests to member functions that answer in JSON. After construction, install is
 * the one public step; inside, route takes an endpoint's method, pattern, required access and
 * handler, and serve takes that access and handler together with one request and its payload.
 * authorize turns a request and the access asked for into the Session that handlers expect as a
 * parameter. Handlers share one signature and work on common state held in the members: the
 * database, the idempotency keys and the settings given at construction.
 */
#pragma once

#include "idempotency_keys.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
// Names are enough here, since this header uses these types only through references; holding one
// by value would need the full definition.
class Server;
struct Request;
struct Response;
} // namespace httplib

class Database;
class Statement;

// Every endpoint of the tontine protocol over one SQLite database. Handlers run on the HTTP
// server's thread pool; one mutex serialises them, which keeps each request's reads and writes
// consistent and costs nothing at the load a local service sees.
class TontineService {
public:
    // `idempotencyHeader` names the header of a manager's write that makes sending it again safe;
    // empty, no header is looked at. With `gzipAnswers`, answers go gzipped to the clients that
    // accept it, as they do from the front server in production.
    TontineService(Database& db, std::string webUrl, std::string idempotencyHeader = {}, bool gzipAnswers = false);

    // Handlers are member functions of this object, so it has to stay alive for as long as the
    // server can still call them.
    void install(httplib::Server& server);

private:
    using Json = nlohmann::ordered_json;

    enum class Access { Public, AnySession, Client, Admin };

    // Default-built, it has an empty role and user 0, so code that reads it must not take 0 for a
    // signed-in client.
    struct Session {
        std::string role;
        std::int64_t userId = 0;
    };

    using Handler = Json (TontineService::*)(const httplib::Request&, httplib::Response&, const Session&,
                                             const std::string& payload);

    void route(httplib::Server& server, const std::string& method, const std::string& pattern, Access access,
               Handler handler);
    void serve(const httplib::Request& request, httplib::Response& response, Access access, Handler handler,
               const std::string& payload);
    // Being const, it cannot lock the mutex, which is not mutable, nor change the routes.
    void answerError(const httplib::Request& request, httplib::Response& response) const;
    Session authorize(const httplib::Request& request, Access access);
    // The role and user id are the same two values a Session carries.
    void startSession(const httplib::Request& request, httplib::Response& response, const std::string& role,
                      std::int64_t userId);

    // Keeps all four parameters even if a body ignores some: with another signature it would not
    // convert to Handler, and route could not take it.
    Json loginClient(const httplib::Request& request, httplib::Response& response, const Session& session,
                     const std::string& payload);
    Json loginAdmin(const httplib::Request& request, httplib::Response& response, const Session& session,
                    const std::string& payload);
    Json logout(const httplib::Request& request, httplib::Response& response, const Session& session,
                const std::string& payload);
    Json webLink(const httplib::Request& request, httplib::Response& response, const Session& session,
                 const std::string& payload);

    Json dashboard(const httplib::Request& request, httplib::Response& response, const Session& session,
                   const std::string& payload);
    Json groups(const httplib::Request& request, httplib::Response& response, const Session& session,
                const std::string& payload);
    Json operations(const httplib::Request& request, httplib::Response& response, const Session& session,
                    const std::string& payload);
    Json directLoans(const httplib::Request& request, httplib::Response& response, const Session& session,
                     const std::string& payload);

    Json adminDashboard(const httplib::Request& request, httplib::Response& response, const Session& session,
                        const std::string& payload);
    Json adminOperations(const httplib::Request& request, httplib::Response& response, const Session& session,
                         const std::string& payload);
    Json adminGroups(const httplib::Request& request, httplib::Response& response, const Session& session,
                     const std::string& payload);
    Json adminClients(const httplib::Request& request, httplib::Response& response, const Session& session,
                      const std::string& payload);
    Json adminCards(const httplib::Request& request, httplib::Response& response, const Session& session,
                    const std::string& payload);
    Json decideOperation(const httplib::Request& request, httplib::Response& response, const Session& session,
                         const std::string& payload);
    Json createOperation(const httplib::Request& request, httplib::Response& response, const Session& session,
                         const std::string& payload);
    Json adminDirectLoans(const httplib::Request& request, httplib::Response& response, const Session& session,
                          const std::string& payload);
    Json createDirectLoan(const httplib::Request& request, httplib::Response& response, const Session& session,
                          const std::string& payload);
    Json repayDirectLoan(const httplib::Request& request, httplib::Response& response, const Session& session,
                         const std::string& payload);

    // Sees neither request nor session, so access has to be settled before the call.
    Json adminOperation(std::int64_t id);
    Json loan(std::int64_t id);
    // Works from a row the caller already has, where loan starts from an id.
    Json loanFromRow(const Statement& row);
    std::string adminName(std::int64_t id);
    // Returns nothing, so a failure can reach the caller only as an exception.
    void requireClient(std::int64_t id);

    // Held by reference, not owned: the database must outlive this object.
    Database& db;
    std::string webUrl;
    std::string idempotencyHeader;
    // Has no default here, so the constructor must set it.
    bool gzipAnswers;
    // Members are initialised in the order declared, so this one can be built from the four above
    // it but not from those below.
    IdempotencyKeys idempotency;
    // Not recursive: a method called while it is held must not lock it again, or the thread blocks
    // on itself.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::regex>> routes;
};
