/*
 * Starts a task without waiting for it, inside a coroutine that catches whatever it throws and
 * writes it to standard error.
 */
#include "detached.h"

#include <cstdio>
#include <exception>

namespace {

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        reportUncaught(error);
    } catch (...) {
        std::fprintf(stderr, "Uncaught error of an unknown kind\n");
    }
}

}

void reportUncaught(const std::exception& error)
{
    std::fprintf(stderr, "Uncaught error: %s\n", error.what());
}

void runDetached(QCoro::Task<> task)
{
    // The returned task can be dropped: a QCoro coroutine starts at once and outlives its Task
    // object.
    guarded(std::move(task));
}
