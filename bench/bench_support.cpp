/*
 * Gives the benchmarks a store and a network in memory, memory figures from the kernel, reshaped
 * JSON lists and a timer for painted frames. A request becomes a MemoryReply, which either
 * completes from the event loop or leaves its arriveTo function in the network's held list, where
 * releaseAllButLast feeds it in pieces and release completes it. FrameWatch stands apart: it
 * filters the application's events and takes over its window's update requests while a wait is
 * under way.
 */
#include "bench_support.h"

#include <QApplication>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

std::optional<QByteArray> MemoryStore::read(const QString& key)
{
    const auto found = entries.find(key);
    return found == entries.end() ? std::nullopt : std::optional<QByteArray>(found->second);
}

QCoro::Task<> MemoryStore::write(QString key, QByteArrayView utf8)
{
    entries[key] = utf8.toByteArray();
    co_return;
}

namespace {

// An answer read from memory, arriving at once or in pieces.
class MemoryReply : public QNetworkReply {
public:
    MemoryReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation, QByteArray body,
                MemoryNetwork& network)
        : body(std::move(body)), network(network)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setRawHeader("content-type", "application/json");
        // Reads the member through this->, since the parameter of the same name has been moved
        // from.
        setHeader(QNetworkRequest::ContentLengthHeader, this->body.size());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The function may sit in the held list after the reply is deleted; the guarded pointer
        // then turns it into a no-op.
        QPointer<MemoryReply> self(this);
        const auto arriveTo = [self](qint64 bytes) {
            if (self)
                self->arriveTo(bytes);
        };
        // Even an immediate answer waits for the event loop: signals sent from the constructor
        // would come before the caller could connect to them.
        if (network.holding)
            network.held.push_back({arriveTo, this->body.size()});
        else
            QTimer::singleShot(0, this, [arriveTo, size = this->body.size()] { arriveTo(size); });
    }
    // The head comes with the first bytes, as the toolkit's reply tells it.
    void arriveTo(qint64 bytes)
    {
        if (!headArrived) {
            headArrived = true;
            Q_EMIT requestSent();
            Q_EMIT metaDataChanged();
        }
        // Arrived bytes never go back or pass the end: with 900 of 1000 arrived, asking for 500
        // leaves 900 and asking for 5000 gives 1000.
        arrived = std::clamp(bytes, arrived, body.size());
        Q_EMIT readyRead();
        if (arrived < body.size())
            return;
        setFinished(true);
        // Noted before finished() goes out, so that the work its receivers do is not in the time.
        network.answeredAt.push_back(network.clock.nsecsElapsed());
        network.answered.push_back(body);
        Q_EMIT finished();
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    // The device is opened unbuffered, so QIODevice holds no bytes of its own to add here.
    qint64 bytesAvailable() const override { return arrived - offset; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 count = std::min(size, arrived - offset);
        std::copy_n(body.constData() + offset, count, data);
        offset += count;
        return count;
    }

private:
    QByteArray body;
    MemoryNetwork& network;
    bool headArrived = false;
    qint64 arrived = 0;
    qint64 offset = 0;
};

}

QNetworkReply* MemoryNetwork::createRequest(Operation operation, const QNetworkRequest& request, QIODevice*)
{
    if (!clock.isValid())
        clock.start();
    return new MemoryReply(request, operation, answer(request.url().path()), *this);
}

void MemoryNetwork::release()
{
    // The list is emptied before any answer completes, so none is released twice and requests made
    // in response start a new list.
    for (const Held& answer : std::exchange(held, {}))
        QTimer::singleShot(0, this, [answer] { answer.arriveTo(answer.size); });
}

