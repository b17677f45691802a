/*
 * Turns a byte string into a square grid of dark and light modules and draws such a grid with a
 * painter. The Matrix is all that passes from encode() to paint(), so one encoded grid can be
 * drawn at several sizes.
 */
#include "qr_code.h"

#include <QPainter>
#include <QRectF>
#include <qrencode.h>

#include <memory>

namespace qr_code {

std::optional<Matrix> encode(const QByteArray& text)
{
    // The text ends at its first zero byte. Version 0 lets libqrencode choose a symbol size that
    // fits, and the deleter frees its memory on both returns.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    Matrix matrix;
    matrix.width = code->width;
    matrix.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    // libqrencode packs flags into each byte; the lowest bit alone is the colour.
    for (std::size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

void paint(QPainter& painter, const QRectF& area, const Matrix& code)
{
    constexpr int quiet = 4;
    // The border counts on both sides: 25 modules in an area 330 wide give 330 / 33 = 10 each.
    const qreal module = area.width() / (code.width + 2 * quiet);
    painter.save();
    // Squares edge to edge: smoothing would leave hairlines between them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < code.width; ++y) {
        // One rectangle per run of dark modules in a row.
        int x = 0;
        while (x < code.width) {
            if (!code.at(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.width && code.at(x, y))
                ++x;
            painter.drawRect(QRectF(area.left() + (quiet + start) * module, area.top() + (quiet + y) * module,
                                    (x - start) * module, module));
        }
    }
    painter.restore();
}

}
