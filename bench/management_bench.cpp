// Times the management page from the moment its four lists are in hand to its first paint, with a
// small company (the first 100 records of each list) and with the whole large company, and one
// search keystroke (filter, layout and repaint); reports the resident memory of each. Each size runs
// in a process of its own so that the memory figures do not mix.

#include "manager/management/admin_management_page.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/management_content.h"
#include "tontine_api/key_value_store.h"
#include "tontine_api/tontine_api.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The cache needs a store; the benchmark keeps it in memory.
class MemoryStore : public KeyValueStore {
public:
    std::optional<QString> read(const QString& key) override
    {
        const auto found = entries.find(key);
        return found == entries.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        entries[key] = value;
        co_return;
    }
    std::map<QString, QString> entries;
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

// Times the first frame that paints the client tiles: the window's update request is handled here,
// so the time is taken once the whole frame is painted.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window) : window(window) { qApp->installEventFilter(this); }
    ~FrameWatch() override { qApp->removeEventFilter(this); }
    void reset()
    {
        tiles = nullptr;
        paintedAt = -1;
        clock.start();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (tiles && watched == tiles && event->type() == QEvent::Paint)
            tilesPainted = true;
        if (watched != window || event->type() != QEvent::UpdateRequest || inside)
            return false;
        inside = true;
        tilesPainted = false;
        QApplication::sendEvent(window, event);
        inside = false;
        if (tilesPainted && paintedAt < 0)
            paintedAt = clock.nsecsElapsed();
        return true;
    }

    QWidget* window;
    QWidget* tiles = nullptr;
    qint64 paintedAt = -1;

private:
    QElapsedTimer clock;
    bool inside = false;
    bool tilesPainted = false;
};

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

