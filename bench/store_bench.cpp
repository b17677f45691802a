// The key/value store against the sqlite3 shell, in turns, each on a new file: writing a 5 MB entry
// and reading it back ("store_ms": opening the store, the write and the read in this process;
// "sqlite3_ms": the shell's whole run, its own start included). With --base-url (a service with
// 10 000 cards), a manager's read of every card as one client's cards page does it, end to end:
// request, parse, the offline copy written to the store, the page built, its first frame painted.
#include "bench_support.h"
#include "manager/card_tiles/card_tile_list.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "tontine_api/key_value_store.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times two operations and prints the median of the rounds in milliseconds. main runs the store
// comparison first and goes on to the cards page only when that succeeded and a service address
// was given; a nonzero result from either becomes the exit status. Each round opens database files
// named after its number in a temporary folder, so no round finds data left by another. The schema
// here is fed to the shell only.
const char* schema = "PRAGMA synchronous=FULL;\n"
                     "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, value TEXT);\n";

int measureStore(int rounds, int bytes)
{
    QTemporaryDir folder;
    QByteArray value(bytes, 'x');
    // Every 97th byte becomes a letter, so the value is not one long run: offset 0 gives 'a',
    // offset 97 gives 't' (97 % 26 = 19).
    for (int i = 0; i < bytes; i += 97)
        value[i] = char('a' + i % 26);
    const QString valueFile = folder.filePath(QStringLiteral("value.txt"));
    {
        // The end of this block closes the file and so flushes it, before the shell reads it.
        QFile file(valueFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(value) != bytes)
            return 1;
    }
    // readfile yields a blob, hence the cast to text; the final SELECT makes the shell read the
    // entry back too.
    const QByteArray script = QByteArray(schema) + "INSERT INTO entries (key, value) VALUES ('entry', CAST(readfile('"
                              + valueFile.toUtf8()
                              + "') AS TEXT)) ON CONFLICT(key) DO UPDATE SET value = excluded.value;\n"
                                "SELECT value FROM entries WHERE key = 'entry';\n";

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const QString ourFile = folder.filePath(QStringLiteral("ours-%1.sqlite").arg(round));
        QElapsedTimer timer;
        timer.start();
        {
            SqliteKeyValueStore store(ourFile);
            // The write is a task that takes only a view of the bytes, so value has to outlive it.
            runToEnd(store.write(QStringLiteral("entry"), value));
            if (store.read(QStringLiteral("entry")) != value) {
                std::fprintf(stderr, "the store did not give the entry back\n");
                return 1;
            }
        }
        // Read after the block, so the store's destruction counts as well; 12 500 000 ns is
        // recorded as 12.5.
        ours.push_back(timer.nsecsElapsed() / 1e6);

        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        timer.start();
        shell.start(QStringLiteral("sqlite3"), {folder.filePath(QStringLiteral("shell-%1.sqlite").arg(round))});
        shell.write(script);
        // End of input is what makes the shell finish; with the channel open, the wait below would
        // run into its 60 seconds.
        shell.closeWriteChannel();
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
            return 1;
        }
        theirs.push_back(timer.nsecsElapsed() / 1e6);
    }
    printValue("store_ms", median(ours));
    printValue("sqlite3_ms", median(theirs));
    return 0;
}

int measureCardsRead(const QString& baseUrl, int rounds)
{
    QTemporaryDir folder;
    std::vector<double> times;
    size_t cards = 0;
    Navigator window;
    window.resize(1280, 720);
    window.show();
    settle();
    for (int round = 0; round < rounds; ++round) {
        SqliteKeyValueStore store(folder.filePath(QStringLiteral("store-%1.sqlite").arg(round)));
        // The api reaches the store by reference, so the store is declared first and destroyed
        // last.
        TontineApi api(baseUrl, std::make_unique<NetworkClient>(), [&store]() -> KeyValueStore& { return store; });
        runToEnd(api.loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
        const Json clients = runToEnd(api.adminClients());
        if (clients.empty())
            return 1;
        QPointer<AdminClientCardsPage> page;
        // The lambda looks page up when called: it is still null here and is set once the clock
        // runs.
        FrameWatch watch(&window, [&page]() -> QWidget* { return page ? page->view()->content() : nullptr; });
        QElapsedTimer clock;
        clock.start();
        page = new AdminClientCardsPage(api, clients.at(size_t(0)));
        window.push(page);
        const double at = watch.waitForFrame(clock);
        if (at < 0 || !page->tileList()) {
            std::fprintf(stderr, "the cards page showed no cards\n");
            return 1;
        }
        times.push_back(at);
        // Counted after the time is taken, so this second request stays out of the measurement.
        cards = runToEnd(api.adminCards()).size();
        // The page was built on this round's api, so it leaves the window before the api goes out
        // of scope.
        window.pop();
        settle();
    }
    printValue("cards_read_ms", median(times));
    printValue("cards_read_count", double(cards));
    return 0;
}

}

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in when the application is constructed, so this has to come
    // first; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int rounds = argument(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    const int bytes = argument(arguments, QStringLiteral("--bytes"), QString::number(5 * 1024 * 1024)).toInt();
    // toInt gives 0 for text that is not a number, so that ends here too.
    if (rounds < 1 || bytes < 1)
        return 2;
    if (const int failed = measureStore(rounds, bytes))
        return failed;
    const QString baseUrl = argument(arguments, QStringLiteral("--base-url"));
    if (baseUrl.isEmpty())
        return 0;
    theme::apply(application, QStringLiteral(SAVO_BENCH_ASSETS_DIR));
    return measureCardsRead(baseUrl, rounds);
}
