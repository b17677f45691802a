#pragma once

#include "journal/journal_entry.h"
#include "manager/receipt_desk/receipt_offer.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class AppBar;
class JournalDesk;
class JournalEntryModel;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QToolButton;
class TontineApi;

// "Journal": this workstation's money writes of one day (today at first, any day from the date
// picker), the day's figures at the top, the entries "À vérifier" first. The chosen entry's details
// are beside the list, with what can be done about it: "Vérifier maintenant", "C’est celle-ci" and
// "Elle n’y est pas" while it waits (and "Renvoyer (sans risque de doublon)" when it carried a key
// the service deduplicates on), "Renvoyer" once it is known not to be recorded; the receipt of a
// recorded one (made the first time, a DUPLICATA with the same number after).
class JournalPage : public QWidget {
    Q_OBJECT
public:
    // `receipts`: the manager named on a receipt made here, and how a saved one opens.
    explicit JournalPage(TontineApi& api, ReceiptDesk receipts = {}, QWidget* parent = nullptr);

    void showDay(const QDate& day);
    // Only the entries of `state`; none shows every entry.
    void setStateFilter(std::optional<JournalEntry::State> state);
    // Reads the day again from the journal.
    void reload();
    // "Renvoyer" on the chosen entry: asks once, then sends it again as a new entry.
    void askResend();
    // "Renvoyer (sans risque de doublon)" on the chosen entry: asks once, then sends it again under its
    // own key, as the same entry.
    void askResendWithKey();

    QDate day() const { return shownDay; }
    JournalEntryModel* model() const { return entries; }
    QListView* list() const { return view; }
    QLabel* dayLabel() const { return dayTitle; }
    QLabel* figuresLabel() const { return figures; }
    QLabel* detailsLabel() const { return details; }
    QComboBox* stateBox() const { return stateChoice; }
    QPushButton* checkButton() const { return check; }
    QPushButton* thisOneButton() const { return thisOne; }
    QPushButton* notThereButton() const { return notThere; }
    QPushButton* resendButton() const { return resend; }
    QPushButton* resendWithKeyButton() const { return resendKeyed; }
    // "Reçu" on a recorded entry not yet given one; "Réimprimer le reçu (DUPLICATA)" once it went out.
    QPushButton* receiptButton() const { return receipt; }
    // "Arrêté de caisse": the close of the day shown, for the signed-in manager.
    QPushButton* dayCloseButton() const { return dayClose; }
    void openDayClose();
    // What the check of the receipts' and closes' chain found when the screen opened; hidden when all
    // holds.
    QLabel* chainLabel() const { return chainWarning; }
    // Opens the chosen entry's receipt.
    void openReceipt();
    // The entry shown beside the list, if any.
    std::optional<JournalEntry> chosen() const;

private:
    void chooseDay();
    void showChosen();
    void settle(bool isThere);
    void reloadSoon();
    using Resend = QCoro::Task<> (*)(QPointer<JournalPage> self, JournalDesk& desk, qint64 number);
    // Asks once before `resendIt` sends `entry` again: what it is, then what sending it again does.
    void askOnce(const JournalEntry& entry, const QString& title, const QString& consequence, const QString& name,
                 Resend resendIt);
    static QCoro::Task<> resendEntry(QPointer<JournalPage> self, JournalDesk& desk, qint64 number);
    static QCoro::Task<> resendEntryWithKey(QPointer<JournalPage> self, JournalDesk& desk, qint64 number);

    TontineApi& api;
    JournalDesk& desk;
    const ReceiptDesk receipts;
    QDate shownDay;
    std::optional<JournalEntry::State> stateFilter;
    bool reloadPlanned = false;
    AppBar* bar;
    QToolButton* dayAction;
    QToolButton* checkAction;
    QLabel* dayTitle;
    QLabel* figures;
    QComboBox* stateChoice;
    JournalEntryModel* entries;
    QListView* view;
    QLabel* empty;
    QLabel* details;
    QPushButton* check;
    QPushButton* thisOne;
    QPushButton* notThere;
    QPushButton* resend;
    QPushButton* resendKeyed;
    QPushButton* receipt;
    QPushButton* dayClose;
    QLabel* chainWarning;
};
