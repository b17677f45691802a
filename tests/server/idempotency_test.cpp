// Writes that carry an idempotency key: carried out once, whatever the number of sendings.
#include "idempotency_keys.h"
#include "service_suite.h"

#include <filesystem>

namespace {

using nlohmann::json;
using Kind = IdempotencyKeys::Claim::Kind;

const std::string createPath = "/api/tontine/admin/operations";
const char* const header = "Idempotency-Key";

} // namespace

// The rule of one key: claimed once, then replayed for the same request only, busy while the first
// is carried out, free again when that was not carried out.
TEST(IdempotencyKeys, ClaimsReplaysAndRefuses)
{
    IdempotencyKeys keys(3);
    EXPECT_EQ(keys.claim("k1", "depot 500").kind, Kind::New);
    EXPECT_EQ(keys.claim("k1", "depot 500").kind, Kind::InProgress);
    EXPECT_EQ(keys.claim("k1", "depot 600").kind, Kind::Mismatch);
    keys.finish("k1", {201, R"({"ok":true})", {}});
    const IdempotencyKeys::Claim replay = keys.claim("k1", "depot 500");
    EXPECT_EQ(replay.kind, Kind::Replay);
    EXPECT_EQ(replay.answer.status, 201);
    EXPECT_EQ(replay.answer.body, R"({"ok":true})");
    EXPECT_EQ(keys.claim("k1", "depot 600").kind, Kind::Mismatch);

    EXPECT_EQ(keys.claim("k2", "retrait").kind, Kind::New);
    keys.release("k2");
    EXPECT_EQ(keys.claim("k2", "retrait").kind, Kind::New);
    keys.finish("k2", {400, "{}", {}});
    // Past the capacity, the oldest key goes first.
    EXPECT_EQ(keys.claim("k3", "a").kind, Kind::New);
    keys.finish("k3", {201, "{}", {}});
    EXPECT_EQ(keys.claim("k4", "b").kind, Kind::New);
    EXPECT_EQ(keys.claim("k1", "depot 500").kind, Kind::New);
}

class IdempotencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTemporaryDirectory();
        service = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--port", "0", "--print-port", "--db", directory + "/tontine.db", "--idempotency-header", header});
        admin = std::make_unique<ServiceClient>(service->port());
        admin->signInAdmin();
        const json cards = admin->get("/api/tontine/admin/cards").json["cards"];
        ASSERT_FALSE(cards.empty());
        card = cards.at(0);
    }
    void TearDown() override
    {
        service.reset();
        std::filesystem::remove_all(directory);
    }

    json deposit(double amount) const
    {
        return {{"type", "DEPOT"},
                {"client_id", card["client_id"]},
                {"card_id", card["id"]},
                {"amount", amount},
                {"interest", 0.0}};
    }
    size_t operationCount() { return admin->get("/api/tontine/admin/operations").json["operations"].size(); }

    std::string directory;
    std::unique_ptr<ServerProcess> service;
    std::unique_ptr<ServiceClient> admin;
    json card;
};

// The same deposit sent again with its key is answered as the first time and recorded once; the key
// with another deposit is refused; a deposit without a key is recorded as always.
TEST_F(IdempotencyTest, AWriteSentAgainWithItsKeyIsRecordedOnce)
{
    const size_t before = operationCount();
    const Reply first = admin->post(createPath, deposit(5000), {{header, "6f1c2a3e-0000-4000-8000-000000000001"}});
    ASSERT_EQ(first.status, 201) << first.body;
    const Reply again = admin->post(createPath, deposit(5000), {{header, "6f1c2a3e-0000-4000-8000-000000000001"}});
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(operationCount(), before + 1);

    const Reply other = admin->post(createPath, deposit(6000), {{header, "6f1c2a3e-0000-4000-8000-000000000001"}});
    EXPECT_EQ(other.status, 422);
    EXPECT_FALSE(other.error().empty());
    EXPECT_EQ(operationCount(), before + 1);

    EXPECT_EQ(admin->post(createPath, deposit(5000)).status, 201);
    EXPECT_EQ(admin->post(createPath, deposit(5000), {{header, "6f1c2a3e-0000-4000-8000-000000000002"}}).status, 201);
    EXPECT_EQ(operationCount(), before + 3);

    // A refusal is the key's answer too: the same write sent again is refused again, not carried out.
    const Reply refused = admin->post(createPath, deposit(-1), {{header, "6f1c2a3e-0000-4000-8000-000000000003"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(admin->post(createPath, deposit(-1), {{header, "6f1c2a3e-0000-4000-8000-000000000003"}}).body,
              refused.body);
}

// A key sent by another manager's session, or before signing in, does not reach the first answer.
TEST_F(IdempotencyTest, AKeyBelongsToItsSignedInManager)
{
    ServiceClient stranger(service->port());
    const std::string key = "6f1c2a3e-0000-4000-8000-000000000010";
    EXPECT_EQ(stranger.post(createPath, deposit(700), {{header, key}}).status, 401);
    const Reply first = admin->post(createPath, deposit(700), {{header, key}});
    EXPECT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(stranger.post(createPath, deposit(700), {{header, key}}).status, 401);
}

// Without the option the header means nothing: each sending is carried out.
TEST(IdempotencyOff, TheHeaderIsIgnored)
{
    const std::string directory = makeTemporaryDirectory();
    {
        ServerProcess service({"--port", "0", "--print-port", "--db", directory + "/tontine.db"});
        ServiceClient admin(service.port());
        admin.signInAdmin();
        const json card = admin.get("/api/tontine/admin/cards").json["cards"].at(0);
        const json body{{"type", "DEPOT"},
                        {"client_id", card["client_id"]},
                        {"card_id", card["id"]},
                        {"amount", 100.0},
                        {"interest", 0.0}};
        const size_t before = admin.get("/api/tontine/admin/operations").json["operations"].size();
        EXPECT_EQ(admin.post(createPath, body, {{header, "same"}}).status, 201);
        EXPECT_EQ(admin.post(createPath, body, {{header, "same"}}).status, 201);
        EXPECT_EQ(admin.get("/api/tontine/admin/operations").json["operations"].size(), before + 2);
    }
    std::filesystem::remove_all(directory);
}
