#pragma once

#include "receipts/receipt.h"
#include "tontine_api/json.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The receipt a manager may ask for once an operation is recorded: the snack bar that tells it offers
// "Reçu", which opens the receipt dialog. Nothing here runs for a refused operation or one whose
// outcome is unknown: the pages call it on a recorded one only.
namespace receipt_offer {

inline const QString actionText = QStringLiteral("Reçu");

// The manager signed in, named on receipts.
void setManagerName(const QString& name);
QString managerName();

// How a saved receipt is opened: the program installs its URL launcher; false when it could not be.
void setFileOpener(std::function<bool(const QUrl&)> opener);
bool openFile(const QUrl& file);

// `facts` with the client's name and code, as the client record gives them.
Receipt forClient(Receipt facts, const Json& client);

// Shows `message` with the action "Reçu". The receipt is dated now, and names the signed-in manager.
void show(QWidget* page, const QString& message, Receipt facts);

}
