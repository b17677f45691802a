// Answers go gzipped to a client that accepts gzip, and as they always were to any other: the bytes
// on the wire are read here as they came, without the HTTP library's own decoding.
#include "service_suite.h"

#include <zlib.h>

#include <filesystem>
#include <optional>

namespace {

using nlohmann::json;

const std::string jsonType = "application/json; charset=utf-8";

// `compressed` as one whole gzip stream, decoded; nothing when it is not one or goes on past its end.
std::optional<std::string> gunzip(const std::string& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string plain;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - stream.avail_out);
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return plain;
}

// One answer as it came over the connection.
struct Raw {
    int status = 0;
    std::string contentType;
    std::string contentEncoding;
    std::string contentLength;
    std::string body;
};

// Sends one request with `acceptEncoding` (none when empty) and keeps the answer's body undecoded.
Raw exchange(int port, const std::string& method, const std::string& path, httplib::Headers headers,
             const std::string& acceptEncoding, const std::string& body = {})
{
    httplib::Client http("127.0.0.1", port);
    http.set_decompress(false);
    if (!acceptEncoding.empty())
        headers.emplace("Accept-Encoding", acceptEncoding);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    if (!body.empty()) {
        request.body = body;
        request.set_header("Content-Type", jsonType);
    }
    const httplib::Result result = http.send(request);
    if (!result)
        throw std::runtime_error("no answer from the service: " + httplib::to_string(result.error()));
    return {result->status, result->get_header_value("Content-Type"), result->get_header_value("Content-Encoding"),
            result->get_header_value("Content-Length"), result->body};
}

// The Accept-Encoding headers a client may send, and whether each lets the answer go gzipped. The
// service offers gzip alone, whatever else the client would take.
const struct {
    const char* acceptEncoding;
    bool gzip;
} encodings[] = {
    {"gzip", true},
    {"zstd, br, gzip, deflate", true}, // the program's own client
    {"deflate, GZIP;q=0.5", true},
    {"*", true},
    {"identity", false},
    {"br", false},
    {"deflate", false},
    {"gzip;q=0, identity", false},
    {"br, gzip ; Q=0.000", false},
    {"gzip;q=0, *", false},
};

// The same request sent plain and with each Accept-Encoding: the same answer each time, gzipped
// only when the client accepts gzip from a service that `compresses`.
void expectSameAnswers(bool compresses, int port, const std::string& method, const std::string& path,
                       const httplib::Headers& headers, const std::string& body = {})
{
    const Raw plain = exchange(port, method, path, headers, "", body);
    EXPECT_EQ(plain.contentType, jsonType);
    EXPECT_EQ(plain.contentEncoding, "");
    EXPECT_EQ(plain.contentLength, std::to_string(plain.body.size()));
    EXPECT_FALSE(json::parse(plain.body, nullptr, false).is_discarded()) << plain.body;

    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.acceptEncoding);
        const Raw answer = exchange(port, method, path, headers, encoding.acceptEncoding, body);
        EXPECT_EQ(answer.status, plain.status);
        EXPECT_EQ(answer.contentType, jsonType);
        EXPECT_EQ(answer.contentLength, std::to_string(answer.body.size()));
        if (compresses && encoding.gzip) {
            EXPECT_EQ(answer.contentEncoding, "gzip");
            EXPECT_EQ(gunzip(answer.body), plain.body);
        } else {
            EXPECT_EQ(answer.contentEncoding, "");
            EXPECT_EQ(answer.body, plain.body);
        }
    }
}

} // namespace

// A service started with --gzip.
class CompressionTest : public ServiceSuite {
public:
    static void SetUpTestSuite()
    {
        startError.clear();
        try {
            directory = makeTemporaryDirectory();
            process = std::make_unique<ServerProcess>(
                std::vector<std::string>{"--port", "0", "--print-port", "--db", directory + "/tontine.db", "--gzip"});
        } catch (const std::exception& error) {
            startError = error.what();
        }
    }

protected:
    static int port() { return process->port(); }
    static httplib::Headers adminCookie() { return {{"Cookie", signedInAdmin().cookie}}; }
};

