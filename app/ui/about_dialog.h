#pragma once

#include "dialogs.h"

#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// What the "À propos" dialog shows: the program's version, the service it is built for, and each
// component it ships or links, with the file holding its licence texts.
struct AboutComponent {
    QString id;
    QString name;
    QString version;
    QString licence;
    QString textFile;
};

struct AboutContents {
    QString version;
    QString serviceAddress;
    QList<AboutComponent> components;
};

// "À propos de SAVO-VODARIZ": the version, the service address and the table of components; Enter,
// a double click or "Voir la licence" shows the chosen component's licence texts in the dialog,
// "Retour à la liste" goes back. Escape and "Fermer" close it.
class AboutDialog : public dialogs::Frame {
    Q_OBJECT
public:
    AboutDialog(QWidget* anchor, AboutContents contents);

    QTreeWidget* componentTable() const { return table; }
    QPlainTextEdit* licenceView() const { return text; }
    QPushButton* licenceButton() const { return toggle; }
    bool showsLicence() const;
    // Shows the licence texts of the component at `row` of the table.
    void showLicence(int row);
    void showList();

private:
    AboutContents contents;
    QStackedWidget* pages;
    QTreeWidget* table;
    QLabel* licenceTitle;
    QPlainTextEdit* text;
    QPushButton* toggle;
};
