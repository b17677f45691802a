#pragma once

class QWidget;

// Targets with screens run in a widget application on the offscreen platform, styled as the program
// is, created once for the process.
namespace widget_application {

// Shows `page` in the run's window and paints it, as the screen would.
void showAndPaint(QWidget* page);
// Paints the run's window again, with what is open on top of the page.
void paint();
// Closes whatever is left in the run's window (pages, dialogs, message bars).
void clear();

}
