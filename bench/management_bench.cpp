// Times the management page, with a small company (the first 100 records of each list) and with the
// service's whole company: from the moment its four answers' bytes are in hand to its first paint,
// beside the JSON parser's own parse of the same bytes, the page waiting for them or made once they
// are in hand; from the moment the parsed lists are in hand; search keystrokes (filter, layout and
// repaint, and until the page is idle); the resident memory with the page shown. At the whole size
// it also times the whole tab, from choosing it to its first paint against the service, the offline
// copy written to a real store, beside curl's transfer of the same four answers. Each size runs in a
// process of its own so that the memory figures do not mix, the sizes in turns. With --peak, only the
// peak resident memory (the kernel's high-water mark) of a process that signs in and opens the whole
// tab against the service, the offline copy written to a real store, as the program does.
#include "bench_support.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/client_record_list_model.h"
#include "manager/management/management_content.h"
#include "tontine_api/json_read.h"
#include "tontine_api/key_value_store.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QNetworkCookie>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const char* const listNames[] = {"clients", "groups", "operations", "cards"};

// A store that keeps nothing: the copy's write is timed with the whole tab, through the real store.
class DiscardingStore : public KeyValueStore {
public:
    std::optional<QByteArray> read(const QString&) override { return std::nullopt; }
    QCoro::Task<> write(QString, QByteArrayView) override { co_return; }
};

// The four answers as the service sends them, by list name.
std::map<QString, QByteArray> fetchAnswers(const QString& baseUrl, const QNetworkCookie& cookie)
{
    std::map<QString, QByteArray> answers;
    QNetworkAccessManager client;
    for (const char* name : listNames) {
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/api/tontine/admin/") + QLatin1String(name)));
        request.setRawHeader("cookie", cookie.name() + '=' + cookie.value());
        QNetworkReply* reply = client.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        answers[QLatin1String(name)] = reply->readAll();
        reply->deleteLater();
    }
    return answers;
}

// curl fetching the four answers into files over one connection: in ms.
double transferOnce(const QString& baseUrl, const QNetworkCookie& cookie, const QTemporaryDir& folder)
{
    QStringList arguments = {
        QStringLiteral("-s"), QStringLiteral("-S"),
        QStringLiteral("-H"), QStringLiteral("cookie: ") + QString::fromLatin1(cookie.name() + '=' + cookie.value()),
        QStringLiteral("-H"), QStringLiteral("accept: application/json")};
    for (const char* name : listNames)
        arguments << baseUrl + QStringLiteral("/api/tontine/admin/") + QLatin1String(name) << QStringLiteral("-o")
                  << folder.filePath(QLatin1String(name));
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    const double took = timer.nsecsElapsed() / 1e6;
    for (const char* name : listNames)
        if (QFileInfo(folder.filePath(QLatin1String(name))).size() == 0)
            return -1;
    return took;
}

// The JSON parser's own parse of the four answers, each into a document of its own as the page
// keeps them: in ms, the quickest of five.
double parserOnly(const std::map<QString, QByteArray>& answers)
{
    double quickest = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        simdjson::dom::parser parser;
        std::vector<simdjson::dom::document> documents(answers.size());
        QElapsedTimer timer;
        timer.start();
        size_t at = 0;
        for (const auto& [name, bytes] : answers) {
            simdjson::dom::element root;
            if (parser.parse_into_document(documents[at++], bytes.constData(), size_t(bytes.size())).get(root))
                return -1;
        }
        const double took = timer.nsecsElapsed() / 1e6;
        quickest = quickest < 0 ? took : std::min(quickest, took);
    }
    return quickest;
}

