#include "proxy_credentials_dialog.h"

#include "ui/text_field.h"

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QWidget* credentialsForm(const QString& proxyHost, TextField*& user, TextField*& password)
{
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* intro = new QLabel(QStringLiteral("Le proxy %1 demande un identifiant et un mot de passe pour accéder au "
                                            "serveur.")
                                 .arg(proxyHost),
                             form);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    user = new TextField(QStringLiteral("Identifiant du proxy"), QStringLiteral("person"), form);
    layout->addWidget(user);
    password = new TextField(QStringLiteral("Mot de passe du proxy"), QStringLiteral("lock"), form);
    password->setPassword(true);
    layout->addWidget(password);
    return form;
}

}

ProxyCredentialsDialog::ProxyCredentialsDialog(QWidget* window, const QString& proxyHost)
    : dialogs::Frame(window, QStringLiteral("Connexion au proxy"), credentialsForm(proxyHost, user, password),
                     QStringLiteral("Valider"))
{
    connect(user->edit(), &QLineEdit::returnPressed, password->edit(), qOverload<>(&QWidget::setFocus));
    connect(password->edit(), &QLineEdit::returnPressed, this, &ProxyCredentialsDialog::accept);
}

std::optional<ProxyCredentials> ProxyCredentialsDialog::ask(QWidget* window, const QString& proxyHost)
{
    QPointer<ProxyCredentialsDialog> dialog = new ProxyCredentialsDialog(window, proxyHost);
    std::optional<ProxyCredentials> answer;
    QEventLoop loop;
    connect(dialog, &Overlay::closed, &loop, [&](bool accepted) {
        if (accepted && !dialog->user->text().isEmpty())
            answer = ProxyCredentials{dialog->user->text(), dialog->password->text()};
        loop.quit();
    });
    // A dialog whose window goes away closes without a word.
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->open();
    dialog->user->edit()->setFocus();
    loop.exec();
    return answer;
}
