#include "card_ownership.h"

#include "values/answer_values.h"

namespace card_ownership {

bool ownsCard(const Json& client, const Json& card)
{
    const Json& id = answer_values::at(client, "id");
    if (id.is_null())
        return false;
    const Json& owner = answer_values::at(card, "client_id");
    if (!owner.is_null() && owner == id)
        return true;
    const Json& members = answer_values::at(card, "group_member_ids");
    if (!members.is_array())
        return false;
    for (const Json& member : members)
        if (member == id)
            return true;
    return false;
}

}