// Every kind of answer: a long list and a short one, a sign-in, and the errors of a handler, of the
// session check, of the host check and of a path no handler serves.
TEST_F(CompressionTest, AnswersAreGzippedOnlyForAClientThatAsks)
{
    const httplib::Headers admin = adminCookie();
    const httplib::Headers client = {{"Cookie", signedInClient("CL-0001").cookie}};
    const json signIn = {{"login", "admin"}, {"password", "demo1234"}};
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"manager's cards", "GET", "/api/tontine/admin/cards", admin, {}, 200},
        {"client's groups", "GET", "/api/tontine/groups", client, {}, 200},
        {"manager's sign-in", "POST", "/api/tontine/admin/login", {}, signIn.dump(), 200},
        {"refused write", "POST", "/api/tontine/admin/operations", admin, R"({"type":"DEPOT"})", 400},
        {"no session", "GET", "/api/tontine/admin/cards", {}, {}, 401},
        {"foreign host", "GET", "/api/tontine/admin/cards", {{"Host", "ailleurs.example.com"}}, {}, 403},
        {"unknown path", "GET", "/api/tontine/nulle-part", admin, {}, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(port(), c.method, c.path, c.headers, "", c.body).status, c.status);
        expectSameAnswers(true, port(), c.method, c.path, c.headers, c.body);
    }
}

// The long list is what compression is for: it must come much smaller. A HEAD gives the length of
// the answer a GET would bring with the same encoding.
TEST_F(CompressionTest, TheCardListComesSmallerAndHeadAgreesWithGet)
{
    const httplib::Headers admin = adminCookie();
    const std::string path = "/api/tontine/admin/cards";
    const Raw plain = exchange(port(), "GET", path, admin, "");
    const Raw gzipped = exchange(port(), "GET", path, admin, "gzip");
    ASSERT_EQ(plain.status, 200);
    EXPECT_LT(gzipped.body.size() * 4, plain.body.size());

    for (const Raw* get : {&plain, &gzipped}) {
        SCOPED_TRACE(get->contentEncoding);
        const Raw head = exchange(port(), "HEAD", path, admin, get->contentEncoding);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.contentType, jsonType);
        EXPECT_EQ(head.contentEncoding, get->contentEncoding);
        EXPECT_EQ(head.contentLength, std::to_string(get->body.size()));
        EXPECT_EQ(head.body, "");
    }
}

// A write sent again with its idempotency key is answered from the saved answer: that one is
// compressed as the first was, and is the same answer.
TEST(CompressionReplayTest, AReplayedAnswerIsCompressedAsTheFirst)
{
    const std::string directory = makeTemporaryDirectory();
    {
        ServerProcess service({"--port", "0", "--print-port", "--db", directory + "/tontine.db", "--idempotency-header",
                               "Idempotency-Key", "--gzip"});
        ServiceClient admin(service.port());
        admin.signInAdmin();
        const json cards = admin.get("/api/tontine/admin/cards").json["cards"];
        ASSERT_FALSE(cards.empty());
        const std::string deposit = json{
            {"type", "DEPOT"},
            {"client_id", cards[0]["client_id"]},
            {"card_id", cards[0]["id"]},
            {"amount", 500},
            {"interest", 0}}.dump();
        const httplib::Headers headers = {{"Cookie", admin.cookie}, {"Idempotency-Key", "depot-compresse"}};
        const std::string path = "/api/tontine/admin/operations";

        const Raw first = exchange(service.port(), "POST", path, headers, "gzip", deposit);
        ASSERT_EQ(first.status, 201) << first.body;
        const Raw replayed = exchange(service.port(), "POST", path, headers, "gzip", deposit);
        const Raw plainReplay = exchange(service.port(), "POST", path, headers, "", deposit);
        for (const Raw* answer : {&first, &replayed}) {
            EXPECT_EQ(answer->status, 201);
            EXPECT_EQ(answer->contentType, jsonType);
            EXPECT_EQ(answer->contentEncoding, "gzip");
            EXPECT_EQ(gunzip(answer->body), plainReplay.body);
        }
        EXPECT_EQ(plainReplay.status, 201);
        EXPECT_EQ(plainReplay.contentType, jsonType);
        EXPECT_EQ(plainReplay.contentEncoding, "");
    }
    std::filesystem::remove_all(directory);
}

// Without --gzip the service answers plain whatever the client accepts, as behind a front server
// that compresses.
class PlainServiceTest : public ServiceSuite {};

TEST_F(PlainServiceTest, AnswersArePlainWhateverTheClientAccepts)
{
    const httplib::Headers admin = {{"Cookie", signedInAdmin().cookie}};
    expectSameAnswers(false, process->port(), "GET", "/api/tontine/admin/cards", admin);
    expectSameAnswers(false, process->port(), "GET", "/api/tontine/nulle-part", admin);
}
