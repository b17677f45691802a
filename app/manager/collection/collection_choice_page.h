#pragma once

#include "manager/collection/collection_choices.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/json.h"

#include <QWidget>

#include <memory>
#include <vector>

class AppBar;
class AsyncView;
class QListView;
class QStandardItemModel;
class TontineApi;

// "Collecte": where a collector's round starts. It lists the company's groups, then the
// periodicities of the cards without a group, each with its count of cards; choosing one opens its
// collection sheet. The cards and their holders are the manager's usual reads, so the page also
// opens from the offline copy, which the sheet is told.
class CollectionChoicePage : public QWidget {
    Q_OBJECT
public:
    // `desk` names the signed-in manager on the round's receipt and opens it once saved.
    CollectionChoicePage(TontineApi& api, ReceiptDesk desk, QWidget* parent = nullptr);

    AsyncView* view() const { return body; }
    // The list of choices once loaded, else null.
    QListView* choiceList() const;
    const std::vector<CollectionChoice>& choices() const { return shown; }
    // Opens the sheet of the choice at `index` in `choices()`.
    void open(size_t index);

private:
    struct Source {
        Json cards;
        Json clients;
        bool fromOfflineCopy = false;
    };

    void reload();
    QWidget* build(Source source);

    TontineApi& api;
    const ReceiptDesk desk;
    AppBar* bar;
    AsyncView* body;
    std::shared_ptr<const Source> source;
    std::vector<CollectionChoice> shown;
};
