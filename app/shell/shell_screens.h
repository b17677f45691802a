#pragma once

class QString;
class QWidget;
class TontineApi;
struct RoleTabTables;

// The two screens that take each other's place: sign-in leads to the home shell, sign-out back to a
// fresh login screen. Each page makes the other through here, so neither includes the other.
namespace shell_screens {

QWidget* login(TontineApi& api, const RoleTabTables& tabs);
QWidget* home(TontineApi& api, const RoleTabTables& tabs, bool isAdmin, const QString& displayName);

}