// `piece` must be above zero, or upTo would never advance. With 1000 bytes and a piece of 300, the
// answer stops at 700, reached by way of 300 and 600; an answer no longer than one piece gets
// nothing yet.
void MemoryNetwork::releaseAllButLast(qint64 piece)
{
    // At each turn, every answer not yet up to its last piece gets one piece more.
    for (qint64 upTo = piece;; upTo += piece) {
        bool more = false;
        for (const Held& answer : held) {
            const qint64 last = answer.size - piece;
            if (upTo - piece < last) {
                answer.arriveTo(std::min(upTo, last));
                more = true;
            }
        }
        if (!more)
            return;
        QCoreApplication::processEvents();
    }
}

void runToEnd(QCoro::Task<>&& task)
{
    // The template keeps its result in a std::optional, which cannot hold void, so the task is
    // wrapped in one that yields a bool. Its exceptions still pass through.
    runToEnd([](QCoro::Task<> running) -> QCoro::Task<bool> {
        co_await std::move(running);
        co_return true;
    }(std::move(task)));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count takes the upper of the two middle values, not their mean: 1, 2, 3, 4 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

namespace {

long statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The rest of a matching line is a number and its unit, so the first word after trimming is
    // the figure.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    return -1;
}

}

long residentKiB()
{
    return statusKiB("VmRSS:");
}

long peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

void settle()
{
    // Handling an event or deleting an object can queue more, hence several rounds. Deferred
    // deletions are asked for by type, as the plain call can leave them queued.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

JsonBody editable(const Json& value)
{
    return JsonBody::parse(value.dump());
}

Json readable(const JsonBody& value)
{
    return Json::parse(value.dump());
}

Json firstOf(const Json& list, size_t count)
{
    // Built as text and parsed again, without changing the list. A count beyond its length gives
    // the whole list, 0 an empty one.
    std::string text = "[";
    size_t taken = 0;
    for (const Json element : list) {
        if (taken == count)
            break;
        if (taken++ > 0)
            text += ',';
        text += element.dump();
    }
    return Json::parse(text + ']');
}

JsonBody grownTo(const JsonBody& list, size_t count)
{
    JsonBody result = JsonBody::array();
    for (size_t i = 0; !list.empty() && i < count; ++i) {
        // Three elements grown to five are taken as 0, 1, 2, 0, 1, with ids 900000 to 900004. An
        // empty list stays empty.
        JsonBody element = list[i % list.size()];
        if (element.is_object() && element.contains("id"))
            element["id"] = 900000 + i;
        result.push_back(std::move(element));
    }
    return result;
}

QString argument(const QStringList& arguments, const QString& name, const QString& fallback)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

void printValue(const char* name, double value)
{
    std::printf("%s=%.2f\n", name, value);
    std::fflush(stdout);
}

FrameWatch::FrameWatch(QWidget* window, Target target) : window(window), target(std::move(target))
{
    qApp->installEventFilter(this);
}

FrameWatch::~FrameWatch()
{
    qApp->removeEventFilter(this);
}

double FrameWatch::waitForFrame(const QElapsedTimer& started, int patienceMs)
{
    // The caller's timer is borrowed for this wait only; once the pointer is null again,
    // eventFilter leaves update requests alone.
    clock = &started;
    paintedAt = -1;
    QElapsedTimer patience;
    patience.start();
    while (paintedAt < 0 && patience.elapsed() < patienceMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock = nullptr;
    return paintedAt;
}

bool FrameWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watching && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == watching || watching->isAncestorOf(widget))
            painted = true;
    }
    if (watched != window || event->type() != QEvent::UpdateRequest || inside || !clock)
        return false;
    watching = target();
    // The request is sent again from here, and `inside` lets that second pass through to the
    // window instead of recursing. Paint events sent meanwhile come through this same filter and
    // set `painted`, so the time is read after the whole frame.
    inside = true;
    painted = false;
    QApplication::sendEvent(window, event);
    inside = false;
    if (painted && watching && paintedAt < 0)
        paintedAt = clock->nsecsElapsed() / 1e6;
    watching = nullptr;
    // The window has already handled the request above; letting it through would paint the frame
    // twice.
    return true;
}
