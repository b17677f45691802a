#include "action_dialog.h"

#include "tontine_api/failures.h"
#include "ui/busy_button.h"
#include "ui/detached.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QFrame>
#include <QLayout>
#include <QLineEdit>

const QString ActionDialog::unknownOutcomeText = QStringLiteral(
    "Réponse du serveur illisible : l’opération a peut-être été enregistrée. Vérifiez avant de recommencer.");

ActionDialog::ActionDialog(QWidget* page, const QString& title, QWidget* content, const QString& confirmText)
    : dialogs::Frame(page, title, content, confirmText), busy(new BusyButton(confirmText, panel())), page(page)
{
    // The frame's plain confirm button gives way to one that shows the request under way.
    QPushButton* plain = confirmButton();
    if (QLayoutItem* replaced = panel()->layout()->replaceWidget(plain, busy))
        delete replaced;
    plain->hide();
    plain->setEnabled(false);
    busy->setMinimumHeight(40);
    busy->setMinimumWidth(busy->sizeHint().width());
    connect(busy, &QPushButton::clicked, this, &ActionDialog::accept);
    // Enter in a field confirms as the button does, under the same guard against a second send.
    for (QLineEdit* field : content->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::returnPressed, this, &ActionDialog::accept);
}

bool ActionDialog::isSending() const
{
    return busy->isBusy();
}

TextField* ActionDialog::numberField(const QString& label, const QString& icon, const QString& text, QWidget* parent)
{
    auto* field = new TextField(label, icon, parent);
    field->edit()->setText(text);
    field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

void ActionDialog::accept()
{
    if (isClosing() || isSending() || !ready())
        return;
    busy->setBusy(true);
    runDetached(run(this, page, send(), afterUnknownOutcome));
}

QCoro::Task<> ActionDialog::run(QPointer<ActionDialog> self, QPointer<QWidget> page, QCoro::Task<> request,
                                std::function<void()> afterUnknownOutcome)
{
    try {
        co_await std::move(request);
    } catch (const TontineApiException& refused) {
        if (self)
            self->busy->setBusy(false);
        // Also after the dialog was dismissed: the manager learns that nothing was recorded.
        if (page)
            snack_bar::show(page, refused.message);
        co_return;
    } catch (const Failure& failure) {
        if (self)
            self->busy->setBusy(false);
        if (!failure.afterSending)
            throw;
        // The server may have recorded the money: the manager is told to check before sending again,
        // also after the dialog was dismissed.
        if (page) {
            snack_bar::showUntilDismissed(page, unknownOutcomeText);
            if (afterUnknownOutcome)
                afterUnknownOutcome();
        }
        co_return;
    } catch (...) {
        if (self)
            self->busy->setBusy(false);
        // Not for the manager's eyes: it goes to the report of uncaught errors.
        throw;
    }
    if (!self || !page || self->isClosing())
        co_return;
    self->busy->setBusy(false);
    self->dialogs::Frame::accept();
    emit self->recorded();
}
