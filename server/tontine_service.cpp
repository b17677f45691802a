/*
 * Answers the tontine HTTP API in JSON from the SQLite database. install registers the routes
 * before the server listens; a request whose body could be read then goes through serve, which
 * holds the service's mutex while it checks the session, claims any idempotency key and runs the
 * handler. A handler returns JSON or throws a ServiceError, and serve turns either into the
 * response. An operation is recorded as pending and moves its card's balance when it is approved,
 * while direct loans are paid back through rows of their own. Decisions, new operations, loans and
 * repayments are each written in one transaction.
 */
#include "tontine_service.h"

#include "calendar.h"
#include "compression.h"
#include "crypto.h"
#include "database.h"
#include "demo_data.h"
#include "json_body.h"
#include "service_error.h"
#include "statement.h"
#include "transaction.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// The gzip step compares an answer's type with this exact text, so an answer sent under another
// label goes out uncompressed.
constexpr const char* contentType = "application/json; charset=utf-8";
// Set by startSession, cleared by logout and looked for by sessionToken; a new name would sign
// everyone out.
constexpr const char* cookieName = "tontine_session";
// Twelve hours, 43200 seconds, counted from the sign-in. Using the session does not extend it.
constexpr std::time_t sessionLifetime = 12 * 3600;
// Five minutes, 300 seconds, in which a web link can still be used.
constexpr std::time_t webLinkLifetime = 5 * 60;
// Whole FCFA; far above any real figure and far below the point where a double loses units.
constexpr std::int64_t maxAmount = 1'000'000'000'000;
// The cap on a card's balance, tested when an operation is approved. It lies below 2^53 (about
// 9.007 × 10^15), so money() still gives the exact figure, and adding one amount of at most
// maxAmount to it cannot overflow 64 bits.
constexpr std::int64_t maxBalance = 1'000'000'000'000'000;

// One sentence for a missing, unknown or expired session, so the answer does not tell which of
// them it was.
const std::string sessionExpired = "Session expirée. Veuillez vous reconnecter.";

// Strips the six ASCII blanks whatever the locale, and leaves other characters, such as a
// non-breaking space, in place. Text made only of blanks becomes empty.
std::string trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// The trim also removes the joining space when one of the names is empty, so "" and "Awa" give
// "Awa".
std::string displayName(const std::string& first, const std::string& last)
{
    return trim(first + " " + last);
}

// Money goes out as JSON reals; the books keep whole francs.
double money(std::int64_t amount)
{
    // A double holds each whole number up to 2^53, so amounts and balances within the limits above
    // lose nothing here.
    return static_cast<double>(amount);
}

// Only a missing text becomes null; an empty one stays "".
Json nullable(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

// Bytes that are not valid UTF-8 are replaced instead of making dump throw. That matters in serve,
// which calls this after its try block.
void writeJson(httplib::Response& response, const Json& answer)
{
    response.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace), contentType);
}

// Eighteen digits at most: the largest, 999999999999999999, fits 64 bits, so no overflow can
// occur. A longer text is refused even when leading zeros make it long, while "007" is read as 7.
std::optional<std::int64_t> parseDigits(std::string_view text)
{
    // Digits only: from_chars would also take a leading minus sign.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads the first group captured by the route's pattern, so the pattern must have one. As the
// pattern already asks for digits, what fails here is a number too long to be an id, which gets
// the same 404 as an id without a row.
std::int64_t pathId(const httplib::Request& request, const std::string& notFound)
{
    const auto id = parseDigits(request.matches[1].str());
    if (!id)
        throw ServiceError(404, notFound);
    return *id;
}

// A parameter that is present without a value gives an empty text, not nothing: "card_id=" is
// therefore checked, and refused, by queryId.
std::optional<std::string> queryText(const httplib::Request& request, const char* name)
{
    if (!request.has_param(name))
        return std::nullopt;
    return request.get_param_value(name);
}

// Nothing for an absent parameter. The callers bind that as an SQL NULL, which switches the filter
// off, or refuse it themselves.
std::optional<std::int64_t> queryId(const httplib::Request& request, const char* name)
{
    const auto text = queryText(request, name);
    if (!text)
        return std::nullopt;
    const auto id = parseDigits(*text);
    if (!id)
        throw ServiceError(400, std::string("Paramètre « ") + name + " » invalide : entier attendu.");
    return id;
}

// The form is checked because the queries compare dates as text, and that follows the calendar
// only when year, month and day have a fixed width. Nothing is returned for an absent parameter.
std::optional<std::string> queryDate(const httplib::Request& request, const char* name)
{
    const auto text = queryText(request, name);
    if (text && !calendar::isValidDate(*text))
        throw ServiceError(400, std::string("Paramètre « ") + name + " » invalide : date AAAA-MM-JJ attendue.");
    return text;
}

// A money figure of a request: a whole number of FCFA, within bounds. `positive` asks for more
// than zero; otherwise zero is allowed and only negative values get `signMessage`.
std::int64_t wholeAmount(const JsonBody& body, const char* key, bool positive, const char* signMessage)
{
    // Checked as a real first, in the order sign, whole number, upper bound: 1500.0 gives 1500 and
    // 1500.5 is refused. The cast comes last, when the value is known to fit the integer.
    const double value = body.number(key);
    if (positive ? value <= 0 : value < 0)
        throw ServiceError(400, signMessage);
    if (std::trunc(value) != value)
        throw ServiceError(400, "Les montants s’expriment en FCFA entiers, sans décimales.");
    if (value > static_cast<double>(maxAmount))
        throw ServiceError(400, "Montant trop élevé.");
    return static_cast<std::int64_t>(value);
}

// Goes through each Cookie header and each pair in it, and returns the first value that has the
// form of a token. A malformed one is passed over rather than ending the search. Tokens given out
// by startSession must keep this form, 64 lowercase hexadecimal digits, or they would not be
// recognised when they come back.
std::optional<std::string> sessionToken(const httplib::Request& request)
{
    const std::size_t count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string header = request.get_header_value("Cookie", i);
        std::string_view rest = header;
        while (!rest.empty()) {
            // Without a semicolon `end` is npos: substr then takes all that is left, and `rest`
            // becomes empty, which ends the loop.
            const std::size_t end = rest.find(';');
            const std::string pair = trim(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos || trim(pair.substr(0, equals)) != cookieName)
                continue;
            const std::string value = trim(pair.substr(equals + 1));
            if (value.size() == 64 && value.find_first_not_of("0123456789abcdef") == std::string::npos)
                return value;
        }
    }
    return std::nullopt;
}

// The service listens on loopback only; refusing other Host names also stops a web page from
// reaching it through a name that resolves to this machine.
bool isLoopbackHost(const std::string& hostHeader)
{
    // The header may carry a port, and an IPv6 address stands in brackets because of its own
    // colons: "[::1]:8765" gives "::1". Another spelling of that same address is not recognised.
    std::string host = hostHeader;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        return close != std::string::npos && host.substr(1, close - 1) == "::1";
    }
    // Cuts the port off: "localhost:8765" becomes "localhost". Without a colon, find gives npos
    // and the whole text stays.
    host = host.substr(0, host.find(':'));
    // Host names ignore letter case. The cast is needed because std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// adminOperationFromRow reads these columns by position, so both have to change together. The LEFT
