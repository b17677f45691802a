/*
 * Checks the about dialog against files the build and the system hold, instead of against copies
 * of their values in the test. The component list and the changelog are read here separately from
 * shipped_components, so a difference between the two readings fails the comparison. One test goes
 * from the login page to a licence text and back by keyboard and button, and the last gives the
 * dialog a made-up component whose text does not exist.
 */
#include "about/shipped_components.h"
#include "scripted_peer.h"
#include "shell/login_page.h"
#include "test_fixtures.h"
#include "ui/about_dialog.h"
#include "ui/navigator.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

namespace {

// The rows of the build's resolved component list (components.tsv), as the packaging reads them.
struct ListedRow {
    QString name;
    QString licence;
    QString version;
};

QList<ListedRow> listedRows()
{
    QFile file(QStringLiteral(SAVO_COMPONENTS_TSV));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<ListedRow> rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        // Rows are kept when they have exactly seven fields. The empty piece after a final line
        // break has one field and is dropped, so it doesn't count as a component.
        if (fields.size() == 7)
            rows.append({fields[1], fields[2], fields[3]});
    }
    return rows;
}

// The version at the top of the Debian changelog, which configuring holds to the build's.
QString changelogVersion()
{
    QFile file(QStringLiteral(SAVO_CHANGELOG));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the text in the first parentheses after the package name: "name (1.2-3) stable" gives
    // "1.2-3". With no match the result is empty.
    return QRegularExpression(QStringLiteral("^\\S+ \\(([^)]+)\\)")).match(QString::fromUtf8(file.readLine())).captured(1);
}

QString labelText(const QWidget* dialog, const char* name)
{
    const auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    // A label that is not found reads as empty text, so a renamed one shows up as a failed
    // comparison and not as a null pointer.
    return label ? label->text() : QString();
}

// Finds the dialog by type among the window's descendants; the result is null while none is open.
AboutDialog* openDialog(QWidget* window)
{
    return window->findChild<AboutDialog*>();
}

}

class AboutDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void listsWhatTheListHolds();
    void fromTheLoginScreenByKeyboard();
    void missingTextSaysSo();
};

void AboutDialogTest::listsWhatTheListHolds()
{
    const QList<ListedRow> listed = listedRows();
    // An unreadable list comes back empty, so this lower bound stops the test before it compares
    // nothing with nothing. The path is the failure message.
    QVERIFY2(listed.size() >= 10, SAVO_COMPONENTS_TSV);
    QWidget window;
    window.resize(1280, 720);
    window.show();
    auto* dialog = new AboutDialog(&window, shipped_components::aboutContents());
    dialog->open();

    QCOMPARE(labelText(dialog, "aboutVersion"), changelogVersion());
    QCOMPARE(labelText(dialog, "aboutService"), QStringLiteral(SAVO_TEST_BASE_URL));
    QTreeWidget* table = dialog->componentTable();
    QCOMPARE(table->topLevelItemCount(), listed.size());
    // The table must keep the order of the list, since rows are compared by index. Its columns are
    // name, version, licence, while the list gives the licence before the version.
    for (int row = 0; row < listed.size(); ++row) {
        const QTreeWidgetItem* item = table->topLevelItem(row);
        QCOMPARE(item->text(0), listed[row].name);
        QCOMPARE(item->text(1), listed[row].version);
        QCOMPARE(item->text(2), listed[row].licence);
    }
    // Each linked Debian package's text is where Debian keeps it.
    for (const AboutComponent& component : shipped_components::components())
        if (component.id != u"savo-vodariz" && component.id != u"qcoro" && component.id != u"nlohmann-json")
            QVERIFY2(QFile::exists(component.textFile), qPrintable(component.textFile));
}

void AboutDialogTest::fromTheLoginScreenByKeyboard()
{
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api = apiFor(peer, nullptr, {});
    Navigator navigator;
    navigator.resize(1280, 720);
    auto* page = new LoginPage(*api, roleTabs());
    navigator.push(page);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));

    QPushButton* about = page->aboutButton();
    QVERIFY(about->focusPolicy() & Qt::TabFocus);
    about->setFocus();
    QTest::keyClick(about, Qt::Key_Space);
    // A QPointer turns null when the dialog is destroyed, which the last check of the test waits
    // for after Escape.
    QPointer<AboutDialog> dialog = openDialog(&navigator);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());

    // Down to Qt, then Enter: its licence texts, from Debian's copyright file of the library.
    const QList<AboutComponent> components = shipped_components::components();
    const auto qt = std::find_if(components.begin(), components.end(), [](const auto& c) { return c.id == u"qt"; });
    QVERIFY(qt != components.end());
    QTreeWidget* table = dialog->componentTable();
    QTRY_VERIFY(table->hasFocus());
    // Presses Down as many times as the index of the entry: for index 3, three presses from the
    // first row. This relies on the table starting on its first row and listing the components in
    // the order of components().
    for (int row = 0; row < int(qt - components.begin()); ++row)
        QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(dialog->showsLicence());
    QFile copyright(qt->textFile);
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    QCOMPARE(dialog->licenceView()->toPlainText(), QString::fromUtf8(copyright.readAll()));
    QCOMPARE(dialog->licenceButton()->text(), QStringLiteral("Retour à la liste"));
    QTest::mouseClick(dialog->licenceButton(), Qt::LeftButton);
    QVERIFY(!dialog->showsLicence());

    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

void AboutDialogTest::missingTextSaysSo()
{
    QWidget window;
    window.resize(800, 600);
    AboutContents contents{QStringLiteral("9.9.9+9"),
                           QStringLiteral("https://tontine.example.com"),
                           {{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("MIT"),
                             QStringLiteral("/nonexistent/licence.txt")}}};
    auto* dialog = new AboutDialog(&window, contents);
    // Index 0 is the single component above. Its missing file must give a message that names the
    // path, not an empty view.
    dialog->showLicence(0);
    QVERIFY(dialog->licenceView()->toPlainText().contains(QStringLiteral("introuvable : /nonexistent/licence.txt")));
    dialog->deleteLater();
}

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
