#pragma once

class QWidget;

namespace theme {

// What a widget is. Pages say it; the application's style sheet alone decides how each kind looks.
enum class Kind {
    MutedText,        // grey secondary text: captions, subtitles, summaries
    ErrorText,        // what went wrong, under a field or a form
    AccentText,       // a figure or a glyph in the brand colour
    OnDarkText,       // white text on the brand's dark fills
    OnDarkSoftText,   // softer white text on a dark fill
    OnDarkSubtleText, // light blue text on the dark band and panels
    TransparentList,  // a list drawn straight over its card or page
    TonalIconButton,  // a round icon button on a tinted fill
    FloatingButton,   // a filled button floating over the page
    FieldButton,      // an outlined button that shows a value, left-aligned like a field
    OutlinedCard,     // a card with a thin border
    OwnArrowCombo,    // a drop-down list that draws its own arrow
    DialogPanel,      // the white panel of a dialog
    SheetPanel,       // the white panel of a bottom sheet
};

// Marks `widget` as a `kind`, restyling it if it was already styled.
void setKind(QWidget* widget, Kind kind);

}
