#include "klasio_intro_page.h"

#include "platform/components.h"
#include "platform/url_launcher.h"
#include "ui/app_bar.h"
#include "ui/badge.h"
#include "ui/detached.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/page_layout.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor indigo{0xFF3F3D9E};
const QColor indigoDeep{0xFF23226B};
const QColor indigoLight{0xFFE4E3FA};

const KlasioFeature features[] = {
    {QStringLiteral("insights"), QStringLiteral("Décisions éclairées"),
     QStringLiteral("Suivez les indicateurs, les résultats et la vie scolaire en temps réel.")},
    {QStringLiteral("checklist"), QStringLiteral("Suivi académique"),
     QStringLiteral("Centralisez notes, absences, emplois du temps et dossiers des élèves.")},
    {QStringLiteral("forum"), QStringLiteral("Communication fluide"),
     QStringLiteral("Rapprochez administration, enseignants, parents et apprenants.")},
    {QStringLiteral("verified_user"), QStringLiteral("Données sécurisées"),
     QStringLiteral("Préservez la confidentialité des informations de votre établissement.")},
};

// The header block: rounded corners on an indigo gradient.
class HeaderBlock : public QWidget {
public:
    explicit HeaderBlock(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(28, 28, 28, 28);
        layout->setSpacing(8);
        layout->addWidget(icons::label(QStringLiteral("school"), Qt::white, 56, this));
        auto* name = new QLabel(QStringLiteral("Klasio"), this);
        name->setFont(theme::font(30, QFont::ExtraBold));
        theme::setKind(name, theme::Kind::OnDarkText);
        auto* tagline = new QLabel(QStringLiteral("Pilotez votre établissement. Accompagnez chaque réussite."), this);
        tagline->setWordWrap(true);
        tagline->setFont(theme::font(12));
        theme::setKind(tagline, theme::Kind::OnDarkSoftText);
        layout->addWidget(name);
        layout->addWidget(tagline);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, indigo);
        gradient.setColorAt(1, indigoDeep);
        QPainterPath shape;
        shape.addRoundedRect(rect(), 24, 24);
        painter.fillPath(shape, gradient);
    }
};

QWidget* featureTile(const KlasioFeature& feature, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(16);
    layout->addWidget(Badge::icon(feature.icon, 26, 52, indigo, indigoLight, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(feature.title, card);
    title->setFont(theme::font(12, QFont::ExtraBold));
    auto* description = new QLabel(feature.description, card);
    description->setWordWrap(true);
    theme::setKind(description, theme::Kind::MutedText);
    texts->addWidget(title);
    texts->addWidget(description);
    layout->addLayout(texts, 1);
    return card;
}

}

KlasioIntroPage::KlasioIntroPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Klasio"), this);
    bar->addBackButton();
    layout->addWidget(bar);

    QVBoxLayout* list = nullptr;
    layout->addWidget(page_layout::scrollingColumn(list, 880, this), 1);
    QWidget* column = list->parentWidget();

    list->addWidget(new HeaderBlock(column));
    auto* heading = new QLabel(QStringLiteral("Tout l’essentiel pour votre communauté éducative"), column);
    heading->setWordWrap(true);
    heading->setFont(theme::font(15, QFont::Bold));
    list->addSpacing(4);
    list->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    for (int index = 0; index < 4; ++index)
        grid->addWidget(featureTile(features[index], column), index / 2, index % 2);
    list->addLayout(grid);
    list->addSpacing(8);

    open = new QPushButton(icons::icon(QStringLiteral("open_in_new"), Qt::white, 20),
                           QStringLiteral("Accéder à Klasio"), column);
    open->setObjectName(QStringLiteral("filled"));
    open->setMinimumHeight(48);
    open->setCursor(Qt::PointingHandCursor);
    back = new QPushButton(icons::icon(QStringLiteral("arrow_back"), theme::primary, 20),
                           QStringLiteral("Retour à ZIVU Veverud"), column);
    back->setObjectName(QStringLiteral("outlined"));
    back->setMinimumHeight(48);
    back->setCursor(Qt::PointingHandCursor);
    list->addWidget(open);
    list->addWidget(back);
    list->addStretch(1);

    connect(open, &QPushButton::clicked, this, &KlasioIntroPage::openKlasio);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
}

void KlasioIntroPage::openKlasio()
{
    // A launcher that fails outright is not caught here: it reaches the general report.
    QPointer<KlasioIntroPage> self(this);
    try {
        const bool opened = components::urlLauncher().launch(QUrl(QStringLiteral(SAVO_VODARIZ_KLASIO_URL)));
        if (!opened && self)
            snack_bar::show(this, QStringLiteral("Impossible d’ouvrir Klasio."));
    } catch (const std::exception& error) {
        reportUncaught(error);
    }
}
