// Times the management page from the moment its four lists are in hand to its first paint, with a
// small company (the first 100 records of each list) and with the service's whole company, and
// search keystrokes (filter, layout and repaint, and until the page is idle); reports the resident memory of each. At the whole
// size it also times the whole tab, from choosing it to its first paint against the service, beside
// the floor: curl fetching the same four answers and this program parsing them with the same JSON
// library. Each size runs in a process of its own so that the memory figures do not mix, the sizes
// in turns.
#include "bench_support.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/management_content.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// curl fetching the four answers into files over one connection, then each file parsed: in ms.
double floorOnce(const QString& baseUrl, const QNetworkCookie& cookie, const QTemporaryDir& folder)
{
    const char* names[] = {"clients", "groups", "operations", "cards"};
    QStringList arguments = {
        QStringLiteral("-s"), QStringLiteral("-S"),
        QStringLiteral("-H"), QStringLiteral("cookie: ") + QString::fromLatin1(cookie.name() + '=' + cookie.value()),
        QStringLiteral("-H"), QStringLiteral("accept: application/json")};
    for (const char* name : names)
        arguments << baseUrl + QStringLiteral("/api/tontine/admin/") + QLatin1String(name) << QStringLiteral("-o")
                  << folder.filePath(QLatin1String(name));
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    size_t elements = 0;
    for (const char* name : names) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        const Json answer = Json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        elements += answer[name].size();
    }
    return elements > 0 ? timer.nsecsElapsed() / 1e6 : -1;
}