Json firstOf(const Json& list, size_t count)
{
    Json result = Json::array();
    for (size_t i = 0; i < list.size() && i < count; ++i)
        result.push_back(list[i]);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// One size, in this process: prints "key=value" lines.
int measure(const QString& baseUrl, int limit)
{
    MemoryStore store;
    TontineApi api(baseUrl, std::make_unique<QNetworkAccessManager>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    ManagementData all = runToEnd(AdminManagementPage::loadAll(api));
    if (limit > 0) {
        all.clients = firstOf(all.clients, size_t(limit));
        all.cards = firstOf(all.cards, size_t(limit));
        all.operations = firstOf(all.operations, size_t(limit));
        all.groups = firstOf(all.groups, size_t(limit / 10));
    }

    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    const long before = residentKiB();

    // The answers are in hand: the page takes them without waiting. The time runs to the end of the
    // first frame in which the client tiles were painted.
    FrameWatch watch(&window);
    std::vector<double> paints;
    QPointer<AdminManagementPage> page;
    for (int run = 0; run < 6; ++run) {
        auto prepared = std::make_shared<ManagementData>(all);
        if (page) {
            window.pop();
            settle();
        }
        watch.reset();
        page = new AdminManagementPage(api,
                                       [prepared]() -> QCoro::Task<ManagementData> { co_return std::move(*prepared); });
        window.push(page);
        if (!page->content()) {
            std::fprintf(stderr, "the page did not show its content\n");
            return 1;
        }
        watch.tiles = page->content()->clientList()->viewport();
        QElapsedTimer patience;
        patience.start();
        while (watch.paintedAt < 0 && patience.elapsed() < 10000)
            QCoreApplication::processEvents();
        if (watch.paintedAt < 0) {
            std::fprintf(stderr, "the client tiles were never painted\n");
            return 1;
        }
        paints.push_back(watch.paintedAt / 1e6);
        settle();
    }
    const long after = residentKiB();

    // Keystrokes typed into the search field: each filters the whole list, lays the page out again
    // and repaints the window.
    QLineEdit* edit = page->content()->searchField()->edit();
    edit->setFocus();
    settle();
    std::vector<double> strokes;
    const QString typed = QStringLiteral("mar\b\b\bkou\b\b\b90\b\bcl-\b\b\b");
    for (const QChar character : typed) {
        const bool erase = character == u'\b';
        const int key = erase ? Qt::Key_Backspace : Qt::Key_A;
        const QString text = erase ? QString() : QString(character);
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
        settle();
        window.repaint();
        strokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (!edit->text().isEmpty()) {
        std::fprintf(stderr, "the search field did not take the keystrokes\n");
        return 1;
    }

    // Lowering the searched texts, done once after the first paint.
    ClientRecordListModel lowered(std::make_shared<const Json>(all.clients));
    QElapsedTimer lowering;
    lowering.start();
    lowered.prepareSearch();
    const double loweringMs = lowering.nsecsElapsed() / 1e6;

    std::printf("clients=%zu\n", all.clients.size());
    std::printf("lowering_ms=%.1f\n", loweringMs);
    std::printf("cards=%zu\n", all.cards.size());
    std::printf("operations=%zu\n", all.operations.size());
    std::printf("first_paint_cold_ms=%.1f\n", paints.front());
    std::printf("first_paint_warm_ms=%.1f\n", median(std::vector<double>(paints.begin() + 1, paints.end())));
    std::printf("keystroke_median_ms=%.2f\n", median(strokes));
    std::printf("keystroke_max_ms=%.2f\n", *std::max_element(strokes.begin(), strokes.end()));
    std::printf("rss_kib=%ld\n", after);
    std::printf("rss_page_kib=%ld\n", after - before);
    return 0;
}

std::map<QString, QString> runChild(const QString& program, const QString& baseUrl, int limit)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--base-url"), baseUrl, QStringLiteral("--limit"), QString::number(limit)});
    child.waitForFinished(600000);
    std::map<QString, QString> values;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    theme::apply(application, QStringLiteral(SAVO_BENCH_ASSETS_DIR));

    const QStringList arguments = application.arguments();
    const int urlAt = arguments.indexOf(QStringLiteral("--base-url"));
    if (urlAt < 0 || urlAt + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: management_bench --base-url http://127.0.0.1:PORT [--limit N]\n");
        return 2;
    }
    const QString baseUrl = arguments[urlAt + 1];
    const int limitAt = arguments.indexOf(QStringLiteral("--limit"));
    if (limitAt >= 0 && limitAt + 1 < arguments.size())
        return measure(baseUrl, arguments[limitAt + 1].toInt());

    const auto small = runChild(application.applicationFilePath(), baseUrl, 100);
    const auto large = runChild(application.applicationFilePath(), baseUrl, 0);
    if (small.empty() || large.empty()) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    const auto row = [&](const char* label, const char* key, const char* unit) {
        std::printf("%-44s %12s %12s %s\n", label, qPrintable(small.at(QString::fromLatin1(key))),
                    qPrintable(large.at(QString::fromLatin1(key))), unit);
    };
    std::printf("%-44s %12s %12s\n", "Management page", "small", "large");
    row("clients", "clients", "");
    row("cards (loaded, not shown)", "cards", "");
    row("operations", "operations", "");
    row("answers in hand -> first paint, first page", "first_paint_cold_ms", "ms");
    row("answers in hand -> first paint, median of 5", "first_paint_warm_ms", "ms");
    row("search texts lowered once, after first paint", "lowering_ms", "ms");
    row("search keystroke (filter + repaint), median", "keystroke_median_ms", "ms");
    row("search keystroke (filter + repaint), worst", "keystroke_max_ms", "ms");
    row("resident memory after first paint", "rss_kib", "KiB");
    row("of which the page and its lists", "rss_page_kib", "KiB");
    const double ratio = large.at(QStringLiteral("first_paint_warm_ms")).toDouble()
                         / std::max(0.001, small.at(QStringLiteral("first_paint_warm_ms")).toDouble());
    const double stroke = large.at(QStringLiteral("keystroke_max_ms")).toDouble();
    std::printf("\nfirst paint, large / small: %.2fx (target: within 2x)\n", ratio);
    std::printf("worst keystroke at %s clients: %.2f ms (target: within 16 ms)\n",
                qPrintable(large.at(QStringLiteral("clients"))), stroke);
    return 0;
}
