#include "test_fixtures.h"

#include "app_tabs.h"
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "platform/components.h"
#include "scripted_peer.h"
#include "tontine_api/failures.h"
#include "tontine_api/network_client.h"
#include "ui/assets.h"
#include "ui/theme.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each test program keeps its money journal in a folder of its own, gone at its end: test programs
// run beside each other, and the user's own journal is never touched. The journal reads back only
// when a test asks: the pages' tests script every request the pages make.
struct OwnJournalFolder {
    QTemporaryDir folder;
    OwnJournalFolder()
    {
        MoneyJournal::setDefaultFolder(folder.path());
        JournalDesk::setDefaultReadBackDelays({});
    }
};
const OwnJournalFolder ownJournalFolder;

}

std::optional<QByteArray> MemoryStore::read(const QString& key)
{
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;
    return found->second;
}

QCoro::Task<> MemoryStore::write(QString key, QByteArrayView utf8)
{
    if (failWrites)
        throw StoreFailure("writes fail in this test");
    entries[key] = utf8.toByteArray();
    co_return;
}

bool FakeUrlLauncher::launch(const QUrl& url)
{
    opened.append(url);
    if (throws)
        throw UrlLauncherFailure("launcher broken in this test");
    return answer;
}

std::unique_ptr<TontineApi> apiFor(const QString& baseUrl, KeyValueStore* store, LinkTimings timings)
{
    TontineApi::StoreOpener opener;
    if (store)
        opener = [store]() -> KeyValueStore& { return *store; };
    return std::make_unique<TontineApi>(baseUrl, std::make_unique<NetworkClient>(timings), opener);
}

std::unique_ptr<TontineApi> apiFor(const ScriptedPeer& peer, KeyValueStore* store, LinkTimings timings)
{
    return apiFor(peer.baseUrl(), store, timings);
}

void applyProgramTheme()
{
    assets::setFolder(QStringLiteral(SAVO_TEST_ASSETS_DIR));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::apply(*application, assets::folder());
}

FakeUrlLauncher& installFakeLauncher()
{
    auto launcher = std::make_unique<FakeUrlLauncher>();
    FakeUrlLauncher& result = *launcher;
    components::setUrlLauncher(std::move(launcher));
    return result;
}

const RoleTabTables& roleTabs()
{
    // The program's tables, made once: they hold no state.
    static const RoleTabTables tables = app_tabs::tables({});
    return tables;
}

QStringList pdfQrCodes(const QString& path, int dpi)
{
    QTemporaryDir folder;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-singlefile"), path, folder.filePath(QStringLiteral("page"))});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    QProcess read;
    read.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Sqrcode.enable"), folder.filePath(QStringLiteral("page.png"))});
    if (!read.waitForFinished(60000))
        return {};
    QStringList codes = QString::fromUtf8(read.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return codes;
}

QString pdfText(const QString& path)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!extract.waitForFinished(30000) || extract.exitCode() != 0)
        return QString();
    // The type's ligatures ("ﬁ") come back as single characters: read as the letters they join.
    return QString::fromUtf8(extract.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}
