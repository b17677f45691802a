#include "elision_tips.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

void ElisionTips::startRow(const QModelIndex& index) const
{
    // Most rows cut nothing: no persistent index is made for them.
    if (!cut.isEmpty())
        cut.remove(index);
}

QString ElisionTips::elided(const QModelIndex& index, const QFontMetrics& metrics, const QString& text, int width) const
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, width));
    if (shown != text)
        cut[index].append(text);
    return shown;
}

bool ElisionTips::showFor(QHelpEvent* event, QAbstractItemView* view, const QModelIndex& index) const
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return false;
    const QStringList texts = cut.value(index);
    if (texts.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Texts from the server are shown as written, never as markup.
    const QString tip = Qt::convertFromPlainText(texts.join(QLatin1Char('\n')), Qt::WhiteSpaceNormal);
    QToolTip::showText(event->globalPos(), tip, view->viewport(), view->visualRect(index));
    return true;
}