// Choosing the tab with nothing in hand: the four requests, the page, its first frame. In ms.
double wholeTabOnce(Navigator& window, const QString& baseUrl)
{
    MemoryStore store;
    TontineApi api(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    QPointer<AdminManagementPage> page;
    FrameWatch watch(&window, [&page]() -> QWidget* {
        return page && page->content() ? page->content()->clientList()->viewport() : nullptr;
    });
    QElapsedTimer clock;
    clock.start();
    page = new AdminManagementPage(api);
    window.push(page);
    const double at = watch.waitForFrame(clock, 120000);
    window.pop();
    settle();
    return at;
}

// One size, in this process: prints "key=value" lines.
int measure(const QString& baseUrl, int limit, bool wholeTab)
{
    MemoryStore store;
    TontineApi api(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    ManagementData all = runToEnd(AdminManagementPage::loadAll(api));
    if (limit > 0) {
        all.clients = firstOf(all.clients, size_t(limit));
        all.cards = firstOf(all.cards, size_t(limit));
        all.operations = firstOf(all.operations, size_t(limit));
        all.groups = firstOf(all.groups, size_t(std::max(1, limit / 10)));
        // The small company's memory is measured without the whole company's answers kept in the
        // cache, and with what they held given back to the system.
        store.entries.clear();
        malloc_trim(0);
    }

    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    const long before = residentKiB();

    // The answers are in hand: the page takes them without waiting. The time runs to the end of the
    // first frame in which the client tiles were painted.
    std::vector<double> paints;
    QPointer<AdminManagementPage> page;
    FrameWatch watch(&window, [&page]() -> QWidget* {
        return page && page->content() ? page->content()->clientList()->viewport() : nullptr;
    });
    for (int run = 0; run < 6; ++run) {
        auto prepared = std::make_shared<ManagementData>(all);
        if (page) {
            window.pop();
            settle();
        }
        QElapsedTimer clock;
        clock.start();
        page = new AdminManagementPage(api,
                                       [prepared]() -> QCoro::Task<ManagementData> { co_return std::move(*prepared); });
        window.push(page);
        const double at = watch.waitForFrame(clock);
        if (at < 0) {
            std::fprintf(stderr, "the client tiles were never painted\n");
            return 1;
        }
        paints.push_back(at);
        settle();
    }
    const long after = residentKiB();

    // Keystrokes typed into the search field: each filters the whole list, lays the page out again
    // and repaints the window; the list goes on laying out rows below the screen between frames,
    // until the page is idle.
    QLineEdit* edit = page->content()->searchField()->edit();
    edit->setFocus();
    settle();
    std::vector<double> strokes, idle;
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
        // What the window does before its next frame (the layouts asked for), then that frame.
        QCoreApplication::sendPostedEvents();
        window.repaint();
        strokes.push_back(timer.nsecsElapsed() / 1e6);
        settle();
        idle.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (!edit->text().isEmpty()) {
        std::fprintf(stderr, "the search field did not take the keystrokes\n");
        return 1;
    }

    std::printf("clients=%zu\n", all.clients.size());
    std::printf("cards=%zu\n", all.cards.size());
    std::printf("operations=%zu\n", all.operations.size());
    printValue("first_paint_ms", median(std::vector<double>(paints.begin() + 1, paints.end())));
    printValue("keystroke_median_ms", median(strokes));
    printValue("keystroke_max_ms", *std::max_element(strokes.begin(), strokes.end()));
    printValue("keystroke_idle_max_ms", *std::max_element(idle.begin(), idle.end()));
    std::printf("rss_kib=%ld\n", after);
    std::printf("rss_page_kib=%ld\n", after - before);

    if (wholeTab) {
        window.pop();
        settle();
        QTemporaryDir folder;
        std::vector<double> tabs, floors;
        for (int run = 0; run < 3; ++run) {
            tabs.push_back(wholeTabOnce(window, baseUrl));
            floors.push_back(floorOnce(baseUrl, *api.currentSessionCookie(), folder));
            if (tabs.back() < 0 || floors.back() < 0) {
                std::fprintf(stderr, "the whole tab or its floor failed\n");
                return 1;
            }
        }
        printValue("whole_tab_ms", median(tabs));
        printValue("floor_ms", median(floors));
    }
    std::fflush(stdout);
    return 0;
}

std::map<QString, std::vector<double>> runChild(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    child.waitForFinished(1200000);
    std::map<QString, std::vector<double>> values;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))].push_back(line.mid(equals + 1).toDouble());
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
        std::fprintf(stderr, "usage: management_bench --base-url http://127.0.0.1:PORT [--rounds N] [--limit N]\n");
        return 2;
    }
    const QString baseUrl = arguments[urlAt + 1];
    const int limitAt = arguments.indexOf(QStringLiteral("--limit"));
    if (limitAt >= 0 && limitAt + 1 < arguments.size())
        return measure(baseUrl, arguments[limitAt + 1].toInt(), arguments.contains(QStringLiteral("--whole-tab")));
    const int roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 && roundsAt + 1 < arguments.size() ? arguments[roundsAt + 1].toInt() : 3;

    // Each size's figures over the rounds, the sizes in turns.
    std::map<QString, std::vector<double>> small, large;
    const QString self = application.applicationFilePath();
    for (int round = 0; round < std::max(1, rounds); ++round) {
        const auto one =
            runChild(self, {QStringLiteral("--base-url"), baseUrl, QStringLiteral("--limit"), QStringLiteral("100")});
        const auto all = runChild(self, {QStringLiteral("--base-url"), baseUrl, QStringLiteral("--limit"),
                                         QStringLiteral("0"), QStringLiteral("--whole-tab")});
        if (one.empty() || all.empty()) {
            std::fprintf(stderr, "a measurement failed\n");
            return 1;
        }
        for (const auto& [key, values] : one)
            small[key].push_back(values.front());
        for (const auto& [key, values] : all)
            large[key].push_back(values.front());
    }
    // Medians over the rounds; the worst keystroke is the worst of every round.
    for (auto* size : {&small, &large}) {
        const char* prefix = size == &small ? "small_" : "large_";
        for (const auto& [key, values] : *size) {
            const double value = key.startsWith(QStringLiteral("keystroke")) && key.endsWith(QStringLiteral("max_ms"))
                                     ? *std::max_element(values.begin(), values.end())
                                     : median(values);
            std::printf("%s%s=%.2f\n", prefix, qPrintable(key), value);
        }
    }
    return 0;
}