// JOIN keeps operations on cards without a group, and the trailing space lets callers append WHERE
// or ORDER BY.
const std::string adminOperationSelect =
    "SELECT o.id, o.type, o.amount, o.interest, o.client_id, cl.first_name, cl.last_name, o.card_id, c.code, "
    "g.name, o.status, o.created_at, o.operator "
    "FROM operations o JOIN clients cl ON cl.id = o.client_id JOIN cards c ON c.id = o.card_id "
    "LEFT JOIN tontine_groups g ON g.id = c.group_id ";

// Needs a statement built on adminOperationSelect that stands on a row. The client's id is column
// 4 and the two parts of the name are columns 5 and 6.
Json adminOperationFromRow(const Statement& row)
{
    return Json{{"id", row.integer(0)},
                {"type", row.text(1)},
                {"amount", money(row.integer(2))},
                {"interest", money(row.integer(3))},
                {"client", displayName(row.text(5), row.text(6))},
                {"client_id", row.integer(4)},
                {"card_id", row.integer(7)},
                {"card_code", row.text(8)},
                {"group", nullable(row.optionalText(9))},
                {"status", row.text(10)},
                {"date", row.text(11)},
                {"operator", row.text(12)}};
}

// Columns are read by position in loanFromRow and in repayDirectLoan. The last one, column 12, is
// the sum repaid so far; SUM over no rows gives NULL, which COALESCE turns into 0 for a loan
// without repayments.
const std::string loanSelect =
    "SELECT l.id, l.code, l.client_id, l.principal, l.opening_fee, l.interest_mode, l.interest_value, "
    "l.interest_amount, l.contract_date, l.due_date, l.notes, l.status, "
    "(SELECT COALESCE(SUM(r.amount), 0) FROM repayments r WHERE r.loan_id = l.id) "
    "FROM direct_loans l ";

// Expects id, code, alias, first name, last name and phone in that order, as both queries that use
// it select them.
Json clientJson(const Statement& row)
{
    return Json{{"id", row.integer(0)},      {"code", row.text(1)},      {"alias", nullable(row.optionalText(2))},
                {"first_name", row.text(3)}, {"last_name", row.text(4)}, {"phone", nullable(row.optionalText(5))}};
}

} // namespace

// In the initializers the inner names are the parameters, which hide the members of the same name.
// An empty idempotencyHeader turns the keys off.
TontineService::TontineService(Database& db, std::string webUrl, std::string idempotencyHeader, bool gzipAnswers)
    : db(db), webUrl(std::move(webUrl)), idempotencyHeader(std::move(idempotencyHeader)), gzipAnswers(gzipAnswers)
{
}

// Has to run before the server listens. The handlers keep a pointer to this object, so it must
// live as long as the server answers requests.
void TontineService::install(httplib::Server& server)
{
    // Signing out is public as well, so that a client whose session has expired still gets its
    // cookie cleared instead of a 401.
    route(server, "POST", "/api/tontine/login", Access::Public, &TontineService::loginClient);
    route(server, "POST", "/api/tontine/admin/login", Access::Public, &TontineService::loginAdmin);
    route(server, "POST", "/api/tontine/logout", Access::Public, &TontineService::logout);
    route(server, "POST", "/api/tontine/mobile/web-link", Access::AnySession, &TontineService::webLink);

    // These answer from the signed-in client's own id, which comes from the session and not from
    // the request.
    route(server, "GET", "/api/tontine/dashboard", Access::Client, &TontineService::dashboard);
    route(server, "GET", "/api/tontine/groups", Access::Client, &TontineService::groups);
    route(server, "GET", "/api/tontine/operations", Access::Client, &TontineService::operations);
    route(server, "GET", "/api/tontine/direct-loans", Access::Client, &TontineService::directLoans);

    route(server, "GET", "/api/tontine/admin/dashboard", Access::Admin, &TontineService::adminDashboard);
    route(server, "GET", "/api/tontine/admin/operations", Access::Admin, &TontineService::adminOperations);
    route(server, "POST", "/api/tontine/admin/operations", Access::Admin, &TontineService::createOperation);
    // The captured digits are the id that pathId reads. A path with anything else in that place
    // matches no route and ends as a 404.
    route(server, "POST", R"(/api/tontine/admin/operations/(\d+)/decision)", Access::Admin,
          &TontineService::decideOperation);
    route(server, "GET", "/api/tontine/admin/groups", Access::Admin, &TontineService::adminGroups);
    route(server, "GET", "/api/tontine/admin/clients", Access::Admin, &TontineService::adminClients);
    route(server, "GET", "/api/tontine/admin/cards", Access::Admin, &TontineService::adminCards);
    route(server, "GET", "/api/tontine/admin/direct-loans", Access::Admin, &TontineService::adminDirectLoans);
    route(server, "POST", "/api/tontine/admin/direct-loans", Access::Admin, &TontineService::createDirectLoan);
    route(server, "POST", R"(/api/tontine/admin/direct-loans/(\d+)/repayments)", Access::Admin,
          &TontineService::repayDirectLoan);

    // Runs before routing, so a refused host reaches no handler. Unhandled lets the request go on;
    // Handled ends it with the 403 written here, which answerError leaves alone because the body
    // is filled.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_header("Host") || isLoopbackHost(request.get_header_value("Host")))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        writeJson(response, Json{{"error", "Hôte non autorisé : ce service n’accepte que les adresses locales."}});
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(
        [this](const httplib::Request& request, httplib::Response& response) { answerError(request, response); });
    // For what escapes a handler altogether: serve already turns the exceptions thrown inside its
    // try block into answers.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        writeJson(response, Json{{"error", "Erreur interne du serveur."}});
    });
    // Compressed here rather than by the HTTP library, which compresses only bodies labelled exactly
    // "application/json", and which, offered Brotli too (as the program's client does), picks it at
    // its slowest setting: seconds for a large company's card list.
    if (gzipAnswers)
        server.set_post_routing_handler([](const httplib::Request& request, httplib::Response& response) {
            // Leaves the answer as it is when there is nothing to compress, when it is already
            // encoded, when it is not this service's JSON, or when the client does not accept
            // gzip.
            if (response.body.empty() || response.has_header("Content-Encoding")
                || response.get_header_value("Content-Type") != contentType
                || !acceptsGzip(request.get_header_value("Accept-Encoding")))
                return;
            // When compression gives no result, the plain answer goes out unchanged.
            std::optional<std::string> compressed = gzipped(response.body);
            if (!compressed)
                return;
            response.body = std::move(*compressed);
            // set_header adds a value beside an existing one, so the length of the plain body has
            // to be erased first, or the answer would carry two lengths.
            response.headers.erase("Content-Length");
            response.set_header("Content-Length", std::to_string(response.body.size()));
            response.set_header("Content-Encoding", "gzip");
        });
    // Session answers must not be kept by any cache.
    server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    // 1 << 20 is 1048576 bytes. For a larger body the library sets status 413, which the POST
    // handler in route looks for.
    server.set_payload_max_length(1 << 20);
}

