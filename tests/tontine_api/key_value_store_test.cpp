/*
 * Runs SqliteKeyValueStore on real files, covering reopening, sharing, corruption, a writer killed
 * midway and files written directly through Qt's SQL driver. The executable has two roles, chosen
 * in main: usually it runs the tests, but with a path in the environment variable it becomes an
 * endless writer on that file. The kill test starts the same executable in that second role,
 * follows its output and then checks what it left behind. Each test works in its own temporary
 * folder, so no file carries over from one to the next.
 */
#include "outcome.h"
#include "tontine_api/failures.h"
#include "tontine_api/key_value_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The kill test sets this variable for its child and main reads it, so both must use the same
// name.
const char* const writerVariable = "SV_STORE_TEST_WRITER";
// The writer and the check after the kill both loop over this count. Were they to differ, keys
// would go unchecked or be found missing.
const int keyCount = 5;

// The child side of the kill test: writes every key again and again, one round after the other,
// and says "round N" after each complete round, until it is killed.
int runWriter(const QString& path)
{
    SqliteKeyValueStore store(path);
    // Holds no space, so splitting a stored value at spaces gives exactly three parts: "round",
    // the number and the padding.
    const QByteArray padding(2000, 'x');
    for (int round = 1;; ++round) {
        // The keys are always written in the same order, so a kill during round 21 can leave key0
        // to key2 at 21 and key3 and key4 at 20, but no wider gap.
        for (int key = 0; key < keyCount; ++key)
            finish(store.write(QStringLiteral("key%1").arg(key), "round " + QByteArray::number(round) + ' ' + padding));
        std::printf("round %d\n", round);
        // Output to a pipe is buffered in blocks. Without the flush the parent would learn of
        // finished rounds only much later.
        std::fflush(stdout);
    }
}

}

class KeyValueStoreTest : public QObject {
    Q_OBJECT
private slots:
    void writesReadBackAndSurviveReopening();
    void fileIsTheUsersAlone();
    void twoStoresShareOneFile();
    void corruptFileFailsCleanly();
    void killDuringWritesLeavesOldOrNew();
    void entriesOfTheTextFormRead();
};

void KeyValueStoreTest::writesReadBackAndSurviveReopening()
{
    QTemporaryDir folder;
    // The folder "sub" does not exist yet, so the store has to create it.
    const QString path = folder.filePath(QStringLiteral("sub/store.sqlite"));
    {
        SqliteKeyValueStore store(path);
        // A key that was never written gives no value, which differs from the empty value stored
        // under "b" below.
        QCOMPARE(store.read(QStringLiteral("a")), std::nullopt);
        finish(store.write(QStringLiteral("a"), "1"));
        // Writing to an existing key replaces its value, here with one whose characters take
        // several UTF-8 bytes each.
        finish(store.write(QStringLiteral("a"), "é’·"));
        finish(store.write(QStringLiteral("b"), QByteArrayView()));
    }
    SqliteKeyValueStore reopened(path);
    QCOMPARE(reopened.read(QStringLiteral("a")), std::optional<QByteArray>("é’·"));
    QCOMPARE(reopened.read(QStringLiteral("b")), std::optional<QByteArray>(""));
    // A key is only ever a name to look up. This one contains SQL, matches no entry and causes no
    // failure.
    QCOMPARE(reopened.read(QStringLiteral("'; DROP TABLE entries; --")), std::nullopt);
}

void KeyValueStoreTest::fileIsTheUsersAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    SqliteKeyValueStore store(path);
    // Written to first, so that the file exists by the time its permissions are read.
    finish(store.write(QStringLiteral("k"), "v"));
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void KeyValueStoreTest::twoStoresShareOneFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    SqliteKeyValueStore first(path);
    SqliteKeyValueStore second(path);
    finish(first.write(QStringLiteral("k"), "from first"));
    // Both stores stay open throughout, so each has to see what the other wrote without being
    // reopened.
    QCOMPARE(second.read(QStringLiteral("k")), std::optional<QByteArray>("from first"));
    finish(second.write(QStringLiteral("k"), "from second"));
    QCOMPARE(first.read(QStringLiteral("k")), std::optional<QByteArray>("from second"));
}

void KeyValueStoreTest::corruptFileFailsCleanly()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Long enough to be more than a truncated file, but without the header that SQLite expects at
    // the start.
    file.write(QByteArray(8192, 'Z'));
    file.close();
    try {
        // Opening and reading are both inside the try, so the failure may come from either one.
        SqliteKeyValueStore store(path);
        store.read(QStringLiteral("k"));
        QFAIL("a corrupt store was read without a failure");
    } catch (const StoreFailure&) {
    }
}

