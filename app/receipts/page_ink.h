#pragma once

#include <QColor>

// What every page the program prints shares: its colours, and its layout unit (tenths of a point,
// drawn scaled to the device, so that a preview of a few hundred pixels and a 300 dpi file wrap their
// lines at the same words).
namespace page_ink {

inline const QColor brand(0xFF07314E);
inline const QColor blueInk(0xFF17354A);
inline const QColor blueGrey(0xFF6B7B88);
inline const QColor rule(0xFFD5E3EB);
inline const QColor tint(0xFFEFF5F8);

constexpr qreal perPoint = 10;
constexpr qreal perMillimetre = perPoint * 72 / 25.4;

}
