#pragma once

#include "journal/write_outcome.h"
#include "receipts/receipt.h"
#include "tontine_api/failures.h"
#include "ui/dialogs.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>

class BusyButton;
class JournalDesk;
class TextField;

// A dialog of the manager's pages that records one thing on the server when it is confirmed, through
// the journal: the attempt is on disk before it leaves, and a journal that cannot be written sends
// nothing and says why ("Journal indisponible : …"). While its request is under way the confirm
// button is disabled and shows a progress indicator, so a second click cannot record the same money
// twice; the fields and "Annuler" stay usable. A refusal shows the server's message (while the page
// is open) and leaves the dialog as typed. A failure after the request went out (an unreadable
// answer, a connection broken or an answer cut short) leaves the outcome unknown: the page shows
// `unknownOutcomeText` at the bottom of the window until the manager closes it, and the dialog stays
// as typed; when the journal's read-back settles it, the verdict replaces that message. A failure
// before anything was sent leaves it as typed without a message.
// On success, if the page and the dialog are both still shown, the dialog closes and emits `recorded`.
class ActionDialog : public dialogs::Frame {
    Q_OBJECT
public:
    // `page` is the page that opened the dialog; `desk` records and sends.
    ActionDialog(QWidget* page, JournalDesk& desk, const QString& title, QWidget* content, const QString& confirmText);

    // What happened to a write whose outcome is unknown ("Aucune réponse du serveur dans le délai",
    // "Connexion coupée avant la réponse", …; an answer that could not be read when nothing more is
    // known), then that it may have been recorded.
    static QString unknownOutcomeText(Failure::Exchange what = Failure::Exchange::Unreadable);
    // While the journal reads the server back, and when a read could not conclude.
    static QString checkingText(Failure::Exchange what = Failure::Exchange::Unreadable);
    static const QString undecidedText;
    // Shows on `page`, until the manager closes it, what the journal's read-backs find about the
    // unknown outcome of `entry`: that it checks, then the verdict.
    static void followVerdict(QWidget* page, JournalDesk& desk, qint64 entry,
                              Failure::Exchange what = Failure::Exchange::Unreadable);

    BusyButton* confirm() const { return busy; }
    bool isSending() const;
    // What the last request sent, for the receipt once it is recorded: the operation, the amount, the
    // card's or the loan's code. The page adds what it knows of the client.
    const Receipt& sentFacts() const { return sent; }
    // The journal's entry of the write last recorded; 0 before one.
    qint64 recordedEntry() const { return entry; }
    // Runs after an unknown outcome while the page is open, also when the dialog was dismissed in the
    // meantime (which is why it is not a signal of the dialog).
    void onUnknownOutcome(std::function<void()> action) { afterUnknownOutcome = std::move(action); }

public slots:
    // "Valider"/"Créer"/"Enregistrer": sends when the values pass the checks, else does nothing.
    void accept() override;

signals:
    void recorded();

protected:
    // Whether the values as typed may be sent.
    virtual bool ready() const = 0;
    // Records and sends the write of the values as typed, through `desk`. It reads the dialog before
    // its first wait only.
    virtual QCoro::Task<WriteOutcome> send() = 0;

    // Filled by send() before its first wait.
    Receipt sent;
    JournalDesk& desk;

    // A labelled amount field (any text accepted; read when the dialog is confirmed).
    static TextField* numberField(const QString& label, const QString& icon, const QString& text, QWidget* parent);

private:
    static QCoro::Task<> run(QPointer<ActionDialog> self, QPointer<QWidget> page, QPointer<JournalDesk> desk,
                             QCoro::Task<WriteOutcome> request, std::function<void()> afterUnknownOutcome);

    BusyButton* busy;
    QPointer<QWidget> page;
    qint64 entry = 0;
    std::function<void()> afterUnknownOutcome;
};
