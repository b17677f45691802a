#include "offline_mark.h"

#include "ui/accessibility.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>

namespace {

const QString text = QStringLiteral("Hors connexion");
constexpr int iconSide = 16;
constexpr int padding = 10;
constexpr int gap = 6;
constexpr int markHeight = 28;

}

OfflineMark::OfflineMark(QNetworkAccessManager& client, QWidget* parent) : QWidget(parent), client(client)
{
    setFont(theme::font(9.5, QFont::DemiBold));
    setAccessibleName(text);
    setToolTip(QStringLiteral("Le serveur n’a pas répondu à la dernière demande."));
    // Spoken as it appears: the user learns that the link is down wherever the focus is.
    accessibility::setRole(this, QAccessible::Notification);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
    connect(&client, &QNetworkAccessManager::finished, this, &OfflineMark::onFinished);
}

void OfflineMark::onFinished(QNetworkReply* reply)
{
    // An HTTP status, whatever it is, is an answer: the service was reached. So is a connection
    // opened ahead without a request.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
                          || reply->error() == QNetworkReply::NoError;
    lastFailed = !answered;
    if (answered) {
        offline = false;
        hide();
        return;
    }
    // A failed request may be sent again at once (a read that met a connection the server had
    // closed): its outcome decides, once the code that waited for this one has run.
    QTimer::singleShot(0, this, &OfflineMark::settle);
}

void OfflineMark::settle()
{
    if (!lastFailed || offline)
        return;
    // Made by the client or by a manager of its own, under it.
    const QList<QNetworkReply*> replies = client.findChildren<QNetworkReply*>();
    for (const QNetworkReply* reply : replies)
        if (reply->isRunning())
            return;
    offline = true;
    show();
}

QSize OfflineMark::sizeHint() const
{
    return QSize(padding + iconSide + gap + fontMetrics().horizontalAdvance(text) + padding, markHeight);
}

void OfflineMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light on the title bar's blue, quieter than its actions.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 36));
    painter.drawRoundedRect(QRectF(rect()), markHeight / 2.0, markHeight / 2.0);
    const QRect glyph(padding, (markHeight - iconSide) / 2, iconSide, iconSide);
    icons::icon(QStringLiteral("cloud_off"), Qt::white, iconSide).paint(&painter, glyph);
    painter.setPen(Qt::white);
    painter.drawText(QRect(glyph.right() + 1 + gap, 0, width() - glyph.right() - gap - padding, markHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
}
