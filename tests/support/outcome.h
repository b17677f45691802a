#pragma once

#include "tontine_api/failures.h"

#include <QEventLoop>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop and returns its result or rethrows its failure.
// (QCoro::waitFor never returns when the task fails.)
template <typename T> T finish(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto runner = [&](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    runner(std::move(task));
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The name of a failure: "api:<message>", "connection", "protocol", "format", "type", "store" or
// "other".
inline QString failureName(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TontineApiException& refused) {
        return QStringLiteral("api:") + refused.message;
    } catch (const ConnectionFailure&) {
        return QStringLiteral("connection");
    } catch (const HttpProtocolFailure&) {
        return QStringLiteral("protocol");
    } catch (const FormatFailure&) {
        return QStringLiteral("format");
    } catch (const TypeFailure&) {
        return QStringLiteral("type");
    } catch (const StoreFailure&) {
        return QStringLiteral("store");
    } catch (...) {
        return QStringLiteral("other");
    }
}

// Runs a task to its end and names how it ended: "ok" or the failure's name.
template <typename T> QString outcomeOf(QCoro::Task<T>&& task)
{
    try {
        finish(std::move(task));
        return QStringLiteral("ok");
    } catch (...) {
        return failureName(std::current_exception());
    }
}

// Runs a task without waiting for it and writes how it ended into `outcome` (empty while it runs)
// and whether its request had gone out. Declare both before the TontineApi: destroying it ends the
// task, which then still writes them.
template <typename T> QCoro::Task<> recordOutcome(QCoro::Task<T> task, QString& outcome, bool& afterSending)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (const Failure& known) {
        afterSending = known.afterSending;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    outcome = failure ? failureName(failure) : QStringLiteral("ok");
}
