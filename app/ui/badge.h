#pragma once

#include <QColor>
#include <QLabel>

// A glyph or a short text centred on a filled circle (or a rounded square): the program's icon badges
// and avatars. It paints its own fill, so it needs no style sheet.
class Badge : public QLabel {
public:
    Badge(const QString& text, const QFont& font, int diameter, const QColor& ink, const QColor& fill,
          QWidget* parent = nullptr);

    // An icon of the icon font, `glyphSize` pixels high, on a circle `diameter` wide.
    static Badge* icon(const QString& name, int glyphSize, int diameter, const QColor& ink, const QColor& fill,
                       QWidget* parent = nullptr);

    // Rounded corners of this radius instead of a circle.
    void setCornerRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill;
    int cornerRadius;
};