void KeyValueStoreTest::killDuringWritesLeavesOldOrNew()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    QProcess writer;
    // The child gets the whole current environment plus one variable, so it starts under the same
    // conditions as this process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(writerVariable), path);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());
    // Kill it in the middle of its writing, after several complete rounds.
    QByteArray said;
    // Output arrives in pieces that may split a line, so it is collected before searching. The
    // newline in the search keeps "round 200" from passing for round 20. The loop also ends after
    // 30 seconds without output, and the check below then fails.
    while (!said.contains("round 20\n") && writer.waitForReadyRead(30000))
        said += writer.readAllStandardOutput();
    QVERIFY(said.contains("round 20\n"));
    writer.kill();
    // The file is opened only once the child is gone, so that it can no longer write or hold a
    // lock.
    writer.waitForFinished();

    SqliteKeyValueStore store(path);
    int lowest = INT_MAX, highest = 0;
    for (int key = 0; key < keyCount; ++key) {
        const std::optional<QByteArray> value = store.read(QStringLiteral("key%1").arg(key));
        QVERIFY(value.has_value());
        const QList<QByteArray> parts = value->split(' ');
        // A value cut short or mixed from two rounds would have other parts or shorter padding.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2], QByteArray(2000, 'x'));
        lowest = qMin(lowest, parts[1].toInt());
        highest = qMax(highest, parts[1].toInt());
    }
    // Each entry holds a whole value of the last round or of the one before it.
    QVERIFY(lowest >= 20);
    // For example, keys at 37, 37, 37, 36, 36 pass with a difference of 1. Round 20 was announced
    // as complete, so no key may be older than that.
    QVERIFY(highest - lowest <= 1);
}

namespace {

// The table's entries as the store wrote them before it handed its values over as UTF-8 bytes:
// SQL texts bound and read through the driver as strings.
void writeAsText(const QString& path, const QString& key, const QString& value)
{
    const QString name = QStringLiteral("text-form-writer");
    {
        // The connection and its query live in this inner block because Qt wants both gone before
        // removeDatabase is called on their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY, value TEXT)")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO entries (key, value) VALUES (?, ?) "
                                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value")));
        query.addBindValue(key);
        query.addBindValue(value);
        QVERIFY(query.exec());
    }
    QSqlDatabase::removeDatabase(name);
}

// The value and its SQL type, read as the store read them before, and the file's encoding.
QStringList readAsText(const QString& path, const QString& key)
{
    const QString name = QStringLiteral("text-form-reader");
    QStringList read;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT value, typeof(value) FROM entries WHERE key = ?"));
        query.addBindValue(key);
        // Adds the value, then its SQL type. If a step fails the list stays shorter, and the
        // caller's comparison with three entries fails.
        if (query.exec() && query.next())
            read << query.value(0).toString() << query.value(1).toString();
        if (query.exec(QStringLiteral("PRAGMA encoding")) && query.next())
            read << query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return read;
}

}

// Files written by the store's text form (every entry a user already has) read the same, and what
// the store writes now reads as the same texts through the text form: the file format is one.
void KeyValueStoreTest::entriesOfTheTextFormRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    const QString text = QStringLiteral(R"([{"id":1,"first_name":"Aïcha","note":"l’été · 5000.0"}])");
    writeAsText(path, QStringLiteral("savo_vodariz_responsable_clients"), text);
    // An empty string, not a null one, which the driver would store as SQL NULL.
    writeAsText(path, QStringLiteral("empty"), QStringLiteral(""));
    {
        SqliteKeyValueStore store(path);
        QCOMPARE(store.read(QStringLiteral("savo_vodariz_responsable_clients")),
                 std::optional<QByteArray>(text.toUtf8()));
        QCOMPARE(store.read(QStringLiteral("empty")), std::optional<QByteArray>(""));
        finish(store.write(QStringLiteral("savo_vodariz_responsable_cards"),
                           QByteArrayView("[{\"name\":\"Épargne ·\"}]")));
    }
    // The type must be "text": bytes bound as a blob would hold the same content but not match
    // what the text form writes.
    QCOMPARE(readAsText(path, QStringLiteral("savo_vodariz_responsable_cards")),
             QStringList({QStringLiteral(R"([{"name":"Épargne ·"}])"), QStringLiteral("text"), QStringLiteral("UTF-8")}));
}

int main(int argc, char** argv)
{
    // Created before the roles part, since Qt's SQL drivers are plugins that need an application
    // object in the writer as well.
    QCoreApplication application(argc, argv);
    const QByteArray writerPath = qgetenv(writerVariable);
    // The writer loops until it is killed, so in this role the tests below are not reached.
    if (!writerPath.isEmpty())
        return runWriter(QString::fromLocal8Bit(writerPath));
    KeyValueStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "key_value_store_test.moc"
