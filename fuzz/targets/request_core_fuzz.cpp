/*
 * Runs a table of API calls one after another in a single session, all given the same fuzzed
 * answer, then inspects the cookies that were sent. Because the session is shared, what one call
 * leaves behind, such as a cookie, is the starting point of the next. Refused answers are expected
 * and swallowed; the check that fails the run is the one on the cookie bytes.
 */
#include "fuzz_session.h"
#include "tontine_api/failures.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace {

// Every operation of the request core, each reading the answer its own way.
const std::vector<std::function<QCoro::Task<>(TontineApi&)>>& operations()
{
    using Api = TontineApi;
    // Built on the first call and reused for later inputs; the lambdas capture nothing, so no
    // state passes between inputs through them. The order counts: the two logins come first and
    // the logout third, so the reads after it start from whatever the logout left.
    static const std::vector<std::function<QCoro::Task<>(Api&)>> all = {
        [](Api& api) -> QCoro::Task<> { co_await api.loginWithCode(QStringLiteral("CL-0001")); },
        [](Api& api) -> QCoro::Task<> { co_await api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")); },
        [](Api& api) -> QCoro::Task<> { co_await api.logout(); },
        [](Api& api) -> QCoro::Task<> { co_await api.webSessionUri(); },
        [](Api& api) -> QCoro::Task<> { co_await api.dashboard(); },
        [](Api& api) -> QCoro::Task<> { co_await api.groups(); },
        [](Api& api) -> QCoro::Task<> { co_await api.operations(3, QDate(2024, 3, 9), QDate(2024, 12, 31)); },
        [](Api& api) -> QCoro::Task<> { co_await api.directLoans(); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminDashboard(); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminOperations(); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminGroups(); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminClients(); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminCards(); },
        [](Api& api) -> QCoro::Task<> { co_await api.decideOperation(12, true); },
        [](Api& api) -> QCoro::Task<> { co_await api.createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0); },
        [](Api& api) -> QCoro::Task<> { co_await api.adminDirectLoans(7, QStringLiteral("EN_COURS")); },
        [](Api& api) -> QCoro::Task<> {
            co_await api.createDirectLoan(7, QStringLiteral("2026-01-05"), QStringLiteral("2026-02-04"),
                                          QStringLiteral("FIXE"), 10, 5000, 50000);
        },
        [](Api& api) -> QCoro::Task<> { co_await api.repayDirectLoan(41, 2500); },
    };
    return all;
}

// The operation is taken by value so that the callable lives in the coroutine frame across
// suspensions. The API is only referenced and must outlive the call, which the caller ensures by
// settling before its session ends.
QCoro::Task<> runCatching(std::function<QCoro::Task<>(TontineApi&)> operation, TontineApi& api)
{
    try {
        co_await operation(api);
    } catch (const TontineApiException&) {
    } catch (const Failure&) {
    }
}

}

// One answer (status, cookies, body, or a failure of the exchange) given to every operation in
// turn. Whatever cookie it leaves held goes out as one well-formed header line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSession session(FakeAnswer::fromHttpText(inputText(data, size)));
    for (const auto& operation : operations()) {
        runCatching(operation, *session.api);
        // Finishes this operation before the next one starts, so the calls never overlap and their
        // effects on the session keep the table's order.
        fuzz_session::settle(session.network);
    }
    // A value such as "a=1\r\nb" would split the header into two lines, so a carriage return, a
    // line feed or a zero byte traps.
    for (const QByteArray& cookie : session.network->sentCookies)
        if (cookie.contains('\r') || cookie.contains('\n') || cookie.contains('\0'))
            __builtin_trap();
    return 0;
}
