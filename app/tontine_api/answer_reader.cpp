#include "answer_reader.h"

#include "failures.h"
#include "json_read.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <mutex>
#include <optional>

// One read on a worker. The worker sets `value` or `failure`, queues the resumption and marks the
// job done, all under `lock`; from then on only the reader's thread touches it.
struct AnswerReader::Job {
    QByteArray text;
    std::coroutine_handle<> waiter;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<Json> value;
    std::exception_ptr failure;
    bool resumed = false;
    bool cut = false;
};

class AnswerReader::Away {
public:
    Away(AnswerReader& reader, QByteArray text) : reader(reader), job(std::make_shared<Job>())
    {
        job->text = std::move(text);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        job->waiter = waiter;
        reader.underWay.push_back(job);
        QThreadPool::globalInstance()->start(
            [job = job, parse = reader.parse, resumer = &reader.resumer, &reader = reader] {
                std::optional<Json> value;
                std::exception_ptr failure;
                try {
                    value = parse(job->text);
                } catch (...) {
                    failure = std::current_exception();
                }
                const std::lock_guard<std::mutex> held(job->lock);
                job->value = std::move(value);
                job->failure = failure;
                // Queued while the reader is sure to exist: it waits for `done` before it goes, and its
                // resumer takes the queued call with it.
                QMetaObject::invokeMethod(
                    resumer, [job, &reader] { reader.resume(job); }, Qt::QueuedConnection);
                job->done = true;
                job->finished.notify_all();
            });
    }

    Json await_resume()
    {
        if (job->cut)
            throw ConnectionFailure("the answer was being read when the client closed");
        if (job->failure)
            std::rethrow_exception(job->failure);
        return std::move(*job->value);
    }

private:
    AnswerReader& reader;
    std::shared_ptr<Job> job;
};

AnswerReader::AnswerReader(Parse parse, qsizetype awayFrom) : parse(std::move(parse)), awayFrom(awayFrom) {}

AnswerReader::~AnswerReader()
{
    endAll();
}

Json AnswerReader::parseText(const QByteArray& text)
{
    return json_read::parse(std::string_view(text.constData(), size_t(text.size())), size_t(text.capacity()));
}

QCoro::Task<Json> AnswerReader::read(QByteArray text)
{
    if (text.size() < awayFrom)
        co_return parse(text);
    co_return co_await Away(*this, std::move(text));
}

void AnswerReader::resume(const std::shared_ptr<Job>& job)
{
    if (job->resumed)
        return;
    job->resumed = true;
    underWay.erase(std::remove(underWay.begin(), underWay.end(), job), underWay.end());
    job->waiter.resume();
}

void AnswerReader::endAll()
{
    // A resumed reader may start another read: this goes on until none is left.
    while (!underWay.empty()) {
        const std::shared_ptr<Job> job = underWay.front();
        {
            std::unique_lock<std::mutex> held(job->lock);
            job->finished.wait(held, [&job] { return job->done; });
        }
        job->cut = true;
        resume(job);
    }
}
