#pragma once

#include "ui/about_dialog.h"

// The program's own facts for its "À propos" dialog, fixed at build time: its version, the service
// address it is built for and the components of packaging/components.list for this system, with
// the versions the build found (cmake/Components.cmake).
namespace shipped_components {

QString programVersion();
QString serviceAddress();
// The list's rows in its order; each licence file as this installation holds it (on Windows in the
// program's licences folder, on Linux where Debian keeps each package's copyright).
QList<AboutComponent> components();
AboutContents aboutContents();

}
