#pragma once

#include "platform/url_launcher.h"
#include "tontine_api/key_value_store.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"

#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <memory>

class ScriptedPeer;
struct RoleTabTables;

// A key/value store in memory, with a switch to make it fail.
class MemoryStore : public KeyValueStore {
public:
    std::optional<QByteArray> read(const QString& key) override;
    QCoro::Task<> write(QString key, QByteArrayView utf8) override;

    std::map<QString, QByteArray> entries;
    bool failWrites = false;
};

// Records every address and answers as told, or throws.
class FakeUrlLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;

    QList<QUrl> opened;
    bool answer = true;
    bool throws = false;
};

// Both roles' tabs as the program makes them, for tests that build the login screen or the home
// shell without the program's root widget.
const RoleTabTables& roleTabs();

// A TontineApi talking to the scripted peer, with its cache in `store`, over the program's client
// (with shorter deadlines where a test waits for one).
std::unique_ptr<TontineApi> apiFor(const ScriptedPeer& peer, KeyValueStore* store = nullptr, LinkTimings timings = {});
std::unique_ptr<TontineApi> apiFor(const QString& baseUrl, KeyValueStore* store = nullptr, LinkTimings timings = {});

// Styles the test application as the program does (fonts from the built asset folder).
void applyProgramTheme();

// The text of a PDF file, white space run together, as a reader's copy of the page gives it; empty
// when it cannot be read.
QString pdfText(const QString& path);
// The texts of the QR codes on the first page of the PDF file at `path`, rendered at `dpi` (pdftoppm)
// and read by zbarimg; empty when none could be read.
QStringList pdfQrCodes(const QString& path, int dpi = 300);

// Installs a fake launcher for the components and returns it.
FakeUrlLauncher& installFakeLauncher();
