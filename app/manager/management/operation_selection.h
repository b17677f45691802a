#pragma once

#include "tontine_api/json.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The operations ticked on "Opérations récentes" for a decision in one go, kept by "id" across
// reloads of the list, and what that decision came to for each. An operation can be ticked when it can
// be decided and the list does not already show it decided. No widgets: the page's cards, its count
// line and the batch that sends the decisions all read it.
class OperationSelection : public QObject {
    Q_OBJECT
public:
    // What the last decision in one go came to for an operation.
    enum class Outcome {
        None,
        Sending,     // under way
        Approved,    // "Validée"
        Rejected,    // "Rejetée"
        Refused,     // "Refusée : <message du serveur>"
        ToCheck,     // "À vérifier": no readable answer; the journal reads the server back
        NotRecorded, // the journal's read-back found it not taken
    };
    // What a decision's journal entry keeps of the operation, as the list showed it.
    struct Item {
        qint64 id = 0;
        QString type;
        double amount = 0;
        QString client;
        QString cardCode;
    };

    explicit OperationSelection(QObject* parent = nullptr);

    // The list as it is now shown: a tick on an operation it no longer holds, or holds decided, goes.
    void setOperations(const std::vector<Json>& records);
    // Whether a record can be ticked: an integer "id", a numeric "amount", and a "status" that is
    // not already a decision's ("VALIDEE", "REJETEE").
    static bool tickable(const Json& record);
    // Whether the list's operation with this "id" can be ticked: a tickable record that was not
    // decided here (nor is waiting for the journal to say whether it was).
    bool isTickable(qint64 id) const;
    // The list's operation with this "id", when it can be ticked.
    std::optional<Item> item(qint64 id) const;

    bool isTicked(qint64 id) const { return ticks.contains(id); }
    // Ticks or unticks; ignored for an operation that cannot be ticked and while decisions are sent.
    void setTicked(qint64 id, bool ticked);
    void toggle(qint64 id) { setTicked(id, !isTicked(id)); }
    // "Tout cocher": every operation of the list that can be ticked, or none.
    void setAllTicked(bool ticked);
    bool allTicked() const;
    int tickableCount() const;
    int count() const { return int(ticks.size()); }
    // The ticked operations in the order of the list.
    std::vector<Item> ticked() const;

    // "3 opérations cochées · DEPOT (2) : 7500.5 FCFA · PRET (1) : 1000 FCFA"; "Aucune opération
    // cochée" when none is.
    QString countText() const;
    // The totals alone, per type in the order the types first come: "DEPOT (2) : 7500.5 FCFA · …".
    QString totalsText() const;

    // While decisions are sent the ticks stay as they are.
    void setLocked(bool locked);
    bool isLocked() const { return locked; }

    // The line under the count: how far a decision in one go has come, then what it came to. A change
    // of the ticks clears it.
    void setNote(const QString& text);
    QString note() const { return noteText; }

    void setOutcome(qint64 id, Outcome outcome, const QString& message = QString());
    Outcome outcome(qint64 id) const;
    // "Validée", "Rejetée", "Refusée : …", "À vérifier", "Non enregistrée : …", "Envoi…"; empty for none.
    QString outcomeText(qint64 id) const;

signals:
    // A tick or an outcome changed.
    void changed();

private:
    std::vector<Item> items;
    std::map<qint64, std::size_t> rowOf;
    std::set<qint64> ticks;
    std::map<qint64, std::pair<Outcome, QString>> outcomes;
    bool locked = false;
    QString noteText;
};
