#pragma once

#include "journal/write_outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <set>

class JournalDesk;
class OperationSelection;

// Decides the ticked operations of a selection in one go: one at a time, never two at once, each a
// journal entry sent through the journal's desk, and each operation's outcome written back into the
// selection. An unknown outcome is left to the journal, whose read-back settles it later; the batch
// goes on. It stops at a failure that every next decision would meet as well: the session expired or
// refused (401, 403), the server out of reach, the journal unable to record. Nothing is decided twice:
// an operation sent once by this batch, or that can no longer be ticked when its turn comes (the list
// shows it decided), is not sent. No widgets.
class DecisionBatch : public QObject {
    Q_OBJECT
public:
    // How a decision in one go ended.
    struct Report {
        int chosen = 0;  // ticked when it started
        int decided = 0; // "Validée" or "Rejetée"
        int refused = 0; // "Refusée : …"
        int toCheck = 0; // "À vérifier"
        int notSent = 0; // left ticked: the batch stopped before them, or nothing of theirs left
        int skipped = 0; // no longer to be decided when their turn came
        // Why it stopped before the end; empty when it went through.
        QString stopReason;
        // A failure of the program itself (not of the exchange), for the report of uncaught errors.
        std::exception_ptr unexpected;
    };

    DecisionBatch(JournalDesk& desk, OperationSelection& selection, QObject* parent = nullptr);

    // Approves (or rejects) every ticked operation, in the list's order. A batch under way is not doubled:
    // a second call ends at once with nothing sent.
    QCoro::Task<Report> run(bool approve);
    bool isRunning() const { return running; }

    // Whether every decision after this outcome would fail the same way.
    static bool stopsTheBatch(const WriteOutcome& outcome);
    // "45 décisions enregistrées, 1 refusée, 1 à vérifier." then, when it stopped, why and what is left.
    static QString reportText(const Report& report, bool approve);

signals:
    // The decision of the `done`-th of `total` operations has ended.
    void progressed(int done, int total);

private:
    JournalDesk& desk;
    QPointer<OperationSelection> selection;
    bool running = false;
    // The journal's entries still to be settled, and which operation each decided and how.
    std::map<qint64, std::pair<qint64, bool>> waiting;
};
