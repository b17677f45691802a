#include "about_dialog.h"

#include "page_layout.h"
#include "theme.h"

#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QLabel* factValue(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(theme::font(10.5, QFont::DemiBold));
    return label;
}

QString licenceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Le texte de la licence est introuvable : %1").arg(path);
    return QString::fromUtf8(file.readAll());
}

// Enter on a row shows its licence, as a double click does.
class ComponentTable : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> activated;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() && activated) {
            activated();
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

}

AboutDialog::AboutDialog(QWidget* anchor, AboutContents given)
    : dialogs::Frame(anchor, QStringLiteral("À propos de SAVO-VODARIZ"), new QStackedWidget, QStringLiteral("Fermer")),
      contents(std::move(given))
{
    pages = static_cast<QStackedWidget*>(content());
    cancelButton()->hide();
    widestPanel = 780;

    auto* listPage = new QWidget(pages);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    auto* facts = new QFormLayout;
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setHorizontalSpacing(16);
    facts->setVerticalSpacing(6);
    auto* version = factValue(contents.version, listPage);
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* service = factValue(contents.serviceAddress, listPage);
    service->setObjectName(QStringLiteral("aboutService"));
    facts->addRow(page_layout::secondaryText(QStringLiteral("Version"), listPage), version);
    facts->addRow(page_layout::secondaryText(QStringLiteral("Service"), listPage), service);
    listLayout->addLayout(facts);

    listLayout->addWidget(page_layout::sectionTitle(QStringLiteral("Composants"), listPage));
    auto* components = new ComponentTable(listPage);
    table = components;
    table->setAccessibleName(QStringLiteral("Composants"));
    table->setColumnCount(3);
    table->setHeaderLabels({QStringLiteral("Composant"), QStringLiteral("Version"), QStringLiteral("Licence")});
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wide enough for the longest licence expression ("LGPL-3.0-only OR GPL-2.0-or-later") beside
    // the names and versions.
    table->setMinimumSize(700, 280);
    for (const AboutComponent& component : contents.components) {
        auto* item = new QTreeWidgetItem(table, {component.name, component.version, component.licence});
        for (int column = 0; column < 3; ++column)
            item->setToolTip(column, item->text(column));
    }
    table->header()->setStretchLastSection(true);
    table->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    if (table->topLevelItemCount() > 0)
        table->setCurrentItem(table->topLevelItem(0));
    listLayout->addWidget(table, 1);
    listLayout->addWidget(
        page_layout::secondaryText(QStringLiteral("Entrée ou double-clic : le texte de la licence."), listPage));
    pages->addWidget(listPage);

    auto* textPage = new QWidget(pages);
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(8);
    licenceTitle = new QLabel(textPage);
    licenceTitle->setTextFormat(Qt::PlainText);
    licenceTitle->setWordWrap(true);
    licenceTitle->setFont(theme::font(11, QFont::DemiBold));
    textLayout->addWidget(licenceTitle);
    text = new QPlainTextEdit(textPage);
    text->setReadOnly(true);
    text->setFont(QFont(QStringLiteral("monospace"), 9));
    text->setAccessibleName(QStringLiteral("Texte de la licence"));
    textLayout->addWidget(text, 1);
    pages->addWidget(textPage);

    toggle = addButton(QStringLiteral("Voir la licence"));
    toggle->setEnabled(!contents.components.isEmpty());
    connect(toggle, &QPushButton::clicked, this, [this] {
        if (showsLicence())
            showList();
        else
            showLicence(table->indexOfTopLevelItem(table->currentItem()));
    });
    components->activated = [this] { showLicence(table->indexOfTopLevelItem(table->currentItem())); };
    connect(table, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { showLicence(table->indexOfTopLevelItem(item)); });
    // The table takes the focus when the dialog opens; Tab then reaches its two buttons in turn.
    QWidget::setTabOrder(table, toggle);
    QWidget::setTabOrder(toggle, confirmButton());
}

bool AboutDialog::showsLicence() const
{
    return pages->currentIndex() == 1;
}

void AboutDialog::showLicence(int row)
{
    if (row < 0 || row >= contents.components.size())
        return;
    const AboutComponent& component = contents.components[row];
    licenceTitle->setText(QStringLiteral("%1 %2 : %3").arg(component.name, component.version, component.licence));
    text->setPlainText(licenceText(component.textFile));
    pages->setCurrentIndex(1);
    toggle->setText(QStringLiteral("Retour à la liste"));
    text->setFocus();
}

void AboutDialog::showList()
{
    pages->setCurrentIndex(0);
    toggle->setText(QStringLiteral("Voir la licence"));
    table->setFocus();
}
