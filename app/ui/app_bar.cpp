#include "app_bar.h"

#include "fitted_label.h"
#include "icons.h"
#include "navigator.h"
#include "screen_keys.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

AppBar::AppBar(const QString& title, QWidget* parent)
    : QWidget(parent), layout(new QHBoxLayout(this)), titleLabel(new FittedLabel(title, FittedLabel::Fit::Elide, this))
{
    setFixedHeight(64);
    layout->setContentsMargins(16, 0, 8, 0);
    layout->setSpacing(4);
    // Titles carry names from the server: shown as written, never as markup, cut short to fit.
    titleLabel->setFont(theme::font(18, QFont::Bold));
    titleLabel->setObjectName(QStringLiteral("appBarTitle"));
    titleLabel->setAccessibleName(title);
    layout->addWidget(titleLabel, 1);
}

QToolButton* AppBar::iconButton(const QString& icon, const QString& tooltip)
{
    auto* button = new QToolButton(this);
    button->setIcon(icons::icon(icon, Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    button->setObjectName(QStringLiteral("appBarAction"));
    return button;
}

QToolButton* AppBar::addBackButton()
{
    auto* button = iconButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"));
    layout->insertWidget(0, button);
    layout->setContentsMargins(4, 0, 8, 0);
    connect(button, &QToolButton::clicked, this, [this] {
        if (leaveCheck && !leaveCheck())
            return;
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
    // Escape and Alt+Left go back as desktop programs do.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::AltModifier | Qt::Key_Left})
        screen_keys::bind(this, key, [button] { button->click(); });
    return button;
}

QToolButton* AppBar::addAction(const QString& icon, const QString& tooltip)
{
    auto* button = iconButton(icon, tooltip);
    layout->addWidget(button);
    return button;
}

QString AppBar::title() const
{
    return titleLabel->text();
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), theme::primary);
}
