/*
 * Turns the colours and sizes of theme.h into the look of the whole application. `apply` is the
 * entry point and its steps depend on each other: the fonts are loaded, which settles the family
 * name kept in `uiFamily`, then the default font, the palette and the style sheet are set on the
 * application. `styleSheet` fills a template with those same constants, using `css` to write the
 * colours, so the palette and the sheet draw on one set of values. `font` reads the shared
 * `uiFamily` on each call, so a font built before `apply` may name a family that the machine does
 * not have.
 */
#include "theme.h"

#include "button_keys.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>

#include <utility>

namespace theme {

namespace {

// The one piece of state that changes here: `apply` replaces it when neither the shipped fonts nor
// the system offer this family, and `font` reads it. Fonts already handed out keep the name they
// were built with.
QString uiFamily = QStringLiteral("Noto Sans");

// The `kind` values must match the names that `setKind` writes, letter for letter: a selector that
// matches no widget fails silently. Property selectors are evaluated when a widget is styled, so
// changing a property later needs a restyle, as `setKind` does. A thicker focus border is
// generally paid for with less padding, so that the text does not move: a text field goes from 1 +
// 12 to 2 + 11 pixels at the top, a filled button from 0 + 12 to 3 + 9. Some shades are written
// out directly, such as the hover fill #0B4D6D, and do not follow a change in theme.h.
QString styleSheet()
{
    // Every look of the program, selected by object names (variants and unique pieces) and by the
    // `kind` property (what a widget is). Colours and sizes are named `@...` and filled in below.
    // Every control that takes the keyboard shows a teal ring while it has the focus (the `:focus`
    // rules; painted rows and chips draw theirs). The ring says it alone: the platform style's own
    // focus frame (dotted on Windows) is left out.
    QString sheet = QStringLiteral(R"(
QWidget#page { background: @background; }
QLineEdit {
    background: @onPrimary; color: @onSurface; border: 1px solid @fieldBorder; border-radius: @fieldRadiuspx;
    padding: 12px 14px; font-size: 11pt; selection-background-color: @secondary;
}
QLineEdit:focus { border: 2px solid @secondary; padding: 11px 13px; }
QPushButton#filled {
    background: @primary; color: @onPrimary; border: none; border-radius: @buttonRadiuspx;
    padding: 12px 20px; font-size: 11pt; font-weight: 700;
}
QPushButton#filled:hover { background: #0B4D6D; }
QPushButton#filled:disabled { background: #9FB1BE; }
QPushButton#filled[kind="floatingButton"] { border-radius: 16px; padding: 14px 22px 14px 18px; }
QPushButton#outlined {
    background: transparent; color: @primary; border: 1px solid @fieldBorder; border-radius: @buttonRadiuspx;
    padding: 11px 20px; font-size: 11pt; font-weight: 600;
}
QPushButton#outlined:hover { background: @secondaryContainer; }
QPushButton#outlined:disabled { color: #9FB1BE; border-color: #D5DEE4; }
QTreeView { border: 1px solid @fieldBorder; border-radius: 8px; background: @onPrimary; }
QTreeView::item { padding: 4px 2px; }
QTreeView QHeaderView::section {
    background: @background; color: @onSurface; border: none; border-bottom: 1px solid @fieldBorder;
    padding: 6px 4px; font-weight: 600;
}
QPushButton#outlined[kind="fieldButton"] { text-align: left; font-weight: 500; color: @onSurface; }
QPushButton#text { background: transparent; color: @primary; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton#text:hover { background: @secondaryContainer; border-radius: 12px; }
QPushButton#segmentLeft, QPushButton#segmentRight {
    background: @onPrimary; color: @onSurface; border: 1px solid @fieldBorder; padding: 8px 12px; font-weight: 600;
}
QPushButton#segmentLeft:checked, QPushButton#segmentRight:checked {
    background: @primaryContainer; color: @primary; border-color: @secondary;
}
QPushButton#segmentLeft { border-top-left-radius: 22px; border-bottom-left-radius: 22px; border-right: none; }
QPushButton#segmentRight { border-top-right-radius: 22px; border-bottom-right-radius: 22px; }
QToolButton[kind="tonalIconButton"] { border: none; border-radius: 22px; background: @secondaryContainer; }
QToolButton[kind="tonalIconButton"]:hover { background: @primaryContainer; }
QToolButton#appBarAction { border: none; border-radius: 22px; background: transparent; }
QToolButton#appBarAction:hover { background: rgba(255,255,255,0.14); }
QToolButton#appBarAction::menu-indicator { image: none; width: 0; }
QToolButton#navigationDestination {
    border: none; background: transparent; color: @muted; font-weight: 500; padding-top: 2px;
}
QToolButton#navigationDestination[current="true"] { color: @onSurface; font-weight: 700; }
QToolButton#chipClose { border: none; border-radius: 10px; background: transparent; }
QToolButton#chipClose:hover { background: rgba(0,0,0,0.08); }
QComboBox {
    background: @onPrimary; color: @onSurface; border: 1px solid @fieldBorder; border-radius: @fieldRadiuspx;
    padding: 10px 14px; font-size: 11pt;
}
QComboBox:focus { border: 2px solid @secondary; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox[kind="ownArrowCombo"] { padding: 8px 14px; }
QComboBox[kind="ownArrowCombo"]::drop-down { width: 36px; }
QComboBox[kind="ownArrowCombo"]::down-arrow { image: none; }
QComboBox[kind="ownArrowCombo"] QAbstractItemView {
    background: @onPrimary; border: 1px solid @fieldBorder; outline: none; padding: 6px;
    selection-background-color: @secondaryContainer; selection-color: @onSurface;
}
QComboBox[kind="ownArrowCombo"] QAbstractItemView::item { min-height: 36px; padding: 0 8px; }
QFrame#card { background: @onPrimary; border-radius: @cardRadiuspx; border: none; }
QFrame#card[kind="outlinedCard"] { border: 1px solid @fieldBorder; }
QFrame#summaryPanel {
    border-radius: @cardRadiuspx;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @primary, stop:1 @primaryGradientEnd);
}
QFrame#profileCount { background: @secondaryContainer; border-radius: 18px; }
QFrame#divider { background: @fieldBorder; }
QFrame#overlayPanel[kind="dialogPanel"] { background: @onPrimary; border-radius: 28px; }
QFrame#overlayPanel[kind="sheetPanel"] {
    background: @onPrimary; border-top-left-radius: 28px; border-top-right-radius: 28px;
}
QFrame#sheetHandle { background: @fieldBorder; border-radius: 2px; }
QLabel#snackBar { background: @onSurface; color: white; border-radius: 10px; padding: 14px 18px; }
QPushButton#snackAction {
    background: transparent; color: @secondary; border: none; border-radius: 8px; padding: 8px 10px; font-weight: 700;
}
QPushButton#snackAction:hover { background: rgba(255,255,255,0.12); }
QPushButton#snackAction:focus { border: 2px solid @secondary; padding: 6px 8px; }
QLabel#appBarTitle { color: white; }
QLabel[kind="mutedText"] { color: @muted; }
QLabel[kind="errorText"] { color: @error; }
QLabel[kind="accentText"] { color: @primary; }
QLabel[kind="onDarkText"] { color: @onPrimary; }
QLabel[kind="onDarkSoftText"] { color: rgba(255,255,255,0.88); }
QLabel[kind="onDarkSubtleText"] { color: @lightBlue; }
QListView[kind="transparentList"] { background: transparent; border: none; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollArea { border: 2px solid transparent; border-radius: 12px; }
QScrollArea:focus { border-color: @secondary; }
QToolTip { color: @onPrimary; background: @onSurface; border: none; padding: 4px 8px; }
QPushButton:focus, QToolButton:focus { outline: none; }
QPushButton#filled:focus { border: 3px solid @secondary; padding: 9px 17px; }
QPushButton#filled[kind="floatingButton"]:focus { padding: 11px 19px 11px 15px; }
QPushButton#outlined:focus { border: 2px solid @secondary; padding: 10px 19px; }
QPushButton#text:focus { border: 2px solid @secondary; border-radius: 12px; padding: 6px 10px; }
QPushButton#segmentLeft:focus, QPushButton#segmentRight:focus { border: 2px solid @secondary; padding: 7px 11px; }
QToolButton[kind="tonalIconButton"]:focus { border: 2px solid @secondary; }
QToolButton#appBarAction:focus { border: 2px solid @onPrimary; }
QToolButton#navigationDestination:focus { border: 2px solid @secondary; border-radius: 16px; padding-top: 0; }
QToolButton#chipClose:focus { border: 2px solid @secondary; }
QCalendarWidget QWidget#qt_calendar_navigationbar { background: @onPrimary; }
QCalendarWidget QToolButton { border: none; border-radius: 18px; background: transparent; color: @onSurface; }
QCalendarWidget QToolButton:hover { background: @secondaryContainer; }
QCalendarWidget QToolButton:focus { border: 2px solid @secondary; }
QCalendarWidget QToolButton#qt_calendar_prevmonth, QCalendarWidget QToolButton#qt_calendar_nextmonth {
    min-width: 36px; min-height: 36px;
}
QCalendarWidget QToolButton#qt_calendar_monthbutton, QCalendarWidget QToolButton#qt_calendar_yearbutton {
    font-size: 11pt; font-weight: 700; padding: 6px 10px; border-radius: 12px;
}
QCalendarWidget QToolButton#qt_calendar_monthbutton::menu-indicator { image: none; width: 0; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: #C3D2DC; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 36px; }
QScrollBar::handle:horizontal { min-width: 36px; }
QScrollBar::handle:hover { background: @secondary; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    // Longer names first, so that no name is replaced inside a longer one.
    const std::pair<const char*, QString> values[] = {
        {"@primaryGradientEnd", css(primaryGradientEnd)},
        {"@primaryContainer", css(primaryContainer)},
        {"@secondaryContainer", css(secondaryContainer)},
        {"@primary", css(primary)},
        {"@onPrimary", css(onPrimary)},
        {"@secondary", css(secondary)},
        {"@onSurface", css(onSurface)},
        {"@error", css(error)},
        {"@background", css(background)},
        {"@fieldBorder", css(fieldBorder)},
        {"@muted", css(muted)},
        {"@lightBlue", css(lightBlue)},
        {"@fieldRadius", QString::number(fieldRadius)},
        {"@buttonRadius", QString::number(buttonRadius)},
        {"@cardRadius", QString::number(cardRadius)},
    };
    // Each pass replaces every occurrence of one name in the text left by the passes before it.
    // With `@primary` first, `@primaryContainer` would become `#07314eContainer`, which is no
    // colour. `@onPrimary` runs no such risk, since the `@` is part of the searched text. A size
    // name stops where the unit begins: `@fieldRadiuspx` becomes `16px`. The inserted values
    // contain no `@`, so a later pass cannot alter them. A new name in the sheet needs its own
    // entry in the table, or it stays there as plain text.
    for (const auto& [name, value] : values)
        sheet.replace(QLatin1String(name), value);
    return sheet;
}

}

