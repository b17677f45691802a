#pragma once

#include "tontine_api/json.h"
#include "tontine_api/json_body.h"
#include "tontine_api/key_value_store.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// What the benchmarks share: a store and a network in memory, a way to run a task to its end, the
// figures' arithmetic and the "name=value" lines they print.

// The cache needs a store; a benchmark that does not measure the store keeps it in memory.
class MemoryStore : public KeyValueStore {
public:
    std::optional<QByteArray> read(const QString& key) override;
    QCoro::Task<> write(QString key, QByteArrayView utf8) override;
    std::map<QString, QByteArray> entries;
};

// Answers every request at once from memory: the body the answer function gives for the request's
// path (query left out), with status 200. Records when each answer was complete.
class MemoryNetwork : public QNetworkAccessManager {
public:
    using Answer = std::function<QByteArray(const QString& path)>;
    explicit MemoryNetwork(Answer answer) : answer(std::move(answer)) {}
    // Nanoseconds on `clock` when each answer was complete, and its body.
    std::vector<qint64> answeredAt;
    std::vector<QByteArray> answered;
    QElapsedTimer clock;
    // While set, the answers wait for release(), as the service's answers come while their screen
    // waits for them.
    bool holding = false;
    // Every answer held so far is complete once the event loop runs, in the order asked.
    void release();
    // Every answer held so far arrives now but for its last `piece` bytes: `piece` bytes at a time,
    // the answers in turn, the event loop run between, as the toolkit's network thread hands over
    // transfers under way. The rest stays held.
    void releaseAllButLast(qint64 piece);
    // An answer held: `arriveTo(n)` makes its first n bytes arrived, the whole answer complete.
    struct Held {
        std::function<void(qint64 bytes)> arriveTo;
        qint64 size = 0;
    };
    std::vector<Held> held;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    Answer answer;
};

// Runs a task to its end in a nested event loop.
template <typename T> T runToEnd(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    auto runner = [&](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        loop.quit();
    };
    runner(std::move(task));
    if (!result && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

void runToEnd(QCoro::Task<>&& task);

double median(std::vector<double> values);
long residentKiB();
// The most this process has held resident so far, in KiB (the kernel's high-water mark), or -1.
long peakResidentKiB();
// Delivers what is queued, deferred deletions included.
void settle();
// Answers the benchmarks make of their own: the program's read-only values as values they can change,
// and back.
JsonBody editable(const Json& value);
Json readable(const JsonBody& value);
// The first `count` elements of a list.
Json firstOf(const Json& list, size_t count);
// A list of `count` elements made of copies of the given ones in turn, each copy's "id" made unique.
JsonBody grownTo(const JsonBody& list, size_t count);
void printValue(const char* name, double value);
// The value after `name` on the command line, or `fallback`.
QString argument(const QStringList& arguments, const QString& name, const QString& fallback = {});

class QWidget;

// Times the first frame of `window` in which the widget that `target` gives (or one inside it) was
// painted: the window's update requests are handled here, so the time is taken once that whole
// frame is painted.
class FrameWatch : public QObject {
public:
    using Target = std::function<QWidget*()>;
    FrameWatch(QWidget* window, Target target);
    ~FrameWatch() override;
    // Processes events until such a frame was painted: its time in ms on `clock`, or -1 after the
    // patience.
    double waitForFrame(const QElapsedTimer& clock, int patienceMs = 20000);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    Target target;
    QWidget* watching = nullptr;
    bool inside = false;
    bool painted = false;
    double paintedAt = -1;
    const QElapsedTimer* clock = nullptr;
};
