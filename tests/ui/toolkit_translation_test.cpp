/*
 * Checks where the toolkit's French translation is found and that, once it is installed, Qt's own
 * menus and dialog buttons read French. Both tests take the file from Qt's translations directory
 * and copy it into a temporary directory that stands for the program's data.
 */
#include "ui/toolkit_translation.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The menu's texts as read, without their mnemonic marks and shortcuts.
QStringList plainTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        // Qt puts a shortcut after a tab: "Cou&per\tCtrl+X" is cut to "Cou&per", then becomes
        // "Couper".
        QString text = action->text().section(u'\t', 0, 0);
        text.remove(u'&');
        texts << text;
    }
    return texts;
}

// Only builds the path; whether a file is there is for the caller to check.
QString systemTranslation()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(toolkit_translation::fileName);
}

}

class ToolkitTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void shippedCopyComesFirst();
    void toolkitTextsReadFrench();
};

// The Windows program reads the copy beside its data; without one, the toolkit's own is read.
void ToolkitTranslationTest::shippedCopyComesFirst()
{
    QVERIFY2(QFile::exists(systemTranslation()), "the toolkit's French translation is installed");
    QTemporaryDir shipped;
    // The directory exists but is still empty, so the lookup has to fall back.
    QCOMPARE(toolkit_translation::locate(shipped.path()), systemTranslation());
    QCOMPARE(toolkit_translation::locate(QString()), systemTranslation());
    const QString copy = QDir(shipped.path()).filePath(toolkit_translation::fileName);
    // From here both files exist, so the next comparison shows which one wins.
    QVERIFY(QFile::copy(systemTranslation(), copy));
    QCOMPARE(toolkit_translation::locate(shipped.path()), copy);
}

void ToolkitTranslationTest::toolkitTextsReadFrench()
{
    QTemporaryDir shipped;
    QVERIFY(QFile::copy(systemTranslation(), QDir(shipped.path()).filePath(toolkit_translation::fileName)));
    QVERIFY(toolkit_translation::install(shipped.path()));
    // Once is enough: a second call leaves the one translation in place.
    QVERIFY(toolkit_translation::install(QString()));

    // The widgets are made after the install because their texts are translated as they are built.
    QLineEdit field(QStringLiteral("5000"));
    field.selectAll();
    // The caller owns this menu, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QCOMPARE(plainTexts(*menu),
             (QStringList{"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner"}));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Annuler"));
    QCOMPARE(buttons.button(QDialogButtonBox::Close)->text().remove(u'&'), QStringLiteral("Fermer"));
}

QTEST_MAIN(ToolkitTranslationTest)
#include "toolkit_translation_test.moc"