// Registers the pattern twice: with the library, which picks the handler, and in `routes`, which
// answerError searches to tell a wrong method from an unknown path. Anything but GET is registered
// as a POST.
void TontineService::route(httplib::Server& server, const std::string& method, const std::string& pattern,
                           Access access, Handler handler)
{
    routes.emplace_back(method, std::regex(pattern));
    if (method == "GET") {
        // A GET passes an empty body on, and the handlers behind GET routes ignore that argument.
        server.Get(pattern, [this, access, handler](const httplib::Request& request, httplib::Response& response) {
            serve(request, response, access, handler, std::string());
        });
        return;
    }
    // POST bodies are read here rather than by the HTTP library, which would wait for the end of
    // the connection when a body-less request carries no Content-Length.
    server.Post(pattern, [this, access, handler](const httplib::Request& request, httplib::Response& response,
                                                 const httplib::ContentReader& reader) {
        std::string body;
        // Lowercased because the name of a transfer coding may come in any letter case.
        std::string transferEncoding = request.get_header_value("Transfer-Encoding");
        for (char& c : transferEncoding)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Without either header nothing is read and the handler gets an empty text. Signing out
        // and the web link ignore it; the handlers that build a JsonBody refuse it, as it is not
        // JSON.
        const bool hasBody =
            request.has_header("Content-Length") || transferEncoding.find("chunked") != std::string::npos;
        // The reader hands the body over piece by piece, and returning true asks for the next
        // piece. It gives false when the body is too large, with status 413 already set, or when
        // reading fails.
        if (hasBody && !reader([&body](const char* data, std::size_t length) {
                body.append(data, length);
                return true;
            })) {
            // The rest of the request is unread: this connection cannot carry another one.
            if (response.status != 413)
                response.status = 400;
            response.set_header("Connection", "close");
            writeJson(response,
                      Json{{"error", response.status == 413 ? "Requête trop volumineuse." : "Requête invalide."}});
            return;
        }
        serve(request, response, access, handler, body);
    });
}

// Answers the requests that reached no handler (unknown path, wrong method, unreadable request)
// with the same JSON error shape as the rest.
void TontineService::answerError(const httplib::Request& request, httplib::Response& response) const
{
    // The library also calls this for error answers that a handler has already written; those keep
    // their own message.
    if (!response.body.empty())
        return;
    std::string message = "Erreur serveur.";
    switch (response.status) {
    case 400: message = "Requête invalide."; break;
    case 404: message = "Ressource introuvable."; break;
    case 413: message = "Requête trop volumineuse."; break;
    case 414: message = "Adresse trop longue."; break;
    default: break;
    }
    // The library gives 404 for a known path asked with another method. If the path fits a
    // registered route, the status becomes 405: a GET on /api/tontine/login is an example.
    if (response.status == 404) {
        for (const auto& [method, pattern] : routes) {
            // The pattern has to cover the whole path, so a longer path that merely begins like a
            // route stays a 404.
            if (std::regex_match(request.path, pattern)) {
                response.status = 405;
                message = "Méthode non autorisée pour cette ressource.";
                break;
            }
        }
    }
    writeJson(response, Json{{"error", message}});
}

// The single way into the handlers: session first, then key, then handler, and finally the answer
// is written and kept for the key.
void TontineService::serve(const httplib::Request& request, httplib::Response& response, Access access, Handler handler,
                           const std::string& body)
{
    // A manager's write may carry a key that makes sending it again safe (when the service was
    // started with the header's name).
    std::string key;
    // The key stays empty, and the request is served without one, when the service has no header
    // name, on reads, on routes open to others than managers, or when the header is absent.
    if (!idempotencyHeader.empty() && request.method == "POST" && access == Access::Admin
        && request.has_header(idempotencyHeader))
        key = request.get_header_value(idempotencyHeader);
    // True once this request owns the key. From then on it must end in finish or release, or a
    // repeat would find the key still in progress.
    bool claimed = false;
    Json answer;
    try {
        // Held while the session is checked, the key claimed and the handler run, so handlers do
        // not run side by side on the shared connection. It is let go at the end of the try block,
        // before finish below: a repeat that arrives in that gap is the one that finds its key in
        // progress.
        std::lock_guard lock(mutex);
        // The session comes before the key because the user is part of what identifies the
        // request. A caller who is refused here leaves the key untouched.
        const Session session = authorize(request, access);
        if (!key.empty()) {
            // Thrown before the claim, so this 400 is not kept as the answer to the key.
            if (key.size() > 255)
                throw ServiceError(400, "Clé d’idempotence invalide.");
            // The same key means the same request of the same manager, and nothing else.
            const IdempotencyKeys::Claim claim =
                idempotency.claim(key, session.role + ':' + std::to_string(session.userId) + '\n' + request.method + ' '
                                           + request.path + '\n' + body);
            // Only a new key goes on to the handler. The other cases leave with `claimed` still
            // false, so the code at the end does not overwrite or free the entry that belongs to
            // the first request.
            switch (claim.kind) {
            case IdempotencyKeys::Claim::Kind::Replay:
                // The stored body was serialized the first time, so it is sent as it is and
                // returned directly, without passing through writeJson again.
                response.status = claim.answer.status;
                response.set_content(claim.answer.body, contentType);
                return;
            case IdempotencyKeys::Claim::Kind::Mismatch:
                throw ServiceError(422, "Cette clé d’idempotence a déjà servi pour une autre requête.");
            case IdempotencyKeys::Claim::Kind::InProgress:
                throw ServiceError(409, "Une requête de même clé d’idempotence est en cours : réessayez plus tard.");
            case IdempotencyKeys::Claim::Kind::New: claimed = true; break;
            }
        }
        // Set before the call, so that a handler that creates something can replace it with 201.
        response.status = 200;
        answer = (this->*handler)(request, response, session, body);
    } catch (const ServiceError& error) {
        // ServiceError derives from std::exception, so its handler has to come first; the other
        // way round, each refusal would turn into a 500.
        response.status = error.status;
        answer = Json{{"error", error.what()}};
    } catch (const std::exception& error) {
        // The detail goes to the error stream, and the client gets a general sentence.
        std::cerr << "Erreur interne sur " << request.method << ' ' << request.path << " : " << error.what() << '\n';
        response.status = 500;
        answer = Json{{"error", "Erreur interne du serveur."}};
    }
    // Serialized before the key is settled, because finish keeps the text of response.body.
    writeJson(response, answer);
    // Refusals by the handler are kept as well: a withdrawal refused with 409 for lack of balance
    // gets the same 409 when sent again with that key, even if the balance has grown since. A
    // fresh attempt needs a new key.
    if (!claimed)
        return;
    // An internal error changed nothing that stays (its transaction rolled back): the same key may
    // then be tried again. Any other answer is the answer to that key from now on.
    if (response.status >= 500)
        idempotency.release(key);
    else
        idempotency.finish(key, {response.status, response.body, {}});
}

