#pragma once

#include "ui/fitted_label.h"

#include <QString>

class QFrame;
class QWidget;

// The texts and row cards of the client's screens. Every text from the server is shown as plain
// text, never interpreted as markup.
namespace row_card {

// A label for a text that may come from the server: plain text that wraps inside its card.
FittedLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// A white card holding one row: the leading widget (if any), the title and, when not empty, a grey subtitle.
QFrame* make(QWidget* leading, const QString& title, const QString& subtitle = QString(), QWidget* parent = nullptr);

}
