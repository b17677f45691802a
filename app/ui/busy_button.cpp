#include "busy_button.h"

#include "progress_indicator.h"
#include "slow_link.h"
#include "theme.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The room kept at each end of the indicator and its line (less than the theme's padding of the
// label: a dialog's row cannot always widen the button much), and between the two.
constexpr int padding = 12;
constexpr int gap = 8;

// The longest that fits is shown; a narrow button (a dialog's) says the shortest.
QStringList waitingLines()
{
    return {QStringLiteral("Connexion lente… toujours en attente du serveur"),
            QStringLiteral("Toujours en attente du serveur…"), QStringLiteral("Toujours en attente…")};
}

}

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), idleText(text), indicator(new ProgressIndicator(20, Qt::white, this))
{
    setObjectName(QStringLiteral("filled"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    indicator->hide();
    slowWait.setSingleShot(true);
    connect(&slowWait, &QTimer::timeout, this, [this] {
        waitedLong = true;
        setAccessibleDescription(waitingLines().first());
        // The line may need more room than the button's text did.
        updateGeometry();
        placeIndicator();
        update();
    });
}

void BusyButton::setBusy(bool value)
{
    busy = value;
    const bool wasLong = waitedLong;
    waitedLong = false;
    if (busy)
        slowWait.start(slow_link::noticeDelay());
    else
        slowWait.stop();
    setEnabled(!busy);
    setText(busy ? QString() : idleText);
    setAccessibleName(idleText);
    setAccessibleDescription(QString());
    indicator->setVisible(busy);
    if (wasLong)
        updateGeometry();
    placeIndicator();
}

QFont BusyButton::lineFont() const
{
    // Lighter than the button's label: it tells how the action goes, it is not one.
    QFont line = font();
    line.setWeight(QFont::Medium);
    line.setPointSizeF(font().pointSizeF() - 1);
    return line;
}

QString BusyButton::waitingText() const
{
    if (!busy || !waitedLong)
        return QString();
    const QFontMetrics metrics(lineFont());
    const QStringList lines = waitingLines();
    const int room = width() - 2 * padding - indicator->width() - gap;
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) <= room)
            return line;
    return metrics.elidedText(lines.last(), Qt::ElideRight, qMax(0, room));
}

QSize BusyButton::sizeHint() const
{
    QSize hint = QPushButton::sizeHint();
    // Room for the shortest line beside the indicator.
    if (busy && waitedLong)
        hint.setWidth(qMax(hint.width(), 2 * padding + indicator->width() + gap
                                             + QFontMetrics(lineFont()).horizontalAdvance(waitingLines().last())));
    return hint;
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    placeIndicator();
}

void BusyButton::placeIndicator()
{
    const QString line = waitingText();
    const int lineWidth = line.isEmpty() ? 0 : gap + QFontMetrics(lineFont()).horizontalAdvance(line);
    indicator->move((width() - indicator->width() - lineWidth) / 2, (height() - indicator->height()) / 2);
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    const QString line = waitingText();
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(lineFont());
    // Dark on the disabled button's light fill: white there would be hard to read.
    painter.setPen(theme::primary);
    const int left = indicator->geometry().right() + 1 + gap;
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, line);
}
