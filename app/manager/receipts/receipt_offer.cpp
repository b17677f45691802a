#include "receipt_offer.h"

#include "manager/receipts/receipt_dialog.h"
#include "ui/snack_bar.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QPointer>

namespace receipt_offer {

namespace {

QString& signedIn()
{
    static QString name;
    return name;
}

std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> installed;
    return installed;
}

}

void setManagerName(const QString& name)
{
    signedIn() = name;
}

QString managerName()
{
    return signedIn();
}

void setFileOpener(std::function<bool(const QUrl&)> replacement)
{
    opener() = std::move(replacement);
}

bool openFile(const QUrl& file)
{
    return opener() && opener()(file);
}

Receipt forClient(Receipt facts, const Json& client)
{
    facts.clientName = display_name::fullName(client);
    facts.clientCode = answer_values::tryText(client, "code").value_or(QString());
    return facts;
}

void show(QWidget* page, const QString& message, Receipt facts)
{
    facts.recordedAt = QDateTime::currentDateTime();
    facts.managerName = managerName();
    QPointer<QWidget> shown(page);
    snack_bar::show(page, message, actionText, [shown, facts] {
        if (shown)
            (new ReceiptDialog(shown, facts))->open();
    });
}

}
