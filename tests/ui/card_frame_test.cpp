#include "ui/card_frame.h"
#include "ui/theme.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

// The one frame of painted cards: its fill, its border under the pointer and the keyboard's ring,
// as a list's paint options give them.
class CardFrameTest : public QObject {
    Q_OBJECT
private slots:
    void painted_data();
    void painted();
};

// clang-format off
void CardFrameTest::painted_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("choosable");
    QTest::addColumn<QColor>("middle");
    QTest::addColumn<QColor>("edge");
    const int over = int(QStyle::State_MouseOver), focus = int(QStyle::State_HasFocus);
    QTest::newRow("at rest") << 0 << true << theme::onPrimary << theme::onPrimary;
    // An invalid edge colour: a thin border, blended by the antialiasing, so not the fill.
    QTest::newRow("under the pointer") << over << true << theme::hoverFill << QColor();
    QTest::newRow("the keyboard's") << focus << true << theme::onPrimary << theme::focusRing;
    QTest::newRow("both: the ring wins") << (over | focus) << true << theme::hoverFill << theme::focusRing;
    QTest::newRow("not to be chosen") << (over | focus) << false << theme::onPrimary << theme::onPrimary;
}
// clang-format on

void CardFrameTest::painted()
{
    QFETCH(int, state);
    QFETCH(bool, choosable);
    QFETCH(QColor, middle);
    QFETCH(QColor, edge);
    QStyleOptionViewItem option;
    option.state = QStyle::State(state);
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        card_frame::paint(painter, image.rect(), card_frame::of(option, choosable));
    }
    QCOMPARE(image.pixelColor(100, 50), middle);
    // Halfway down the left edge, inside the card by one pixel: where the ring and the border are.
    const QColor atEdge = image.pixelColor(choosable && (state & QStyle::State_HasFocus) ? 1 : 0, 50);
    if (edge.isValid())
        QCOMPARE(atEdge.rgb(), edge.rgb());
    else
        QVERIFY(atEdge.rgb() != middle.rgb());
}

QTEST_MAIN(CardFrameTest)
#include "card_frame_test.moc"
