#include "login_page.h"

#include "about/shipped_components.h"
#include "shell/klasio_intro_page.h"
#include "shell/shell_screens.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/accessibility.h"
#include "ui/assets.h"
#include "ui/busy_button.h"
#include "ui/detached.h"
#include "ui/fitted_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/page_layout.h"
#include "ui/segmented_switch.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"
#include "values/display_name.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The logo shows 64 pixels wide, times the screen's pixel ratio: the build makes a copy at 128
// pixels, which serves up to a ratio of 2; a denser screen reads the whole 512-pixel logo.
constexpr int logoSide = 64;
constexpr int screenLogoSide = 128;

QString logoPath(qreal ratio)
{
    return logoSide * ratio <= screenLogoSide ? QStringLiteral("images/savo_vodariz_logo_128.png")
                                              : QStringLiteral("images/savo_vodariz_logo.png");
}

QLabel* centredLabel(const QString& text, const QFont& font, theme::Kind kind, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    theme::setKind(label, kind);
    return label;
}

}

LoginPage::LoginPage(TontineApi& api, const RoleTabTables& tabs, QWidget* parent)
    : QWidget(parent), api(api), tabs(tabs)
{
    QVBoxLayout* layout = nullptr;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = page_layout::scrollingColumn(layout, 420, this);
    // Not a stop of its own: a focus ring would circle the whole page.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    layout->setSpacing(8);
    QWidget* column = layout->parentWidget();

    auto* logo = new QLabel(column);
    logo->setAlignment(Qt::AlignCenter);
    // Read as the PNG it is: guessing the format would load every image plug-in (and their
    // libraries) to ask each one first.
    const qreal ratio = devicePixelRatioF();
    QImageReader reader(assets::path(logoPath(ratio)), "png");
    reader.setAutoDetectImageFormat(false);
    const QPixmap image = QPixmap::fromImage(reader.read());
    // Sized, like the gaps below, so that the manager's form still fits a 1280 × 720 window.
    QPixmap scaled = image.scaled(QSize(logoSide, logoSide) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    logo->setPixmap(scaled);
    logo->setAccessibleName(QStringLiteral("SAVO-VODARIZ"));
    layout->addWidget(logo);
    layout->addSpacing(4);
    layout->addWidget(centredLabel(QStringLiteral("SAVO-VODARIZ"), theme::font(22, QFont::ExtraBold),
                                   theme::Kind::OnDarkText, column));
    layout->addWidget(centredLabel(QStringLiteral("Votre épargne, simplement."), theme::font(11),
                                   theme::Kind::OnDarkSubtleText, column));
    layout->addSpacing(14);

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("card"));
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Bienvenue"), card);
    heading->setFont(theme::font(17, QFont::Bold));
    auto* intro = new QLabel(QStringLiteral("Connectez-vous à votre espace sécurisé."), card);
    theme::setKind(intro, theme::Kind::MutedText);
    intro->setWordWrap(true);
    form->addWidget(heading);
    form->addWidget(intro);
    form->addSpacing(4);

    role = new SegmentedSwitch({QStringLiteral("person"), QStringLiteral("Client")},
                               {QStringLiteral("admin_panel_settings"), QStringLiteral("Responsable")}, card);
    form->addWidget(role);
    identifier = new TextField(QStringLiteral("Code client"), QStringLiteral("key"), card);
    form->addWidget(identifier);
    password = new TextField(QStringLiteral("Mot de passe"), QStringLiteral("lock"), card);
    password->setPassword(true);
    password->hide();
    form->addWidget(password);
    // The server's own message: shown as written, never as markup, wrapped inside the card.
    error = new FittedLabel(QString(), FittedLabel::Fit::Wrap, card);
    theme::setKind(error, theme::Kind::ErrorText);
    error->hide();
    // A refused sign-in is spoken as its message appears.
    accessibility::setRole(error, QAccessible::Notification);
    form->addWidget(error);
    signIn = new BusyButton(QStringLiteral("Se connecter"), card);
    form->addSpacing(4);
    form->addWidget(signIn);
    layout->addWidget(card);
    layout->addSpacing(12);

    discover = new QPushButton(icons::icon(QStringLiteral("school"), theme::primary, 20),
                               QStringLiteral("Découvrir Klasio"), column);
    discover->setObjectName(QStringLiteral("outlined"));
    discover->setCursor(Qt::PointingHandCursor);
    discover->setMinimumHeight(48);
    // Beside it, the program's version, its service and its components' licences.
    about = new QPushButton(icons::icon(QStringLiteral("info_outline"), theme::primary, 20), QStringLiteral("À propos"),
                            column);
    about->setObjectName(QStringLiteral("outlined"));
    about->setCursor(Qt::PointingHandCursor);
    about->setMinimumHeight(48);
    auto* lastRow = new QHBoxLayout;
    lastRow->setSpacing(12);
    lastRow->addWidget(discover, 1);
    lastRow->addWidget(about);
    layout->addLayout(lastRow);
    layout->addStretch(1);

    connect(role, &SegmentedSwitch::selectionChanged, this, [this](int index) { setAdmin(index == 1); });
    connect(signIn, &QPushButton::clicked, this, [this] { runDetached(submit()); });
    connect(discover, &QPushButton::clicked, this, &LoginPage::openKlasio);
    connect(about, &QPushButton::clicked, this, &LoginPage::openAbout);
    // A user who took long over the form finds the connection opened again at the first key.
    for (TextField* field : {identifier, password})
        connect(field->edit(), &QLineEdit::textEdited, this, [this] { this->api.openAhead(); });
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen opens with the cursor in its first field.
    if (!event->spontaneous())
        identifier->edit()->setFocus(Qt::OtherFocusReason);
    openAheadOnScreen = true;
}

