#include "test_fixtures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void everyFaceIsInPlaceBeforeTheFirstText();
};

void ThemeTest::everyFaceIsInPlaceBeforeTheFirstText()
{
    int changes = 0;
    // The count goes with this test: the connection ends with `counting`.
    QObject counting;
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &counting, [&changes] { ++changes; });
    applyProgramTheme();
    const int whileApplying = changes;
    QVERIFY(whileApplying > 0);
    // The first screen measures and draws its texts from here on. A face added later would empty the
    // font cache, and every text on screen would be shaped and laid out again before or after the
    // first frame.
    QLabel label(QStringLiteral("Connexion"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(changes, whileApplying);
}

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
