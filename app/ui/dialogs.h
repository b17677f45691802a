#pragma once

#include "overlay.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

// Modal dialogs over the window.
namespace dialogs {

// A centred dialog: a title, the content, then "Annuler" and a confirm button. A tap outside it and
// Escape close it as "Annuler" does: closed(false). The confirm button calls accept().
class Frame : public Overlay {
    Q_OBJECT
public:
    Frame(QWidget* anchor, const QString& title, QWidget* content,
          const QString& confirmText = QStringLiteral("Valider"));

    QPushButton* cancelButton() const { return cancel; }
    QPushButton* confirmButton() const { return confirm; }
    QString title() const;
    QWidget* content() const { return inner; }
    // Another action, between "Annuler" and the confirm button; the caller connects it.
    QPushButton* addButton(const QString& text);

protected:
    QRect panelGeometry(const QRect& area) const override;
    // The widest the panel grows (a question needs no more; a table may).
    int widestPanel = 560;

private:
    QLabel* heading;
    QWidget* inner;
    QHBoxLayout* buttons;
    QPushButton* cancel;
    QPushButton* confirm;
};

}
