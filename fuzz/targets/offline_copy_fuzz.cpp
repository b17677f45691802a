/*
 * Plants the raw input in the session's store, then starts the manager's reads against a
 * connection that is refused before anything is sent. The entries must be in place before the
 * first read starts. All five reads are started before the network is settled, and their results
 * are dropped.
 */
#include "fuzz_session.h"
#include "tontine_api/failures.h"

#include <nlohmann/json.hpp>

namespace {

// Owning the task in this coroutine's frame keeps the read alive while it is suspended; either
// failure type is an accepted outcome.
QCoro::Task<> readOffline(QCoro::Task<Json> read)
{
    try {
        co_await std::move(read);
    } catch (const TontineApiException&) {
    } catch (const Failure&) {
    }
}

}

// The offline copy's stored text, read back by each of the manager's five reads while the server
// cannot be reached.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeAnswer unreachable;
    unreachable.error = QNetworkReply::ConnectionRefusedError;
    unreachable.requestSent = false;
    unreachable.headArrived = false;
    FuzzSession session(unreachable);
    // The length is explicit, so zero bytes in the input are kept; an empty input still creates
    // all five entries.
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"dashboard", "operations", "groups", "clients", "cards"})
        session.store.entries[QStringLiteral("savo_vodariz_responsable_") + QString::fromLatin1(name)] = stored;
    TontineApi& api = *session.api;
    readOffline(api.adminDashboard());
    readOffline(api.adminOperations());
    readOffline(api.adminGroups());
    readOffline(api.adminClients());
    readOffline(api.adminCards());
    fuzz_session::settle(session.network);
    return 0;
}