// Choosing the tab with nothing in hand: the four requests, the offline copy written to a store
// in a file, the page, its first frame. In ms.
double wholeTabOnce(Navigator& window, const QString& baseUrl, const QTemporaryDir& folder)
{
    SqliteKeyValueStore store(folder.filePath(QStringLiteral("store.sqlite")));
    TontineApi api(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    QPointer<AdminManagementPage> page;
    FrameWatch watch(&window, [&page]() -> QWidget* {
        return page && page->content() ? page->content()->clientList()->viewport() : nullptr;
    });
    QElapsedTimer clock;
    clock.start();
    page = new AdminManagementPage(api, &window);
    window.push(page);
    const double at = watch.waitForFrame(clock, 120000);
    window.pop();
    settle();
    return at;
}

// The answers cut to the first `limit` records of each list (a tenth as many groups).
std::map<QString, QByteArray> cut(const std::map<QString, QByteArray>& answers, int limit)
{
    std::map<QString, QByteArray> small;
    for (const auto& [name, bytes] : answers) {
        const Json list =
            json_read::requireList(json_read::parse(std::string_view(bytes.constData(), size_t(bytes.size()))),
                                   name.toStdString());
        const size_t count = name == u"groups" ? size_t(std::max(1, limit / 10)) : size_t(limit);
        small[name] = "{\"" + name.toUtf8() + "\":" + QByteArray::fromStdString(firstOf(list, count).dump()) + '}';
    }
    return small;
}

// The page's first frame after it was pushed: in ms, or -1. `make` makes the page inside the window,
// as the program makes a tab's page inside its home screen: a page put there afterwards would be
// styled a second time, which the program never does. Given `answering`, the page is made and shown
// with its four requests under way, as the program shows it when the tab is chosen, and the time
// runs from the moment their answers are all in hand. Given a `piece` size as well, the answers
// first arrive in pieces of that size but for their last one, as over a link, and the time runs
// from the moment those last pieces are in hand; without, each comes in one piece.
double firstFrame(Navigator& window, QPointer<AdminManagementPage>& page,
                  const std::function<AdminManagementPage*()>& make, MemoryNetwork* answering = nullptr, qint64 piece = 0)
{
    FrameWatch watch(&window, [&page]() -> QWidget* {
        return page && page->content() ? page->content()->clientList()->viewport() : nullptr;
    });
    if (page) {
        window.pop();
        settle();
    }
    QElapsedTimer clock;
    if (!answering) {
        clock.start();
        page = make();
        window.push(page);
        return watch.waitForFrame(clock);
    }
    answering->holding = true;
    page = make();
    window.push(page);
    settle();
    if (answering->held.size() != std::size(listNames)) {
        std::fprintf(stderr, "the page asked for %zu answers, not four\n", answering->held.size());
        return -1;
    }
    if (piece > 0) {
        answering->releaseAllButLast(piece);
        settle();
    }
    clock.start();
    answering->release();
    return watch.waitForFrame(clock);
}

// One size, in this process: prints "key=value" lines.
int measure(const QString& baseUrl, int limit, bool wholeTab)
{
    QNetworkCookie cookie;
    {
        TontineApi signIn(baseUrl, std::make_unique<NetworkClient>());
        runToEnd(signIn.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
        cookie = *signIn.currentSessionCookie();
    }
    std::map<QString, QByteArray> answers = fetchAnswers(baseUrl, cookie);
    if (limit > 0)
        answers = cut(answers, limit);
    malloc_trim(0);

    // Clients of the pages made from bytes; each outlives its page, which the window holds.
    DiscardingStore store;
    std::vector<std::unique_ptr<TontineApi>> byteClients;
    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    const long before = residentKiB();

    // The parsed lists are in hand: the page takes them without waiting. The time runs to the end
    // of the first frame in which the client tiles were painted.
    // The card list is not among them: the page reads it for the offline copy alone.
    ManagementData all;
    size_t cardCount = 0;
    for (const auto& [name, bytes] : answers) {
        const Json list =
            json_read::requireList(json_read::parse(std::string_view(bytes.constData(), size_t(bytes.size()))),
                                   name.toStdString());
        if (name == u"cards")
            cardCount = list.size();
        else
            (name == u"clients" ? all.clients : name == u"groups" ? all.groups : all.operations) = list;
    }
    TontineApi parsedApi(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
    std::vector<double> paints;
    QPointer<AdminManagementPage> page;
    for (int run = 0; run < 6; ++run) {
        paints.push_back(firstFrame(window, page, [&] {
            auto prepared = std::make_shared<ManagementData>(all);
            return new AdminManagementPage(
                parsedApi, [prepared]() -> QCoro::Task<ManagementData> { co_return std::move(*prepared); }, &window);
        }));
        if (paints.back() < 0) {
            std::fprintf(stderr, "the client tiles were never painted\n");
            return 1;
        }
        settle();
    }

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
    const size_t clientCount = all.clients.size(), operationCount = all.operations.size();
    all = ManagementData();

    // The answers' bytes are in hand: the requests are answered from memory, and the page reads
    // them as it reads the service's, the request core's parse included. They come while the page
    // waits for them, in 64 KiB pieces (a large read of the toolkit's network thread from a socket),
    // and, apart, each in one piece, or with the page made once they are in hand.
    const qint64 piece = 64 * 1024;
    std::vector<double> fromBytes, wholeBytes, madeWithBytes;
    for (int run = 0; run < 18; ++run) {
        const bool waiting = run % 3 != 2, inPieces = run % 3 == 0;
        auto network =
            std::make_unique<MemoryNetwork>([&answers](const QString& path) { return answers[path.section(u'/', -1)]; });
        MemoryNetwork* served = network.get();
        byteClients.push_back(
            std::make_unique<TontineApi>(baseUrl, std::move(network), [&store]() -> KeyValueStore& { return store; }));
        TontineApi& api = *byteClients.back();
        const auto make = [&api, &window] { return new AdminManagementPage(api, &window); };
        const double took = firstFrame(window, page, make, waiting ? served : nullptr, inPieces ? piece : 0);
        if (took < 0) {
            std::fprintf(stderr, "the client tiles were never painted from the answers' bytes\n");
            return 1;
        }
        (inPieces ? fromBytes : waiting ? wholeBytes : madeWithBytes).push_back(took);
        settle();
        served->answered.clear();
    }
    const double parserMs = parserOnly(answers);
    // What stays resident is the page and what it holds: the benchmark lets go of its own copy of
    // the answers first.
    answers.clear();
    malloc_trim(0);
    settle();
    const long after = residentKiB();

    std::printf("clients=%zu\n", clientCount);
    std::printf("cards=%zu\n", cardCount);
    std::printf("operations=%zu\n", operationCount);
    printValue("first_paint_ms", median(std::vector<double>(paints.begin() + 1, paints.end())));
    printValue("bytes_first_paint_ms", median(std::vector<double>(fromBytes.begin() + 1, fromBytes.end())));
    printValue("bytes_whole_first_paint_ms", median(std::vector<double>(wholeBytes.begin() + 1, wholeBytes.end())));
    printValue("bytes_made_first_paint_ms", median(std::vector<double>(madeWithBytes.begin() + 1, madeWithBytes.end())));
    printValue("parser_ms", parserMs);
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
            tabs.push_back(wholeTabOnce(window, baseUrl, folder));
            floors.push_back(transferOnce(baseUrl, cookie, folder));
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

// The process's peak through one whole tab, from the sign-in on, the offline copy written to a real
// store: what the program holds at its most, as the machine sees it.
int measurePeak(const QString& baseUrl)
{
    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    QTemporaryDir folder;
    if (wholeTabOnce(window, baseUrl, folder) < 0) {
        std::fprintf(stderr, "the whole tab failed\n");
        return 1;
    }
    std::printf("peak_kib=%ld\n", peakResidentKiB());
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
        std::fprintf(
            stderr,
            "usage: management_bench --base-url http://127.0.0.1:PORT [--rounds N] [--prefix P] [--limit N] [--peak]\n");
        return 2;
    }
    const QString baseUrl = arguments[urlAt + 1];
    if (arguments.contains(QStringLiteral("--peak-once")))
        return measurePeak(baseUrl);
    const int limitAt = arguments.indexOf(QStringLiteral("--limit"));
    if (limitAt >= 0 && limitAt + 1 < arguments.size())
        return measure(baseUrl, arguments[limitAt + 1].toInt(), arguments.contains(QStringLiteral("--whole-tab")));
    const int roundsAt = arguments.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 && roundsAt + 1 < arguments.size() ? arguments[roundsAt + 1].toInt() : 3;
    const int prefixAt = arguments.indexOf(QStringLiteral("--prefix"));
    const QString prefix = prefixAt >= 0 && prefixAt + 1 < arguments.size() ? arguments[prefixAt + 1] : QString();

    const QString self = application.applicationFilePath();
    // The peak alone, against the service's company whatever its size, in processes of their own.
    if (arguments.contains(QStringLiteral("--peak"))) {
        std::vector<double> peaks;
        for (int round = 0; round < std::max(1, rounds); ++round) {
            const auto one = runChild(self, {QStringLiteral("--base-url"), baseUrl, QStringLiteral("--peak-once")});
            if (one.empty()) {
                std::fprintf(stderr, "a measurement failed\n");
                return 1;
            }
            peaks.push_back(one.at(QStringLiteral("peak_kib")).front());
        }
        std::printf("%speak_kib=%.0f\n", qPrintable(prefix), median(peaks));
        return 0;
    }

    // Each size's figures over the rounds, the sizes in turns.
    std::map<QString, std::vector<double>> small, large;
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
        for (const auto& [key, values] : *size) {
            const double value = key.startsWith(QStringLiteral("keystroke")) && key.endsWith(QStringLiteral("max_ms"))
                                     ? *std::max_element(values.begin(), values.end())
                                     : median(values);
            std::printf("%s%s%s=%.2f\n", qPrintable(prefix), size == &small ? "small_" : "large_", qPrintable(key),
                        value);
        }
    }
    return 0;
}
