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

// A finished answer read from memory.
class MemoryReply : public QNetworkReply {
public:
    MemoryReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation, QByteArray body,
                MemoryNetwork& network)
        : body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setRawHeader("content-type", "application/json");
        setHeader(QNetworkRequest::ContentLengthHeader, this->body.size());
        open(QIODevice::ReadOnly);
        QPointer<MemoryReply> self(this);
        const auto answer = [self, &network] {
            if (self)
                self->complete(network);
        };
        if (network.holding)
            network.held.push_back(answer);
        else
            QTimer::singleShot(0, this, answer);
    }
    void complete(MemoryNetwork& network)
    {
        Q_EMIT requestSent();
        Q_EMIT metaDataChanged();
        Q_EMIT readyRead();
        setFinished(true);
        network.answeredAt.push_back(network.clock.nsecsElapsed());
        network.answered.push_back(body);
        Q_EMIT finished();
    }
    void abort() override {}
    // The toolkit's HTTP reply holds a finished body in its buffer, and reading it all takes it in one
    // piece. Read as a sequential device of unknown size, this body would come in 16 KiB pieces, the
    // result grown at each one: for megabytes, milliseconds the program never spends. Of known size,
    // it is read in one piece as well.
    bool isSequential() const override { return false; }
    qint64 size() const override { return body.size(); }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 count = std::min(size, body.size() - offset);
        std::copy_n(body.constData() + offset, count, data);
        offset += count;
        return count;
    }

private:
    QByteArray body;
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
    for (std::function<void()>& answer : std::exchange(held, {}))
        QTimer::singleShot(0, this, std::move(answer));
}

void runToEnd(QCoro::Task<>&& task)
{
    runToEnd([](QCoro::Task<> running) -> QCoro::Task<bool> {
        co_await std::move(running);
        co_return true;
    }(std::move(task)));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void settle()
{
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
        JsonBody element = list[i % list.size()];
        if (element.is_object() && element.contains("id"))
            element["id"] = 900000 + i;
        result.push_back(std::move(element));
    }
    return result;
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
    inside = true;
    painted = false;
    QApplication::sendEvent(window, event);
    inside = false;
    if (painted && watching && paintedAt < 0)
        paintedAt = clock->nsecsElapsed() / 1e6;
    watching = nullptr;
    return true;
}
