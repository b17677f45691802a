#include "tontine_api/failures.h"
#include "tontine_api/key_value_store.h"
#include "outcome.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const writerVariable = "SV_STORE_TEST_WRITER";
const int keyCount = 5;

// The child side of the kill test: writes every key again and again, one round after the other,
// and says "round N" after each complete round, until it is killed.
int runWriter(const QString& path)
{
    SqliteKeyValueStore store(path);
    const QString padding(2000, QLatin1Char('x'));
    for (int round = 1;; ++round) {
        for (int key = 0; key < keyCount; ++key)
            finish(store.write(QStringLiteral("key%1").arg(key), QStringLiteral("round %1 ").arg(round) + padding));
        std::printf("round %d\n", round);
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
};

void KeyValueStoreTest::writesReadBackAndSurviveReopening()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sub/store.sqlite"));
    {
        SqliteKeyValueStore store(path);
        QCOMPARE(store.read(QStringLiteral("a")), std::nullopt);
        finish(store.write(QStringLiteral("a"), QStringLiteral("1")));
        finish(store.write(QStringLiteral("a"), QStringLiteral("é’·")));
        finish(store.write(QStringLiteral("b"), QString()));
    }
    SqliteKeyValueStore reopened(path);
    QCOMPARE(reopened.read(QStringLiteral("a")), std::optional<QString>(QStringLiteral("é’·")));
    QCOMPARE(reopened.read(QStringLiteral("b")), std::optional<QString>(QString()));
    QCOMPARE(reopened.read(QStringLiteral("'; DROP TABLE entries; --")), std::nullopt);
}

void KeyValueStoreTest::fileIsTheUsersAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    SqliteKeyValueStore store(path);
    finish(store.write(QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void KeyValueStoreTest::twoStoresShareOneFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    SqliteKeyValueStore first(path);
    SqliteKeyValueStore second(path);
    finish(first.write(QStringLiteral("k"), QStringLiteral("from first")));
    QCOMPARE(second.read(QStringLiteral("k")), std::optional<QString>(QStringLiteral("from first")));
    finish(second.write(QStringLiteral("k"), QStringLiteral("from second")));
    QCOMPARE(first.read(QStringLiteral("k")), std::optional<QString>(QStringLiteral("from second")));
}

void KeyValueStoreTest::corruptFileFailsCleanly()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.sqlite"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'Z'));
    file.close();
    try {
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(writerVariable), path);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());
    // Kill it in the middle of its writing, after several complete rounds.
    QByteArray said;
    while (!said.contains("round 20\n") && writer.waitForReadyRead(30000))
        said += writer.readAllStandardOutput();
    QVERIFY(said.contains("round 20\n"));
    writer.kill();
    writer.waitForFinished();

    SqliteKeyValueStore store(path);
    int lowest = INT_MAX, highest = 0;
    for (int key = 0; key < keyCount; ++key) {
        const std::optional<QString> value = store.read(QStringLiteral("key%1").arg(key));
        QVERIFY(value.has_value());
        const QStringList parts = value->split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2], QString(2000, QLatin1Char('x')));
        lowest = qMin(lowest, parts[1].toInt());
        highest = qMax(highest, parts[1].toInt());
    }
    // Each entry holds a whole value of the last round or of the one before it.
    QVERIFY(lowest >= 20);
    QVERIFY(highest - lowest <= 1);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QByteArray writerPath = qgetenv(writerVariable);
    if (!writerPath.isEmpty())
        return runWriter(QString::fromLocal8Bit(writerPath));
    KeyValueStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "key_value_store_test.moc"
