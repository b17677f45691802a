#pragma once

#include "row_list_model.h"
#include "tontine_api/json.h"
#include "ui/tab_page.h"

class AsyncView;
class TontineApi;

// The client's second tab: the collection groups they belong to, read-only.
class GroupsPage : public TabPage {
    Q_OBJECT
public:
    explicit GroupsPage(TontineApi& api, QWidget* parent = nullptr);

    void redraw() override;

    AsyncView* view() const { return asyncView; }

    // The rows of the answer's list, in its order; an element that cannot be shown is a TypeFailure.
    static std::vector<RowListModel::Row> groupRows(const Json& groups);

private:
    static QWidget* buildContent(const Json& groups);

    TontineApi& api;
    AsyncView* asyncView;
};