QString LoginPage::errorText() const
{
    return error->isVisible() || !error->text().isEmpty() ? error->text() : QString();
}

void LoginPage::setAdmin(bool admin)
{
    isAdmin = admin;
    identifier->setLabel(admin ? QStringLiteral("Identifiant ou e-mail") : QStringLiteral("Code client"));
    identifier->setIcon(admin ? QStringLiteral("person") : QStringLiteral("key"));
    password->setVisible(admin);
    showError(QString());
}

bool LoginPage::validate()
{
    const bool identifierOk = !identifier->text().trimmed().isEmpty();
    identifier->setError(identifierOk ? QString() : QStringLiteral("Ce champ est requis."));
    // A password is taken exactly as typed: blanks count.
    const bool passwordOk = !isAdmin || !password->text().isEmpty();
    password->setError(passwordOk ? QString() : QStringLiteral("Mot de passe requis."));
    // The cursor goes to the first field to fill in.
    if (!identifierOk)
        identifier->edit()->setFocus(Qt::OtherFocusReason);
    else if (!passwordOk)
        password->edit()->setFocus(Qt::OtherFocusReason);
    return identifierOk && passwordOk;
}

void LoginPage::setBusy(bool value)
{
    const bool hadFocus = signIn->hasFocus();
    busy = value;
    signIn->setBusy(value);
    // Disabled, the button hands the focus on to the next control ("Découvrir Klasio"): remembered,
    // so that the focus comes back after a failure unless the user moved it meanwhile.
    if (value)
        focusHandedOn = hadFocus ? QApplication::focusWidget() : nullptr;
}

void LoginPage::refocusAfterFailure(bool refused)
{
    const QPointer<QWidget> handedOn = std::exchange(focusHandedOn, nullptr);
    if (!handedOn || QApplication::focusWidget() != handedOn || !isVisible())
        return;
    // A refused code or password is typed again; on a failed connection, Enter tries again.
    if (refused) {
        QLineEdit* field = isAdmin ? password->edit() : identifier->edit();
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    } else {
        signIn->setFocus(Qt::OtherFocusReason);
    }
}

void LoginPage::showError(const QString& text)
{
    error->setText(text);
    error->setVisible(!text.isEmpty());
}

QCoro::Task<> LoginPage::submit()
{
    if (busy || !validate())
        co_return;
    setBusy(true);
    showError(QString());

    // The role chosen when the button was pressed decides how the answer is read, even if the switch
    // moves while the request runs.
    const bool admin = isAdmin;
    const QString login = identifier->text().trimmed();
    const QString secret = password->text();
    QPointer<LoginPage> self(this);
    QString failure;
    bool refused = false;
    try {
        // (Two awaits in one conditional expression are miscompiled by GCC 12: one statement each.)
        Json answer;
        if (admin)
            answer = co_await api.loginAsAdmin(login, secret);
        else
            answer = co_await api.loginWithCode(login);
        const Json user = answer_values::requireObject(answer, admin ? "admin" : "client");
        QString name = admin ? display_name::forManager(user) : display_name::forClient(user);
        if (!self)
            co_return;
        if (name.isEmpty())
            name = QStringLiteral("Utilisateur");
        // The sister product's page may have been opened on top while the request ran: it stays
        // there, with the home shell under it in place of this screen.
        if (Navigator* navigator = Navigator::of(this))
            navigator->replace(this, shell_screens::home(api, tabs, admin, name));
    } catch (const TontineApiException& refusal) {
        failure = refusal.message;
        refused = true;
    } catch (const std::exception&) {
        failure = QStringLiteral("Connexion au serveur impossible.");
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showError(failure);
    setBusy(false);
    if (!failure.isEmpty())
        refocusAfterFailure(refused);
}

void LoginPage::openKlasio()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new KlasioIntroPage);
}

void LoginPage::openAbout()
{
    (new AboutDialog(this, shipped_components::aboutContents()))->open();
}

void LoginPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::background);
    const int bandHeight = int(height() * 0.34);
    QLinearGradient band(0, 0, 0, bandHeight);
    band.setColorAt(0, theme::primary);
    band.setColorAt(1, theme::primaryGradientEnd);
    painter.fillRect(QRect(0, 0, width(), bandHeight), band);
    // While the user types, the connection to the service opens: on a slow link its round trips are
    // then behind the user, not in front of the sign-in. It opens once the screen is drawn: opening
    // one (the client's thread, the system's proxy settings, the TLS library) would hold up the first
    // frame.
    if (openAheadOnScreen && isVisible()) {
        openAheadOnScreen = false;
        QTimer::singleShot(0, this, [this] { api.openAhead(); });
    }
}
