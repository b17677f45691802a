#pragma once

#include <QNetworkReply>

#include <coroutine>

// `co_await ReplyFinished(reply)` resumes once the reply has finished, at once when it already has.
// Written here rather than taken from the coroutine library's network part, so the program uses that
// library's header-only part alone (tasks and signals) and builds wherever Qt does.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply* reply) : reply(reply) {}

    bool await_ready() const noexcept { return reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // Single-shot: the waiter resumes once, even if the reply reported its end twice.
        QObject::connect(
            reply, &QNetworkReply::finished, reply, [waiter] { waiter.resume(); }, Qt::SingleShotConnection);
    }

    void await_resume() const noexcept {}

private:
    QNetworkReply* reply;
};
