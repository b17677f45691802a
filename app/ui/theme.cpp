#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>

namespace theme {

namespace {

QString uiFamily = QStringLiteral("Noto Sans");

QString styleSheet()
{
    // Shapes that the palette cannot express. Object names select the variants.
    return QStringLiteral(R"(
QWidget#page { background: %1; }
QLineEdit {
    background: %2; color: %3; border: 1px solid %4; border-radius: %5px;
    padding: 12px 14px; font-size: 11pt; selection-background-color: %6;
}
QLineEdit:focus { border: 2px solid %6; padding: 11px 13px; }
QPushButton#filled {
    background: %7; color: %2; border: none; border-radius: %8px;
    padding: 12px 20px; font-size: 11pt; font-weight: 700;
}
QPushButton#filled:hover { background: #0B4D6D; }
QPushButton#filled:disabled { background: #9FB1BE; }
QPushButton#outlined {
    background: transparent; color: %7; border: 1px solid %4; border-radius: %8px;
    padding: 11px 20px; font-size: 11pt; font-weight: 600;
}
QPushButton#outlined:hover { background: %9; }
QPushButton#text { background: transparent; color: %7; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton#text:hover { background: %9; border-radius: 12px; }
QFrame#card { background: %2; border-radius: %10px; border: none; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QToolTip { color: %2; background: %3; border: none; padding: 4px 8px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: #C3D2DC; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 36px; }
QScrollBar::handle:horizontal { min-width: 36px; }
QScrollBar::handle:hover { background: %6; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)")
        .arg(css(background), css(onPrimary), css(onSurface), css(fieldBorder), QString::number(fieldRadius),
             css(secondary), css(primary), QString::number(buttonRadius), css(secondaryContainer))
        .arg(QString::number(cardRadius));
}

}

QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

QFont font(qreal pointSize, QFont::Weight weight)
{
    QFont result(uiFamily);
    result.setPointSizeF(pointSize);
    result.setWeight(weight);
    return result;
}

void apply(QApplication& application, const QString& assetFolder)
{
    const QDir fonts(assetFolder + QStringLiteral("/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    if (!QFontDatabase::families().contains(uiFamily))
        uiFamily = QApplication::font().family();

    application.setFont(font(10));
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, onPrimary);
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::Button, onPrimary);
    palette.setColor(QPalette::ButtonText, primary);
    palette.setColor(QPalette::Highlight, secondary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::ToolTipBase, onSurface);
    palette.setColor(QPalette::ToolTipText, onPrimary);
    application.setPalette(palette);
    application.setStyleSheet(styleSheet());
}

}
