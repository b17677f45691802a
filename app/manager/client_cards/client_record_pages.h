#pragma once

#include "tontine_api/json.h"

class QWidget;
class TontineApi;

// The pages a manager reaches for one client, opened on top of the whole home shell.
namespace client_record_pages {

// Opens the client's cards page for this client record (as the server sent it) over the window that
// shows `from`.
void openClientCards(QWidget* from, TontineApi& api, const Json& client);

}
