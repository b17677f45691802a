#pragma once

// Gives the home shell each role's tabs: the client's own space and the manager's space.
namespace app_tabs {

void install();

}
