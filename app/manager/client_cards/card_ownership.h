#pragma once

#include "tontine_api/json.h"

namespace card_ownership {

// Whether the card record belongs to the client record: its "client_id" is the client's "id", or
// its "group_member_ids" lists it. JSON equality: 5 equals 5.0, the text "5" never equals 5. A
// client without an id owns nothing.
bool ownsCard(const Json& client, const Json& card);

}