// A public route gets an empty session without looking at the cookie. Otherwise a missing, unknown
// or expired session is a 401 and the wrong role a 403; AnySession accepts either role.
TontineService::Session TontineService::authorize(const httplib::Request& request, Access access)
{
    if (access == Access::Public)
        return {};
    const auto token = sessionToken(request);
    if (!token)
        throw ServiceError(401, sessionExpired);
    // The table holds the hash of the token, so the cookie's value is hashed before the lookup.
    // The date is tested here because expired rows stay until the next sign-in removes them; a
    // session whose end equals the current second is already over, as in that clean-up.
    Statement find = db.prepare("SELECT role, user_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
    find.bind(1, crypto::sha256Hex(*token)).bind(2, static_cast<std::int64_t>(std::time(nullptr)));
    if (!find.step())
        throw ServiceError(401, sessionExpired);
    Session session{find.text(0), find.integer(1)};
    if (access == Access::Client && session.role != "client")
        throw ServiceError(403, "Cette fonction est réservée aux clients.");
    if (access == Access::Admin && session.role != "admin")
        throw ServiceError(403, "Accès refusé : cette fonction est réservée au responsable.");
    return session;
}

// Clears expired sessions, ends the one this client still carried, records the new one and sets
// its cookie. The caller must have checked the credentials already, as nothing is verified here.
void TontineService::startSession(const httplib::Request& request, httplib::Response& response, const std::string& role,
                                  std::int64_t userId)
{
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    db.prepare("DELETE FROM sessions WHERE expires_at <= ?1").bind(1, now).run();
    // A new sign-in on the same client replaces the session it still carried.
    if (const auto previous = sessionToken(request))
        db.prepare("DELETE FROM sessions WHERE token_hash = ?1").bind(1, crypto::sha256Hex(*previous)).run();
    // The token itself leaves in the cookie alone; the row keeps its hash, so the table does not
    // give usable cookies.
    const std::string token = crypto::randomToken();
    db.prepare("INSERT INTO sessions (token_hash, role, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, crypto::sha256Hex(token))
        .bind(2, role)
        .bind(3, userId)
        .bind(4, now + sessionLifetime)
        .run();
    // No lifetime is given, so a browser drops the cookie when it closes, while the service ends
    // the session after twelve hours. HttpOnly hides it from scripts, and SameSite=Strict keeps it
    // out of requests started by other sites.
    response.set_header("Set-Cookie", std::string(cookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
}

// --- Sessions -------------------------------------------------------------------------------

TontineService::Json TontineService::loginClient(const httplib::Request& request, httplib::Response& response,
                                                 const Session&, const std::string& payload)
{
    // Throws a 400 for a body that is not a JSON object; the reads below do the same for a missing
    // or wrong field.
    const JsonBody body(payload);
    const std::string code = trim(body.text("code"));
    // NOCASE ignores the case of ASCII letters, so "ab12" finds "AB12".
    Statement find =
        db.prepare("SELECT id, code, alias, first_name, last_name, phone FROM clients WHERE code = ?1 COLLATE NOCASE");
    // An empty code is refused without running the query, with the same answer as an unknown one.
    find.bind(1, code);
    if (code.empty() || !find.step())
        throw ServiceError(401, "Code client inconnu.");
    const Json client = clientJson(find);
    // Started once the code has been found, with the id taken from the answer just built.
    startSession(request, response, "client", client["id"].get<std::int64_t>());
    return Json{{"client", client}};
}

// An unknown identifier and a wrong password get the same 401 text, so the answer does not tell
// them apart.
TontineService::Json TontineService::loginAdmin(const httplib::Request& request, httplib::Response& response,
                                                const Session&, const std::string& payload)
{
    const JsonBody body(payload);
    const std::string login = trim(body.text("login"));
    // Not trimmed, unlike the identifier: blanks at either end are part of the password.
    const std::string password = body.text("password");
    // The identifier is the exact user name or the e-mail address in any letter case.
    Statement find =
        db.prepare("SELECT id, username, email, password_salt, password_hash, password_iterations FROM admins "
                   "WHERE username = ?1 OR email = ?1 COLLATE NOCASE ORDER BY username = ?1 DESC LIMIT 1");
    // The comparison in ORDER BY is 1 for an exact user name and 0 otherwise, so when the same
    // text is one manager's user name and another's address, the user name wins.
    find.bind(1, login);
    if (!find.step()) {
        // Same work as a real check, so the answer time does not tell which identifiers exist.
        crypto::pbkdf2(password, std::vector<unsigned char>(16, 0), DemoData::passwordIterations);
        throw ServiceError(401, "Identifiant ou mot de passe incorrect.");
    }
    // The count is stored with each password, so it may differ from one manager to another. It has
    // to be from 1 to 10000000 before any hashing starts, which bounds the work and makes the cast
    // to int exact.
    const auto iterations = find.integer(5);
    if (iterations <= 0 || iterations > 10'000'000
        || !crypto::equalConstantTime(crypto::pbkdf2(password, find.blob(3), static_cast<int>(iterations)), find.blob(4)))
        throw ServiceError(401, "Identifiant ou mot de passe incorrect.");
    const Json admin{{"id", find.integer(0)}, {"username", find.text(1)}, {"email", find.text(2)}};
    startSession(request, response, "admin", find.integer(0));
    return Json{{"admin", admin}};
}

// Signing out always succeeds: without a valid session there is nothing left to end.
TontineService::Json TontineService::logout(const httplib::Request& request, httplib::Response& response,
                                            const Session&, const std::string&)
{
    // Ends this one session and leaves the user's others open. Deleting a row that is already gone
    // is no error.
    if (const auto token = sessionToken(request))
        db.prepare("DELETE FROM sessions WHERE token_hash = ?1").bind(1, crypto::sha256Hex(*token)).run();
    // A browser replaces a cookie only when name and path match those it was set with. Max-Age=0
    // makes it drop the cookie at once.
    response.set_header("Set-Cookie", std::string(cookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    return Json{{"ok", true}};
}

// The web site gets a one-time token of its own, never the session cookie.
TontineService::Json TontineService::webLink(const httplib::Request&, httplib::Response&, const Session& session,
                                             const std::string&)
{
    // Links that have run out are removed each time a new one is asked for.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    db.prepare("DELETE FROM web_links WHERE expires_at <= ?1").bind(1, now).run();
    const std::string token = crypto::randomToken();
    // The row keeps the token's hash with the role and user of the current session, so whoever
    // redeems the token can be matched to the same account.
    db.prepare("INSERT INTO web_links (token_hash, role, user_id, expires_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, crypto::sha256Hex(token))
        .bind(2, session.role)
        .bind(3, session.userId)
        .bind(4, now + webLinkLifetime)
        .run();
    // The plain token appears in this address alone. parseOptions has removed trailing slashes
    // from the base, so the path joins with a single one.
    return Json{{"url", webUrl + "/espace?jeton=" + token}};
}

// --- Client space -------------------------------------------------------------------------

// A client's cards are the ones they hold and the cards of the groups they belong to; the total
// balance is the sum over exactly those cards.
TontineService::Json TontineService::dashboard(const httplib::Request&, httplib::Response&, const Session& session,
                                               const std::string&)
{
    // Membership is tested with OR and IN rather than a join on the members, so a card that the
    // client both holds and shares through a group comes out once and is not added twice to the
    // balance.
    Statement cards = db.prepare(
        "SELECT c.id, c.code, c.name, c.balance, c.mise, c.position, c.card_count, c.configured_card_count, "
        "c.periodicite_mise, c.account_type, g.name FROM cards c LEFT JOIN tontine_groups g ON g.id = c.group_id "
        "WHERE c.client_id = ?1 OR c.group_id IN (SELECT group_id FROM group_members WHERE client_id = ?1) "
        "ORDER BY c.id");
    cards.bind(1, session.userId);
    Json list = Json::array();
    std::int64_t balance = 0;
    while (cards.step()) {
        // Added up as integers; the total becomes a real once, at the end.
        balance += cards.integer(3);
        list.push_back(Json{{"id", cards.integer(0)},
                            {"code", cards.text(1)},
                            {"name", cards.text(2)},
                            {"balance", money(cards.integer(3))},
                            {"mise", money(cards.integer(4))},
                            {"position", cards.integer(5)},
                            {"card_count", cards.integer(6)},
                            {"configured_card_count", cards.integer(7)},
                            {"periodicite_mise", cards.text(8)},
                            {"account_type", cards.text(9)},
                            {"group", nullable(cards.optionalText(10))}});
    }
    Statement groups = db.prepare("SELECT COUNT(*) FROM group_members WHERE client_id = ?1");
    // COUNT gives a row even when nothing matches, so the result of step needs no test.
    groups.bind(1, session.userId).step();
    // The values are built from left to right, so the size has to be read before the list is moved
    // into the last field. With "cards" first, the count would no longer be that of the cards.
    return Json{{"balance", money(balance)},
                {"cards_count", static_cast<std::int64_t>(list.size())},
                {"groups_count", groups.integer(0)},
                {"cards", std::move(list)}};
}

// The join keeps the client's groups, while the subquery counts all the members of each one;
// counting the joined rows would find this client alone.
TontineService::Json TontineService::groups(const httplib::Request&, httplib::Response&, const Session& session,
                                            const std::string&)
{
    Statement find = db.prepare(
        "SELECT g.id, g.name, (SELECT COUNT(*) FROM group_members all_members WHERE all_members.group_id = g.id) "
        "FROM tontine_groups g JOIN group_members m ON m.group_id = g.id WHERE m.client_id = ?1 ORDER BY g.name");
    find.bind(1, session.userId);
    Json list = Json::array();
    while (find.step())
        list.push_back(Json{{"id", find.integer(0)}, {"name", find.text(1)}, {"members_count", find.integer(2)}});
    return Json{{"groups", std::move(list)}};
}

// The client's own operations, newest first; the dates bound the local day of the operation,
// both ends included.
TontineService::Json TontineService::operations(const httplib::Request& request, httplib::Response&,
                                                const Session& session, const std::string&)
{
    // Each filter is optional: an absent parameter is bound as NULL, which makes its condition
    // true for all rows. Another client's card gives an empty list, because the condition on the
    // client stays.
    const auto cardId = queryId(request, "card_id");
    const auto start = queryDate(request, "date_start");
    const auto end = queryDate(request, "date_end");
    // The first ten characters of created_at are its date. Comparing the full text with an end
    // date of 2024-05-31 would drop what happened during that day, since "2024-05-31 18:20" sorts
    // after "2024-05-31".
    Statement find = db.prepare(
        "SELECT o.id, o.type, o.amount, o.interest, o.card_id, c.code, g.name, o.created_at, o.operator, o.status "
        "FROM operations o JOIN cards c ON c.id = o.card_id LEFT JOIN tontine_groups g ON g.id = c.group_id "
        "WHERE o.client_id = ?1 AND (?2 IS NULL OR o.card_id = ?2) "
        "AND (?3 IS NULL OR substr(o.created_at, 1, 10) >= ?3) AND (?4 IS NULL OR substr(o.created_at, 1, 10) <= ?4) "
        "ORDER BY o.created_at DESC, o.id DESC");
    // A numbered parameter used twice in the text, as ?2 is, is bound once.
    find.bind(1, session.userId).bind(2, cardId).bind(3, start).bind(4, end);
    Json list = Json::array();
    while (find.step()) {
        list.push_back(Json{{"id", find.integer(0)},
                            {"type", find.text(1)},
                            {"amount", money(find.integer(2))},
                            {"interest", money(find.integer(3))},
                            {"card_id", find.integer(4)},
                            {"card_code", find.text(5)},
                            {"group", nullable(find.optionalText(6))},
                            {"date", find.text(7)},
                            {"operator", find.text(8)},
                            {"status", find.text(9)}});
    }
    return Json{{"operations", std::move(list)}};
}

TontineService::Json TontineService::directLoans(const httplib::Request&, httplib::Response&, const Session& session,
                                                 const std::string&)
{
    // loanFromRow runs a query of its own for each loan while this one is still open, which SQLite
    // allows on one connection.
    Statement find = db.prepare(loanSelect + "WHERE l.client_id = ?1 ORDER BY l.contract_date DESC, l.id DESC");
    find.bind(1, session.userId);
    Json list = Json::array();
    while (find.step())
        list.push_back(loanFromRow(find));
    return Json{{"loans", std::move(list)}};
}

// --- Manager space ------------------------------------------------------------------------

TontineService::Json TontineService::adminDashboard(const httplib::Request&, httplib::Response&, const Session&,
                                                    const std::string&)
{
    // Each text must be a COUNT, which gives exactly one row, so step is not tested.
    const auto count = [this](const char* sql) {
        Statement statement = db.prepare(sql);
        statement.step();
        return statement.integer(0);
    };
    return Json{{"clients_count", count("SELECT COUNT(*) FROM clients")},
                {"cards_count", count("SELECT COUNT(*) FROM cards")},
                {"operations_count", count("SELECT COUNT(*) FROM operations")},
                {"groups_count", count("SELECT COUNT(*) FROM tontine_groups")},
                {"pending_operations_count", count("SELECT COUNT(*) FROM operations WHERE status = 'EN_ATTENTE'")}};
}

TontineService::Json TontineService::adminOperations(const httplib::Request&, httplib::Response&, const Session&,
                                                     const std::string&)
{
    // The whole table, without filter or page. The id settles the order of operations that carry
    // the same time.
    Statement find = db.prepare(adminOperationSelect + "ORDER BY o.created_at DESC, o.id DESC");
    Json list = Json::array();
    while (find.step())
        list.push_back(adminOperationFromRow(find));
    return Json{{"operations", std::move(list)}};
}

// Lets createOperation answer with the same shape as the list, read back from the database.
TontineService::Json TontineService::adminOperation(std::int64_t id)
{
    Statement find = db.prepare(adminOperationSelect + "WHERE o.id = ?1");
    find.bind(1, id);
    if (!find.step())
        throw ServiceError(404, "Opération introuvable.");
    return adminOperationFromRow(find);
}

TontineService::Json TontineService::adminGroups(const httplib::Request&, httplib::Response&, const Session&,
                                                 const std::string&)
{
    // The members of all groups are read in one query and sorted by group in memory, instead of
    // one query for each group. A new map entry starts as JSON null, and push_back turns it into
    // an array.
    std::map<std::int64_t, Json> members;
    Statement memberRows = db.prepare("SELECT group_id, client_id FROM group_members ORDER BY group_id, client_id");
    while (memberRows.step())
        members[memberRows.integer(0)].push_back(memberRows.integer(1));
    Statement find = db.prepare("SELECT id, name, leader_id FROM tontine_groups ORDER BY name, id");
    Json list = Json::array();
    while (find.step()) {
        // A group without members has no entry in the map; it gets an empty array, so the client
        // does not receive null.
        const auto found = members.find(find.integer(0));
        const Json ids = found == members.end() ? Json::array() : found->second;
        list.push_back(Json{{"id", find.integer(0)},
                            {"name", find.text(1)},
                            {"members_count", static_cast<std::int64_t>(ids.size())},
                            {"leader_id", find.isNull(2) ? Json(nullptr) : Json(find.integer(2))},
                            {"member_ids", ids}});
    }
    return Json{{"groups", std::move(list)}};
}

TontineService::Json TontineService::adminClients(const httplib::Request&, httplib::Response&, const Session&,
                                                  const std::string&)
{
    // The six columns have to stay in the order that clientJson reads.
    Statement find = db.prepare("SELECT id, code, alias, first_name, last_name, phone FROM clients ORDER BY id");
    Json list = Json::array();
    while (find.step())
        list.push_back(clientJson(find));
    return Json{{"clients", std::move(list)}};
}

// Every card of the company. A group card names its leader as client and lists every member in
// group_member_ids, so it shows on each member's page.
TontineService::Json TontineService::adminCards(const httplib::Request&, httplib::Response&, const Session&,
                                                const std::string&)
{
    // The same map as in adminGroups, so that a long list of cards does not need a query for each
    // one.
    std::map<std::int64_t, Json> members;
    Statement memberRows = db.prepare("SELECT group_id, client_id FROM group_members ORDER BY group_id, client_id");
    while (memberRows.step())
        members[memberRows.integer(0)].push_back(memberRows.integer(1));
    // The LEFT JOIN keeps cards that belong to no group; their group columns are NULL.
    Statement find = db.prepare(
        "SELECT c.id, c.code, c.name, c.client_id, cl.first_name, cl.last_name, c.group_id, g.name, c.balance, "
        "c.mise, c.position, c.card_count, c.configured_card_count, c.account_type, c.periodicite_mise "
        "FROM cards c JOIN clients cl ON cl.id = c.client_id LEFT JOIN tontine_groups g ON g.id = c.group_id "
        "ORDER BY c.id");
    Json list = Json::array();
    while (find.step()) {
        // Stays an empty array for a card without a group. The members are copied, not moved,
        // because several cards can belong to the same group.
        Json memberIds = Json::array();
        if (!find.isNull(6)) {
            if (const auto found = members.find(find.integer(6)); found != members.end())
                memberIds = found->second;
        }
        list.push_back(Json{{"id", find.integer(0)},
                            {"code", find.text(1)},
                            {"name", find.text(2)},
                            {"client_id", find.integer(3)},
                            {"client", displayName(find.text(4), find.text(5))},
                            {"group_id", find.isNull(6) ? Json(nullptr) : Json(find.integer(6))},
                            {"group", nullable(find.optionalText(7))},
                            {"group_member_ids", std::move(memberIds)},
                            {"balance", money(find.integer(8))},
                            {"mise", money(find.integer(9))},
                            {"position", find.integer(10)},
                            {"card_count", find.integer(11)},
                            {"configured_card_count", find.integer(12)},
                            {"account_type", find.text(13)},
                            {"periodicite_mise", find.text(14)}});
    }
    return Json{{"cards", std::move(list)}};
}

// Approving moves money on the card: a deposit adds its amount, a withdrawal takes it away and
// is refused while the balance is too small (the operation then stays awaiting a decision), and
// a loan pays its amount out onto the card (the interest stays recorded on the operation).
// Rejecting changes no balance.
TontineService::Json TontineService::decideOperation(const httplib::Request& request, httplib::Response&,
                                                     const Session& session, const std::string& payload)
{
    // The id and the body are checked before the transaction opens, so a malformed request does
    // not touch the database.
    const std::int64_t id = pathId(request, "Opération introuvable.");
    const JsonBody body(payload);
    const std::string action = body.text("action");
    if (action != "approve" && action != "reject")
        throw ServiceError(400, "Décision inconnue : « approve » ou « reject » attendu.");

    // The status, the balance and both updates belong together: an exception before commit rolls
    // back whatever was written.
    Transaction transaction(db);
    Statement find = db.prepare(
        "SELECT o.type, o.amount, o.status, o.card_id, c.balance FROM operations o JOIN cards c ON c.id = o.card_id "
        "WHERE o.id = ?1");
    find.bind(1, id);
    if (!find.step())
        throw ServiceError(404, "Opération introuvable.");
    // Only a pending operation can be decided, so a second approval cannot move the balance again.
    if (find.text(2) != "EN_ATTENTE")
        throw ServiceError(409, "Cette opération a déjà été traitée.");
    if (action == "approve") {
        const std::string type = find.text(0);
        const std::int64_t amount = find.integer(1);
        const std::int64_t balance = find.integer(4);
        // Deposits and loans both add; a withdrawal alone subtracts. From a balance of 5000, a
        // withdrawal of 2000 leaves 3000, one of 5000 leaves 0 and is accepted, and one of 8000
        // gives -3000 and is refused.
        const std::int64_t newBalance = type == "RETRAIT" ? balance - amount : balance + amount;
        if (newBalance < 0)
            throw ServiceError(409, "Solde insuffisant pour valider ce retrait.");
        // Keeps the balance within the range where it can be sent as an exact real.
        if (newBalance > maxBalance)
            throw ServiceError(409, "Le solde de la carte dépasserait le plafond autorisé.");
        db.prepare("UPDATE cards SET balance = ?1 WHERE id = ?2").bind(1, newBalance).bind(2, find.integer(3)).run();
    }
    // Both decisions record when and by whom. After this the status is no longer EN_ATTENTE, which
    // closes the operation for good.
    db.prepare("UPDATE operations SET status = ?1, decided_at = ?2, decided_by = ?3 WHERE id = ?4")
        .bind(1, action == "approve" ? "VALIDEE" : "REJETEE")
        .bind(2, calendar::nowLocalDateTime())
        .bind(3, adminName(session.userId))
        .bind(4, id)
        .run();
    transaction.commit();
    return Json{{"ok", true}};
}

TontineService::Json TontineService::createOperation(const httplib::Request&, httplib::Response& response,
                                                     const Session& session, const std::string& payload)
{
    // The body is read and checked in full before the transaction, so these refusals leave nothing
    // to undo.
    const JsonBody body(payload);
    const std::string type = body.text("type");
    if (type != "DEPOT" && type != "RETRAIT" && type != "PRET")
        throw ServiceError(400, "Type d’opération inconnu : DEPOT, RETRAIT ou PRET attendu.");
    const std::int64_t clientId = body.integer("client_id");
    const std::int64_t cardId = body.integer("card_id");
    const std::int64_t amount = wholeAmount(body, "amount", true, "Le montant doit être supérieur à zéro.");
    // A missing interest counts as zero. A zero sent outright is accepted for each type; only a
    // positive one is limited to loans.
    const std::int64_t interest =
        body.has("interest") ? wholeAmount(body, "interest", false, "L’intérêt ne peut pas être négatif.") : 0;
    if (interest > 0 && type != "PRET")
        throw ServiceError(400, "Un intérêt ne s’applique qu’à un prêt.");

    Transaction transaction(db);
    // Asked before the card, so an unknown client gets its own 404 instead of a message about the
    // card.
    requireClient(clientId);
    // Three results: no row when the card does not exist, 1 when the client holds it or belongs to
    // its group, 0 otherwise. For a card without a group the comparison with NULL is not true, so
    // EXISTS gives 0.
    Statement card =
        db.prepare("SELECT c.client_id = ?2 OR EXISTS (SELECT 1 FROM group_members m WHERE m.group_id = c.group_id "
                   "AND m.client_id = ?2) FROM cards c WHERE c.id = ?1");
    card.bind(1, cardId).bind(2, clientId);
    if (!card.step())
        throw ServiceError(404, "Carte introuvable.");
    if (card.integer(0) == 0)
        throw ServiceError(400, "Cette carte n’appartient pas à ce client.");
    // Recorded as pending and nothing more: the card's balance changes in decideOperation.
    db.prepare("INSERT INTO operations (type, amount, interest, client_id, card_id, status, created_at, operator) "
               "VALUES (?1, ?2, ?3, ?4, ?5, 'EN_ATTENTE', ?6, ?7)")
        .bind(1, type)
        .bind(2, amount)
        .bind(3, interest)
        .bind(4, clientId)
        .bind(5, cardId)
        .bind(6, calendar::nowLocalDateTime())
        .bind(7, adminName(session.userId))
        .run();
    // Has to be read before anything else is inserted on this connection, or it would name another
    // row.
    const std::int64_t id = db.lastInsertId();
    transaction.commit();
    // Set after the commit, so a 201 stands for a row that is really stored.
    response.status = 201;
    return Json{{"operation", adminOperation(id)}};
}

// The loans of one client, newest contract first; the dates bound the contract date, both ends
// included.
TontineService::Json TontineService::adminDirectLoans(const httplib::Request& request, httplib::Response&,
                                                      const Session&, const std::string&)
{
    // The parameter is optional for queryId but required here, hence the separate message for its
    // absence.
    const auto clientId = queryId(request, "client_id");
    if (!clientId)
        throw ServiceError(400, "Paramètre « client_id » obligatoire.");
    // An empty "status=" counts as present and is refused; leaving the parameter out lists both
    // states.
    const auto status = queryText(request, "status");
    if (status && *status != "EN_COURS" && *status != "REMBOURSE")
        throw ServiceError(400, "Statut inconnu : EN_COURS ou REMBOURSE attendu.");
    const auto start = queryDate(request, "date_start");
    const auto end = queryDate(request, "date_end");
    // Tells an unknown client, answered with 404, from a client without loans, who gets an empty
    // list.
    requireClient(*clientId);
    // The contract date is stored without a time, so it is compared whole, unlike the created_at
    // of operations.
    Statement find = db.prepare(loanSelect
                                + "WHERE l.client_id = ?1 AND (?2 IS NULL OR l.status = ?2) "
                                  "AND (?3 IS NULL OR l.contract_date >= ?3) AND (?4 IS NULL OR l.contract_date <= ?4) "
                                  "ORDER BY l.contract_date DESC, l.id DESC");
    find.bind(1, *clientId).bind(2, status).bind(3, start).bind(4, end);
    Json list = Json::array();
    while (find.step())
        list.push_back(loanFromRow(find));
    return Json{{"loans", std::move(list)}};
}

// The amount owed is the principal plus the interest. The opening fee is paid when the loan is
// opened: it is recorded on the loan but not added to what remains to be repaid.
TontineService::Json TontineService::createDirectLoan(const httplib::Request&, httplib::Response& response,
                                                      const Session& session, const std::string& payload)
{
    // All fields are checked before the transaction opens. The status is not taken from the
    // request: a new loan starts as EN_COURS.
    const JsonBody body(payload);
    const std::int64_t clientId = body.integer("client_id");
    const std::int64_t principal = wholeAmount(body, "principal", true, "Le montant du prêt doit être supérieur à zéro.");
    const std::int64_t fee =
        wholeAmount(body, "opening_fee", false, "Les frais d’ouverture ne peuvent pas être négatifs.");
    const std::string mode = body.text("interest_mode");
    if (mode != "FIXE" && mode != "POURCENTAGE")
        throw ServiceError(400, "Mode d’intérêt inconnu : FIXE ou POURCENTAGE attendu.");
    // Two figures are stored: `interest` is the sum owed in whole francs, and `interestValue` is
    // what was entered, francs or a percentage according to the mode.
    std::int64_t interest = 0;
    double interestValue = 0;
    if (mode == "FIXE") {
        interest = wholeAmount(body, "interest_value", false, "L’intérêt ne peut pas être négatif.");
        interestValue = static_cast<double>(interest);
    } else {
        // A percentage may have decimals, so it does not go through wholeAmount: 150000 at 2.5
        // gives 3750.
        interestValue = body.number("interest_value");
        if (interestValue < 0)
            throw ServiceError(400, "L’intérêt ne peut pas être négatif.");
        // Rounded to the nearest franc, halves upwards as the figure is not negative: 333 at 10
        // gives 33.3 and so 33, and 250 at 1 gives 2.5 and so 3. The bound is tested before the
        // cast, which is undefined for a real too large for the integer.
        const double amount = std::round(static_cast<double>(principal) * interestValue / 100.0);
        if (amount > static_cast<double>(maxAmount))
            throw ServiceError(400, "Montant trop élevé.");
        interest = static_cast<std::int64_t>(amount);
    }
    // Trimmed before the checks, so what is stored is exactly the text that was checked.
    const std::string contract = trim(body.text("contract_date"));
    const std::string due = trim(body.text("due_date"));
    if (!calendar::isValidDate(contract))
        throw ServiceError(400, "Date du contrat invalide : AAAA-MM-JJ attendu.");
    if (!calendar::isValidDate(due))
        throw ServiceError(400, "Échéance invalide : AAAA-MM-JJ attendu.");
    // Comparing the texts follows the calendar because year, month and day have fixed places. A
    // loan due on the day of the contract is accepted.
    if (due < contract)
        throw ServiceError(400, "L’échéance ne peut pas précéder la date du contrat.");
    const auto notes = body.optionalText("notes");

    Transaction transaction(db);
    requireClient(clientId);
    // The id is chosen here rather than by the database because the code contains it, and both go
    // in with one insert. The transaction covers the read and the insert; an empty table starts at
    // 1.
    Statement next = db.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM direct_loans");
    next.step();
    const std::int64_t id = next.integer(0);
    char code[32];
    // Five digits is a minimum width: id 7 gives PD-00007 and id 123456 gives PD-123456. The
    // buffer has room for the longest 64-bit number with its prefix.
    std::snprintf(code, sizeof code, "PD-%05lld", static_cast<long long>(id));
    db.prepare("INSERT INTO direct_loans (id, code, client_id, principal, opening_fee, interest_mode, interest_value, "
               "interest_amount, contract_date, due_date, notes, status, created_at, created_by) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'EN_COURS', ?12, ?13)")
        .bind(1, id)
        .bind(2, code)
        .bind(3, clientId)
        .bind(4, principal)
        .bind(5, fee)
        .bind(6, mode)
        .bind(7, interestValue)
        .bind(8, interest)
        .bind(9, contract)
        .bind(10, due)
        .bind(11, notes)
        .bind(12, calendar::nowLocalDateTime())
        .bind(13, adminName(session.userId))
        .run();
    transaction.commit();
    // The loan is then read back through loan(), so the answer has the same shape as in the lists.
    response.status = 201;
    return Json{{"loan", loan(id)}};
}

TontineService::Json TontineService::repayDirectLoan(const httplib::Request& request, httplib::Response& response,
                                                     const Session& session, const std::string& payload)
{
    // The id and the amount are checked first; what depends on the loan itself is checked inside
    // the transaction, with the insert.
    const std::int64_t id = pathId(request, "Prêt introuvable.");
    const JsonBody body(payload);
    const std::int64_t amount = wholeAmount(body, "amount", true, "Le montant doit être supérieur à zéro.");

    Transaction transaction(db);
    Statement find = db.prepare(loanSelect + "WHERE l.id = ?1");
    find.bind(1, id);
    if (!find.step())
        throw ServiceError(404, "Prêt introuvable.");
    // Principal plus interest minus what has been paid: 100000 + 5000 - 60000 leaves 45000. The
    // opening fee, column 4, is left out.
    const std::int64_t remaining = find.integer(3) + find.integer(7) - find.integer(12);
    // Either sign is enough: the recorded status, or nothing left to pay.
    if (find.text(11) == "REMBOURSE" || remaining <= 0)
        throw ServiceError(409, "Ce prêt est déjà remboursé.");
    // With this, a repayment made here cannot bring what remains below zero. The message gives the
    // figure so that the manager can correct the amount.
    if (amount > remaining)
        throw ServiceError(400, "Le montant dépasse le reste à rembourser (" + std::to_string(remaining) + " FCFA).");
    // Numbered as loans are, because the reference contains the id: 12 gives RB-000012.
    Statement next = db.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM repayments");
    next.step();
    const std::int64_t repaymentId = next.integer(0);
    char reference[32];
    std::snprintf(reference, sizeof reference, "RB-%06lld", static_cast<long long>(repaymentId));
    db.prepare("INSERT INTO repayments (id, loan_id, amount, date, reference, recorded_by) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, repaymentId)
        .bind(2, id)
        .bind(3, amount)
        .bind(4, calendar::todayLocal())
        .bind(5, reference)
        .bind(6, adminName(session.userId))
        .run();
    // The amount cannot exceed what remains, so equality is the one case that settles the loan.
    // The status changes in the same transaction as the repayment.
    if (amount == remaining)
        db.prepare("UPDATE direct_loans SET status = 'REMBOURSE' WHERE id = ?1").bind(1, id).run();
    transaction.commit();
    // Read back after the commit, so the loan returned already includes this repayment and its new
    // status.
    response.status = 201;
    return Json{{"loan", loan(id)}};
}

// --- Shared pieces --------------------------------------------------------------------------

TontineService::Json TontineService::loan(std::int64_t id)
{
    // Used after a loan is created or repaid, once the change has been committed.
    Statement find = db.prepare(loanSelect + "WHERE l.id = ?1");
    find.bind(1, id);
    if (!find.step())
        throw ServiceError(404, "Prêt introuvable.");
    return loanFromRow(find);
}

// The row must come from loanSelect and stand on a loan. Each call runs one more query, for that
// loan's repayments.
TontineService::Json TontineService::loanFromRow(const Statement& row)
{
    const std::int64_t id = row.integer(0);
    const std::int64_t principal = row.integer(3);
    const std::int64_t interest = row.integer(7);
    const std::int64_t paid = row.integer(12);
    // Oldest first; the id keeps repayments of the same day in the order they were recorded.
    Statement repaymentRows =
        db.prepare("SELECT id, amount, date, reference FROM repayments WHERE loan_id = ?1 ORDER BY date, id");
    repaymentRows.bind(1, id);
    Json repayments = Json::array();
    while (repaymentRows.step()) {
        repayments.push_back(Json{{"id", repaymentRows.integer(0)},
                                  {"amount", money(repaymentRows.integer(1))},
                                  {"date", repaymentRows.text(2)},
                                  {"reference", repaymentRows.text(3)}});
    }
    // What remains is worked out from the repayments on each read and is not stored, so it follows
    // the rows. The interest value goes out as entered, since it can be a percentage rather than
    // francs.
    return Json{{"id", id},
                {"code", row.text(1)},
                {"client_id", row.integer(2)},
                {"principal", money(principal)},
                {"opening_fee", money(row.integer(4))},
                {"interest_mode", row.text(5)},
                {"interest_value", row.real(6)},
                {"interest_amount", money(interest)},
                {"contract_date", row.text(8)},
                {"due_date", row.text(9)},
                {"remaining", money(principal + interest - paid)},
                {"paid", money(paid)},
                {"status", row.text(11)},
                {"notes", nullable(row.optionalText(10))},
                {"repayments", std::move(repayments)}};
}

// The name is written as text into operations, loans and repayments, so those rows keep it even if
// the account is renamed. The fallback serves when the session's account no longer has a row.
std::string TontineService::adminName(std::int64_t id)
{
    Statement find = db.prepare("SELECT username FROM admins WHERE id = ?1");
    find.bind(1, id);
    return find.step() ? find.text(0) : std::string("Responsable");
}

// Returns nothing when the client exists and throws otherwise, so the callers can go straight on.
// Inside a transaction, the exception leaves before commit.
void TontineService::requireClient(std::int64_t id)
{
    Statement find = db.prepare("SELECT 1 FROM clients WHERE id = ?1");
    find.bind(1, id);
    if (!find.step())
        throw ServiceError(404, "Client introuvable.");
}
