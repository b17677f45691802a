#pragma once

#include <QString>

// The app's asset folder, as the engine names it at start.
namespace assets {

void setFolder(const QString& folder);
QString folder();
// `relative` inside the asset folder ("images/savo_vodariz_logo.png").
QString path(const QString& relative);

}
