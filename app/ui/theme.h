#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The program's light theme: fixed colours and shapes, applied once to the whole application.
namespace theme {

inline const QColor primary{0xFF07314E}; // brand dark blue: app bar, selected navigation icon
inline const QColor primaryGradientEnd{0xFF0B4D6D};
inline const QColor onPrimary{Qt::white};         // text on primary; card and field fill
inline const QColor secondary{0xFF38C6BC};        // brand teal: focused field border, card fact icons
inline const QColor primaryContainer{0xFFDDF7F5}; // navigation selection indicator
inline const QColor secondaryContainer{0xFFE0F6FC};
inline const QColor onSurface{0xFF17354A};
inline const QColor error{0xFFC43445};
inline const QColor background{0xFFF4F8FB};
inline const QColor fieldBorder{0xFFD5E3EB};
inline const QColor muted{0xFF6B7B88};     // unselected navigation icon, secondary grey texts
inline const QColor lightBlue{0xFFB8DDF0}; // subtitle on the dark band of the login screen
inline const QColor hoverFill{0xFFF7FBFD}; // a painted card under the pointer
inline const QColor focusRing = primary;   // the keyboard's ring inside a painted card

inline constexpr int cardRadius = 20;
inline constexpr int fieldRadius = 16;
inline constexpr int buttonRadius = 16;
inline constexpr int themeAnimationMs = 200;

// Loads the shipped fonts from the asset folder and styles the application; Enter then presses a
// focused button as Space does (button_keys.h).
void apply(QApplication& application, const QString& assetFolder);

// The UI font at a point size and weight.
QFont font(qreal pointSize, QFont::Weight weight = QFont::Normal);

// `#rrggbb` for style sheets.
QString css(const QColor& colour);

}