// The alpha part is dropped: `primary`, 0xFF07314E, gives `#07314e`. A translucent colour cannot
// pass through here, which is why the sheet writes those as `rgba(...)`.
QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

// The family is looked up at the time of the call, so call this after `apply` to get the family
// that was settled on.
QFont font(qreal pointSize, QFont::Weight weight)
{
    QFont result(uiFamily);
    // The size must be above zero, as Qt refuses any other and keeps the font's default size. The
    // F variant accepts fractions such as 10.5.
    result.setPointSizeF(pointSize);
    result.setWeight(weight);
    return result;
}

// Needs a constructed QApplication, since the font database and the default font depend on it. A
// missing or empty font folder is no failure: the text then uses the system's copy of the UI
// family, or else the platform's default family.
void apply(QApplication& application, const QString& assetFolder)
{
    // The system's fonts are read first, so that each shipped font takes the place of a system font
    // of the same name: the icon font is also a system font, as slower compressed files.
    const bool systemHasUiFamily = QFontDatabase::hasFamily(uiFamily);
    const QDir fonts(assetFolder + QStringLiteral("/fonts"));
    // Family names as the font files themselves declare them, which can differ from the file
    // names. Only membership is tested, so a family listed twice, once for its regular and once
    // for its bold file, does no harm.
    QStringList loaded;
    // Every face is added before any text is measured: a face added later empties the font cache, so
    // that every text on screen is shaped and laid out again.
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        // `entryList` returns bare file names, so the folder is put back in front. The result is
        // -1 for a file that cannot be loaded as a font; such a file is skipped and the others
        // still load.
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        // One file can hold several families, hence a list is appended rather than a single name.
        if (id >= 0)
            loaded += QFontDatabase::applicationFontFamilies(id);
    }
    // The fallback applies only when both sources lack the family; either one alone is enough to
    // keep it. It has to be read before `setFont` below, while the application font is still the
    // platform's own: afterwards it would return the very name found to be missing.
    if (!loaded.contains(uiFamily) && !systemHasUiFamily)
        uiFamily = QApplication::font().family();

    // Comes after the family is settled, because `font` copies the name into the result. These 10
    // points are the base for text whose style rule gives no size, such as the `text` buttons;
    // rules with a `font-size` override it.
    application.setFont(font(10));
    // The palette serves what is painted from palette roles rather than by a style rule. Roles not
    // set below keep their default colours. `setColor` without a colour group sets the active,
    // inactive and disabled states alike, so the greyed look of a disabled filled or outlined
    // button comes from the sheet's `:disabled` rules.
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
    // Replaces any application style sheet set earlier and restyles the widgets that already
    // exist, which is costly with many on screen; calling `apply` before the windows are built
    // avoids that work.
    application.setStyleSheet(styleSheet());
    // Every screen and dialog gets the theme: the keys its buttons answer go with it.
    button_keys::install();
}

}
