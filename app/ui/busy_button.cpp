#include "busy_button.h"

#include "progress_indicator.h"

#include <QResizeEvent>

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), idleText(text), indicator(new ProgressIndicator(20, Qt::white, this))
{
    setObjectName(QStringLiteral("filled"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    indicator->hide();
}

void BusyButton::setBusy(bool value)
{
    busy = value;
    setEnabled(!busy);
    setText(busy ? QString() : idleText);
    setAccessibleName(idleText);
    indicator->setVisible(busy);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    indicator->move((width() - indicator->width()) / 2, (height() - indicator->height()) / 2);
}
