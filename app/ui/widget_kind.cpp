#include "widget_kind.h"

#include <QStyle>
#include <QWidget>

#include <iterator>

namespace theme {

void setKind(QWidget* widget, Kind kind)
{
    // The names the style sheet selects, in the order of `Kind`.
    static const char* const names[] = {"mutedText",      "errorText",        "accentText",      "onDarkText",
                                        "onDarkSoftText", "onDarkSubtleText", "transparentList", "tonalIconButton",
                                        "floatingButton", "fieldButton",      "outlinedCard",    "ownArrowCombo",
                                        "dialogPanel",    "sheetPanel"};
    static_assert(std::size(names) == static_cast<std::size_t>(Kind::SheetPanel) + 1);
    widget->setProperty("kind", QString::fromLatin1(names[static_cast<int>(kind)]));
    // A widget already styled picks the new rules up only when styled again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

}
