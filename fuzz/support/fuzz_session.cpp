/*
 * Runs one fuzz input's session and drives the event loop by hand, since no loop runs around it.
 * The session hands its fake network to the request core and keeps a plain pointer to it for
 * settling.
 */
#include "fuzz_session.h"

#include "fake_reply.h"
#include "tontine_api/failures.h"
#include "tontine_api/json_read.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// The longest time one input took, printed when the run ends.
struct SlowestInput {
    qint64 milliseconds = 0;
    // Runs when the process's statics are destroyed, hence the single line per run.
    ~SlowestInput() { std::fprintf(stderr, "stat::slowest_input_ms: %lld\n", static_cast<long long>(milliseconds)); }
};
SlowestInput slowest;

}

FuzzSession::FuzzSession(FakeAnswer answer)
{
    timer.start();
    auto fake = std::make_unique<FakeNetwork>();
    fake->answer = std::move(answer);
    network = fake.get();
    api = std::make_unique<TontineApi>(QStringLiteral("https://tontine.example.com"), std::move(fake),
                                       [this]() -> KeyValueStore& { return store; });
}

FuzzSession::~FuzzSession()
{
    // The core goes while the store it refers to still exists. Settling then takes no network, as
    // that pointer may no longer be valid, and its time counts towards the input's.
    api.reset();
    fuzz_session::settle();
    slowest.milliseconds = std::max(slowest.milliseconds, timer.elapsed());
}

namespace fuzz_session {

void settle(const FakeNetwork* network)
{
    // Each round delivers the answers due, runs what they resume, and frees what was let go.
    for (int quiet = 0; quiet < 3;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool waiting = false;
        if (network)
            for (const FakeReply* reply : network->findChildren<FakeReply*>())
                waiting = waiting || !reply->isFinished();
        quiet = waiting ? 0 : quiet + 1;
    }
}

Json parsedOrNull(std::string_view text)
{
    try {
        return json_read::parse(text);
    } catch (const Failure&) {
        return Json();
    }
}

Json firstOf(const Json& answer, const char* key)
{
    const Json list = answer[key];
    if (list.is_array() && !list.empty())
        return *list.begin();
    return Json::parse("{}");
}

}
