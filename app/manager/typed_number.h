#pragma once

#include <QString>

// How the manager's amount fields are read when a form is confirmed.
namespace typed_number {

// The text without blanks at both ends, read as a decimal number with a point as decimal separator
// and an optional exponent; no sign of thousands, no comma. Anything else, the empty text, and
// values that are not finite ("inf", "nan", 1e400) read as 0.
double read(const QString& text);

// Why the text is not an amount that may be sent (read() above 0), in French for the manager, or
// the empty text when it is one.
QString whyNotAnAmount(const QString& text);

}
