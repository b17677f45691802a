#include "receipt_offer.h"

#include "manager/receipt_desk/receipt_dialog.h"
#include "ui/snack_bar.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QPointer>

namespace receipt_offer {

Receipt forClient(Receipt facts, const Json& client)
{
    facts.clientName = display_name::fullName(client);
    facts.clientCode = answer_values::tryText(client, "code").value_or(QString());
    return facts;
}

void show(QWidget* page, const QString& message, Receipt facts, const ReceiptDesk& desk)
{
    facts.recordedAt = QDateTime::currentDateTime();
    facts.managerName = desk.managerName;
    QPointer<QWidget> shown(page);
    snack_bar::show(page, message, actionText, [shown, facts, openFile = desk.openFile] {
        if (shown)
            (new ReceiptDialog(shown, facts, openFile))->open();
    });
}

}
