#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

class QPainter;
class QRectF;

// A QR code of a short text, made by libqrencode, drawn as black squares on any paint device.
namespace qr_code {

struct Matrix {
    int width = 0;          // modules on a side, without the quiet zone
    std::vector<bool> dark; // row by row
    bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Error correction level M (15 % of the code may be lost); none when the text does not fit.
std::optional<Matrix> encode(const QByteArray& text);

// Draws the code in the square `area` with the white quiet zone of four modules the readers need
// around it.
void paint(QPainter& painter, const QRectF& area, const Matrix& code);

}
