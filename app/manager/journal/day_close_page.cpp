/*
 * Shows one manager's cash day from the journal, takes the count of notes and coins, and closes
 * the day. Everything turns on `current`, which is either read back from a recorded close or
 * worked out from the journal. While the day is open, readFields() copies the inputs into it and
 * refresh() redraws the page from it; closing, printing and the file outputs call readFields()
 * first and then work from `current`. The comparison with the server runs as a coroutine beside
 * this and changes only its own label and button.
 */
#include "day_close_page.h"

#include "journal/journal_desk.h"
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "journal/server_day.h"
#include "manager/journal/day_close_sheet.h"
#include "manager/receipt_desk/receipt_dialog.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "manager/typed_number.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/detached.h"
#include "ui/dialogs.h"
#include "ui/page_layout.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/text_format.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString amount(double value)
{
    return text_format::amountText(value);
}

// Rounds before choosing a sign, so that 0.3 and -0.4 both show as a plain zero. Otherwise the
// sign goes in front of the absolute value: -1500 becomes a minus sign and the text of 1500. The
// no-break space keeps the sign on the same line as its number.
QString signedAmount(double value)
{
    if (std::round(value) == 0)
        return amount(0);
    return (value > 0 ? QStringLiteral("+\u00a0") : QStringLiteral("\u2212\u00a0")) + amount(std::abs(value));
}

// A white card with a heading, holding `body`.
QFrame* card(const QString& heading, QLayout* body, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    theme::setKind(frame, theme::Kind::OutlinedCard);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(12);
    auto* title = new QLabel(heading, frame);
    title->setFont(theme::font(12.5, QFont::Bold));
    layout->addWidget(title);
    // The layout arrives without a parent. Adding it here gives it to the frame, and the widgets
    // it holds become the frame's children too.
    layout->addLayout(body);
    return frame;
}

QLabel* figure(QWidget* parent, bool strong = false)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(theme::font(10.5, strong ? QFont::Bold : QFont::Normal));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}

// The parameters `api` and `receipts` hide the members of the same names throughout this body, and
// `receipts` has been moved from by the time the body starts.
DayClosePage::DayClosePage(TontineApi& api, ReceiptDesk receipts, const QDate& day, QWidget* parent)
    : QWidget(parent), api(api), desk(JournalDesk::of(api)), receipts(std::move(receipts))
{
    setObjectName(QStringLiteral("page"));
    // A subclass of QWidget paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    MoneyJournal& journal = desk.journal();
    // A recorded close takes precedence over a fresh calculation. When it yields no DayClose,
    // `current` stays as it was and the test below decides.
    if (const std::optional<RecordedClose> recorded = journal.closeOf(desk.manager(), day)) {
        if (std::optional<DayClose> read = DayClose::fromRecorded(*recorded))
            current = std::move(*read);
    }
    // Only a day that is not closed is worked out from the journal and the denominations in the
    // settings. A closed one skips this, so later entries or a changed setting do not alter what
    // it shows.
    if (!current.isClosed()) {
        current = DayClose::of(journal, desk.manager(), day,
                               cash_denominations::fromSetting(journal.setting(cash_denominations::settingKey)));
        // The workstation only labels the day at this point, so a journal that fails on this read
        // does not keep the page from opening.
        try {
            current.workstation = receipt_numbering::workstation(journal);
        } catch (const JournalUnavailable&) {
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Arrêté de caisse"), this);
    bar->addBackButton();
    layout->addWidget(bar);

    auto* scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("page"));
    scroller->setWidget(content);
    layout->addWidget(scroller, 1);

    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(28, 20, 28, 24);
    body->setSpacing(16);
    title = new QLabel(content);
    title->setFont(theme::font(16, QFont::Bold));
    subtitle = new QLabel(content);
    subtitle->setWordWrap(true);
    theme::setKind(subtitle, theme::Kind::MutedText);
    body->addWidget(title);
    body->addWidget(subtitle);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(20);
    body->addLayout(columns);

    // The day's figures.
    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    auto* dayGrid = new QGridLayout;
    dayGrid->setHorizontalSpacing(16);
    dayGrid->setVerticalSpacing(10);
    auto* openingLabel = new QLabel(QStringLiteral("Fond de caisse au début de la journée (FCFA)"), content);
    openingLabel->setWordWrap(true);
    opening = new QLineEdit(content);
    opening->setAccessibleName(QStringLiteral("Fond de caisse au début de la journée"));
    opening->setPlaceholderText(QStringLiteral("0"));
    opening->setMinimumHeight(40);
    opening->setMaximumWidth(180);
    opening->setAlignment(Qt::AlignRight);
    // An open day without a float leaves the field empty, with the placeholder 0; a closed day
    // shows its figure even when it is 0. The text is set before the field is connected, so
    // refresh() does not run on a half-built page.
    if (current.isClosed() || current.openingCash != 0)
        opening->setText(text_format::wholeNumber(current.openingCash));
    dayGrid->addWidget(openingLabel, 0, 0);
    dayGrid->addWidget(opening, 0, 1, Qt::AlignRight);
    figures = new QLabel(content);
    // The format is fixed to rich text because refresh() puts a table here; free text must be
    // escaped on its way in.
    figures->setTextFormat(Qt::RichText);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures->setFont(theme::font(10.5));
    dayGrid->addWidget(figures, 1, 0, 1, 2);
    dayGrid->setColumnStretch(0, 1);
    left->addWidget(card(QStringLiteral("Mouvements de la journée"), dayGrid, content));

    auto* waitingBox = new QVBoxLayout;
    waiting = new QLabel(content);
    waiting->setWordWrap(true);
    waiting->setTextFormat(Qt::RichText);
    waiting->setTextInteractionFlags(Qt::TextSelectableByMouse);
    waiting->setFont(theme::font(10));
    waitingBox->addWidget(waiting);
    left->addWidget(card(QStringLiteral("À vérifier (hors des totaux)"), waitingBox, content));

    auto* serverBox = new QVBoxLayout;
    serverBox->setSpacing(10);
    // This explanation stands until the first comparison, which replaces it with its progress, a
    // failure or the result.
    server = new QLabel(QStringLiteral("Les opérations sur carte de la journée telles que le serveur les liste, à côté "
                                       "de celles du journal."),
                        content);
    server->setWordWrap(true);
    server->setTextFormat(Qt::RichText);
    server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    server->setFont(theme::font(10));
    serverBox->addWidget(server);
    compare = page_layout::actionButton(QStringLiteral("Comparer avec le serveur"), false, content);
    serverBox->addWidget(compare, 0, Qt::AlignLeft);
    left->addWidget(card(QStringLiteral("Selon le serveur"), serverBox, content));
    left->addStretch(1);
    columns->addLayout(left, 5);

    // The count of notes and coins.
    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    auto* countGrid = new QGridLayout;
    countGrid->setHorizontalSpacing(12);
    countGrid->setVerticalSpacing(6);
    // The notes on the left, the coins on the right.
    int rowOf[2] = {0, 0};
    // Fields and totals are appended in the order of the denominations, so index k means the same
    // note or coin in `counts`, `countTotals` and `current.count`. readFields() and refresh()
    // depend on that.
    for (std::size_t k = 0; k < current.count.denominations.size(); ++k) {
        const Denomination& denomination = current.count.denominations[k];
        // Notes and coins each count their own rows. The sequence note, note, coin lands in rows 0
        // and 1 of columns 0 to 2 and in row 0 of columns 4 to 6.
        const int row = rowOf[denomination.coin ? 1 : 0]++;
        const int column = denomination.coin ? 4 : 0;
        auto* name = new QLabel(denomination.label(), content);
        auto* field = new QSpinBox(content);
        // Must come before setValue(): a spin box starts with the range 0 to 99 and would cut a
        // stored count of 150 to 99.
        field->setRange(0, 999999);
        field->setMinimumHeight(34);
        field->setMinimumWidth(84);
        field->setAlignment(Qt::AlignRight);
        field->setAccessibleName(denomination.label());
        field->setValue(current.count.quantities[k]);
        auto* total = figure(content);
        total->setMinimumWidth(84);
        countGrid->addWidget(name, row, column);
        countGrid->addWidget(field, row, column + 1);
        countGrid->addWidget(total, row, column + 2);
        counts.push_back(field);
        countTotals.push_back(total);
        // Connected after the stored quantity is set, since refresh() uses labels and buttons that
        // are created further down.
        connect(field, &QSpinBox::valueChanged, this, &DayClosePage::refresh);
    }
    // Column 3 holds no widget; it is the space between notes and coins.
    countGrid->setColumnMinimumWidth(3, 24);
    auto* countBox = new QVBoxLayout;
    countBox->setSpacing(12);
    countBox->addLayout(countGrid);
    auto* totals = new QGridLayout;
    totals->setVerticalSpacing(6);
    // Gives the name on the left the weight asked for; the value label comes with its own font, so
    // the caller has to keep the two alike.
    const auto totalRow = [&](int row, const QString& text, QLabel* value, bool strong) {
        auto* name = new QLabel(text, content);
        name->setFont(theme::font(10.5, strong ? QFont::Bold : QFont::Normal));
        totals->addWidget(name, row, 0);
        totals->addWidget(value, row, 1);
    };
    counted = figure(content, true);
    expected = figure(content);
    gap = figure(content, true);
    totalRow(0, QStringLiteral("Total compté"), counted, true);
    totalRow(1, QStringLiteral("Encaisse attendue"), expected, false);
    totalRow(2, QStringLiteral("Écart"), gap, true);
    totals->setColumnStretch(0, 1);
    countBox->addLayout(totals);
    auto* reasonLabel = new QLabel(QStringLiteral("Raison de l’écart"), content);
    reasonLabel->setFont(theme::font(10.5, QFont::Bold));
    countBox->addWidget(reasonLabel);
    reason = new QLineEdit(content);
    reason->setPlaceholderText(QStringLiteral("Obligatoire quand le total compté diffère de l’encaisse attendue"));
    reason->setAccessibleName(QStringLiteral("Raison de l’écart"));
    reason->setMinimumHeight(40);
    // The limit applies to typed text and to setText() alike, so a longer stored reason would
    // appear cut to 300 characters.
    reason->setMaxLength(300);
    reason->setText(current.reason);
    countBox->addWidget(reason);
    right->addWidget(card(QStringLiteral("Billetage"), countBox, content));

    // Shared by two sources: refresh() writes here what still prevents the close, closeNow() the
    // journal's refusal.
    problem = new QLabel(content);
    problem->setWordWrap(true);
    theme::setKind(problem, theme::Kind::ErrorText);
    right->addWidget(problem);
    closeDay = page_layout::actionButton(QStringLiteral("Clôturer la journée"), true, content);
    right->addWidget(closeDay);
    auto* outputs = new QHBoxLayout;
    outputs->setSpacing(10);
    pdf = page_layout::actionButton(QStringLiteral("PDF (A4)"), false, content);
    roll = page_layout::actionButton(QStringLiteral("Rouleau 80 mm"), false, content);
    csvFile = page_layout::actionButton(QStringLiteral("Fichier CSV"), false, content);
    printIt = page_layout::actionButton(QStringLiteral("Aperçu et impression"), false, content);
    for (QPushButton* each : {pdf, roll, csvFile})
        outputs->addWidget(each);
    right->addLayout(outputs);
    right->addWidget(printIt);
    right->addStretch(1);
    columns->addLayout(right, 6);
    body->addStretch(1);

    // Connected only now that every widget exists, because refresh() touches nearly all of them.
    connect(opening, &QLineEdit::textChanged, this, &DayClosePage::refresh);
    connect(reason, &QLineEdit::textChanged, this, &DayClosePage::refresh);
    connect(closeDay, &QPushButton::clicked, this, &DayClosePage::askClose);
    connect(pdf, &QPushButton::clicked, this, [this] { showPage(close_sheet::Paper::A4); });
    connect(roll, &QPushButton::clicked, this, [this] { showPage(close_sheet::Paper::Roll80); });
    connect(csvFile, &QPushButton::clicked, this, [this] { saveCsv(); });
    // `this->api` is the member; the plain name would mean the constructor's parameter, which the
    // lambda does not capture. The page is passed on as a QPointer, so the comparison can notice
    // that it has gone.
    connect(compare, &QPushButton::clicked, this, [this] { runDetached(compareWithServer(this, this->api)); });
    // The preview reads the fields at the moment of the click, and `this->` picks the member that
    // took over the moved parameter.
    connect(printIt, &QPushButton::clicked, this, [this] {
        readFields();
        (new ReceiptDialog(this, close_sheet::document(sheet()), this->receipts.openFile))->open();
    });
    // Fills the labels for the first time; until here the figures, totals and title are empty.
    refresh();
}

// Brings `current` up to date with the inputs. A closed day returns at once, so nothing in the
// widgets can overwrite the recorded figures.
void DayClosePage::readFields()
{
    if (current.isClosed())
        return;
    current.openingCash = typed_number::read(opening->text());
    for (std::size_t k = 0; k < counts.size(); ++k)
        current.count.set(k, counts[k]->value());
    current.reason = reason->text();
}

// Built from `current` alone, without a look at the widgets. Callers run readFields() first.
CloseSheet DayClosePage::sheet() const
{
    return day_close_sheet::of(current, receipt_numbering::companyName(), receipts.managerName);
}

// Runs on each change of an input and after a close. It changes no input's value, only whether it
// is enabled, so it does not set off its own signals again.
void DayClosePage::refresh()
{
    readFields();
    const bool closed = current.isClosed();
    title->setText(QStringLiteral("Journée du ") + current.day.toString(QStringLiteral("dd/MM/yyyy"))
                   + (closed ? QStringLiteral(" · Clôture n° %1").arg(current.number) : QString()));
    // The name meant for receipts comes first; the journal's name for the manager stands in when
    // that one is empty.
    QString who = receipts.managerName.isEmpty() ? current.manager : receipts.managerName;
    // The texts go into one arg() call, which replaces all places in a single pass. A name or
    // workstation that itself contains "%3" is therefore left as it is.
    subtitle->setText(
        closed ? QStringLiteral("Close le %1 par %2 sur le poste %3 · valeur de contrôle %4. Une journée close ne se "
                                "rouvre pas : une correction ira dans l’arrêté du jour suivant.")
                     .arg(current.closedAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy à HH:mm")), who,
                          current.workstation, current.checkValue)
               : QStringLiteral("Opérations enregistrées de %1 sur le poste %2, d’après le journal de ce poste.")
                     .arg(who, current.workstation));

    QString rows;
    // Appends one table row. Only the label is escaped, as it can carry text from the journal;
    // count and value must come ready for HTML. A strong row gets bold type and a line above it.
    const auto row = [&rows](const QString& label, const QString& count, const QString& value, bool strong = false) {
        const QString weight = strong ? QStringLiteral("font-weight:bold;") : QString();
        const QString border = strong ? QStringLiteral("border-top:1px solid #17354A;") : QString();
        rows += QStringLiteral("<tr><td style='padding:5px 12px 5px 0;%1%2'>%3</td>"
                               "<td align='right' style='padding:5px 18px 5px 0;color:#6B7B88;%1%2'>%4</td>"
                               "<td align='right' style='padding:5px 0;%1%2'>%5</td></tr>")
                    .arg(weight, border, label.toHtmlEscaped(), count, value);
    };
    row(QStringLiteral("Fond de caisse"), QString(), amount(current.openingCash));
    // The sums are shown with the direction of the cash: deposits and repayments come in, every
    // other heading goes out. A withdrawals line with a sum of 3000 appears as minus 3000, and a
    // sum of 0 has no sign either way.
    for (const DayClose::Line& line : current.lines) {
        const bool comesIn = line.heading == DayClose::Heading::Deposits || line.heading == DayClose::Heading::Repayments;
        const int sign = comesIn ? 1 : -1;
        row(DayClose::headingLabel(line.heading),
            line.count == 0 ? QStringLiteral("aucune")
                            : QString::number(line.count)
                                  + (line.count > 1 ? QStringLiteral(" opérations") : QStringLiteral(" opération")),
            signedAmount(sign * line.sum));
    }
    // A correction's effect() brings its own sign, so no direction is applied here.
    for (const DayClose::Item& item : current.corrections)
        row(QStringLiteral("Correction : ") + day_close_sheet::itemText(item), QString(), signedAmount(item.effect()));
    // The expected cash is asked of `current`, not added up from the rows above, so the table and
    // the count's total line show the same figure.
    row(QStringLiteral("Encaisse attendue"), QString(), amount(current.expected()), true);
    figures->setText(QStringLiteral("<table width='100%' cellspacing='0'>") + rows + QStringLiteral("</table>"));

    if (current.waiting.empty()) {
        waiting->setText(QStringLiteral("Aucune opération à vérifier ce jour-là."));
    } else {
        QStringList items;
        for (const DayClose::Item& item : current.waiting)
            items << day_close_sheet::itemText(item).toHtmlEscaped() + QStringLiteral(" — ") + amount(item.amount);
        // French needs a different sentence for one operation, not just another number.
        const bool one = current.waiting.size() == 1;
        const QString head =
            one ? QStringLiteral("1 opération, %1, laissée hors des totaux tant que le serveur ne l’a pas confirmée :")
                      .arg(amount(current.waitingSum()))
                : QStringLiteral("%1 opérations, %2, laissées hors des totaux tant que le serveur ne les a pas "
                                 "confirmées :")
                      .arg(current.waiting.size())
                      .arg(amount(current.waitingSum()));
        // The heading and each item are escaped separately, and the line breaks are added
        // afterwards so that they remain tags.
        waiting->setText(head.toHtmlEscaped() + QStringLiteral("<br>") + items.join(QStringLiteral("<br>")));
    }

    for (std::size_t k = 0; k < counts.size(); ++k) {
        // The cast makes the product a double: 999999 pieces of 10000 come to 9999990000, more
        // than a 32-bit integer holds.
        countTotals[k]->setText(amount(double(current.count.denominations[k].value) * current.count.quantities[k]));
        counts[k]->setEnabled(!closed);
    }
    counted->setText(amount(current.count.total()));
    expected->setText(amount(current.expected()));
    gap->setText(signedAmount(current.gap()));
    // Uses the same rounding as signedAmount(), so a gap that reads as zero is not coloured: 0.4
    // counts as even, 0.5 rounds to 1 and turns red.
    const bool even = std::round(current.gap()) == 0;
    gap->setStyleSheet(even ? QString() : QStringLiteral("color:#C43445;"));
    opening->setEnabled(!closed);
    reason->setEnabled(!closed);
    closeDay->setVisible(!closed);
    // Replaces whatever stood here, so a refusal shown by closeNow() lasts until the next change
    // of an input.
    problem->setText(closed ? QString() : current.whyNot());
    problem->setVisible(!problem->text().isEmpty());
    // An empty whyNot() is the condition for closing; askClose() tests it again on the click.
    closeDay->setEnabled(!closed && current.whyNot().isEmpty());
}

// First step of closing: checks that the day can be closed and asks for confirmation with the
// three figures. Nothing is recorded before the question is accepted.
void DayClosePage::askClose()
{
    readFields();
    const QString why = current.whyNot();
    if (!why.isEmpty()) {
        snack_bar::show(this, why);
        return;
    }
    auto* text =
        new QLabel(QStringLiteral("Encaisse attendue %1, total compté %2, écart %3.\nUne journée close ne se "
                                  "rouvre pas : une correction ira dans l’arrêté du jour suivant.")
                       .arg(amount(current.expected()), amount(current.count.total()), signedAmount(current.gap())));
    text->setWordWrap(true);
    auto* dialog = new dialogs::Frame(
        this, QStringLiteral("Clôturer la journée du %1 ?").arg(current.day.toString(QStringLiteral("dd/MM/yyyy"))),
        text, QStringLiteral("Clôturer"));
    dialog->setObjectName(QStringLiteral("closeQuestion"));
    // The answer arrives through this signal, not from open(). With the page as context object,
    // the connection ends when the page is destroyed.
    connect(dialog, &Overlay::closed, this, [this](bool accepted) {
        if (accepted)
            closeNow();
    });
    dialog->open();
}

// Records the close and returns true only when the journal accepted it. A refusal and an
// unavailable journal both return false and leave the page editable.
bool DayClosePage::closeNow()
{
    // Read again after the question, so that the close uses what the fields hold at the moment of
    // acceptance.
    readFields();
    try {
        const MoneyJournal::CloseOutcome outcome = current.close(desk.journal(), current.workstation);
        // No close in the outcome means the journal refused. The reason is shown in a message that
        // waits to be dismissed and also beside the button.
        if (!outcome.close) {
            snack_bar::showUntilDismissed(this, outcome.refusal);
            problem->setText(outcome.refusal);
            problem->setVisible(true);
            return false;
        }
    } catch (const JournalUnavailable& unavailable) {
        snack_bar::show(this, unavailable.message());
        return false;
    }
    // Redraws before the message, which locks the inputs and hides the close button once `current`
    // counts as closed. The number in the message is read from `current` as well, so close() must
    // have put it there.
    refresh();
    snack_bar::show(this, QStringLiteral("Journée close : clôture n° %1.").arg(current.number));
    return true;
}

// Saves the sheet as a PDF for the given paper and then tries to open it. An open day can be saved
// too, with the figures as they stand.
void DayClosePage::showPage(close_sheet::Paper paper)
{
    readFields();
    const ReceiptDocument document = close_sheet::document(sheet(), paper);
    const QString where = ReceiptDialog::folder();
    QString name = document.fileName;
    // Gives the roll its own file, so that it does not replace the A4 page: "x.pdf" becomes
    // "x_80mm.pdf".
    if (paper == close_sheet::Paper::Roll80)
        name.replace(QStringLiteral(".pdf"), QStringLiteral("_80mm.pdf"));
    const QString path = QDir(where).filePath(name);
    // The folder is created first, and without it no save is attempted. mkpath() also succeeds
    // when the folder already exists.
    if (!QDir().mkpath(where) || !receipt_document::savePdf(document, QImage(), path)) {
        snack_bar::show(this, QStringLiteral("Impossible d’enregistrer l’arrêté dans ")
                                  + QDir::toNativeSeparators(where) + u'.');
        return;
    }
    const QString saved = document.saved + QStringLiteral(" : ") + QDir::toNativeSeparators(path);
    // The opener is optional. Without one, only the path is reported; when it returns false the
    // file is still saved, and the message says that it could not be opened.
    if (receipts.openFile && !receipts.openFile(QUrl::fromLocalFile(path)))
        snack_bar::show(this, saved + QStringLiteral(" (impossible de l’ouvrir)."));
    else
        snack_bar::show(this, saved);
}

// Returns the path written, or an empty text after a failure that has already been shown.
QString DayClosePage::saveCsv()
{
    readFields();
    // One sheet serves both the file's name and its content, so the two describe the same state.
    const CloseSheet made = sheet();
    const QString where = ReceiptDialog::folder();
    const QString path = QDir(where).filePath(close_sheet::fileName(made, QStringLiteral("csv")));
    QFile file(path);
    // Each step runs only if the one before succeeded. flush() is tested as well because write()
    // may only fill a buffer, and a full disk can show up as late as that. An existing file of the
    // same name is replaced.
    if (!QDir().mkpath(where) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(close_sheet::csv(made)) < 0 || !file.flush()) {
        snack_bar::show(this, QStringLiteral("Impossible d’enregistrer le fichier CSV dans ")
                                  + QDir::toNativeSeparators(where) + u'.');
        return QString();
    }
    file.close();
    snack_bar::show(this, QStringLiteral("Fichier CSV enregistré : ") + QDir::toNativeSeparators(path));
    return path;
}

namespace {

// Describes one operation of the server's list in plain text; the caller escapes it. An empty card
// code, client or time is left out together with its comma.
QString operationText(const ServerDay::Operation& operation)
{
    QStringList parts;
    // Any heading other than deposits and withdrawals is worded as a loan.
    const QString kind = operation.heading == DayClose::Heading::Deposits      ? QStringLiteral("Dépôt")
                         : operation.heading == DayClose::Heading::Withdrawals ? QStringLiteral("Retrait")
                                                                               : QStringLiteral("Prêt");
    parts << kind + QStringLiteral(" de ") + amount(operation.amount);
    if (!operation.cardCode.isEmpty())
        parts << QStringLiteral("carte ") + operation.cardCode;
    if (!operation.client.isEmpty())
        parts << operation.client;
    // Takes hours and minutes from an ISO text: after the ten characters of the day and the "T",
    // "14:07:09" gives "14:07". A text with the day alone is too short, gives an empty result and
    // adds no time.
    const QString time = operation.date.mid(11, 5);
    if (!time.isEmpty())
        parts << QStringLiteral("à ") + time;
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" (opération n° %1)").arg(operation.id);
}

}

// Compares the day with the server's list and writes the result into the `server` label. The page
// must exist when this is called, since `self` is used unchecked up to the first wait; `api` is
// held by reference and must outlast the request.
QCoro::Task<> DayClosePage::compareWithServer(QPointer<DayClosePage> self, TontineApi& api)
{
    // Keeps a second comparison from being started while this one waits. The button is enabled
    // again after success and failure alike.
    self->compare->setEnabled(false);
    self->server->setText(QStringLiteral("Lecture de la liste du serveur…"));
    Json answer;
    QString failure;
    // Failures are only noted here as text. The page may be gone by the time one is caught, so no
    // widget is touched until `self` has been checked.
    try {
        const TontineApi::ManagerRead read = co_await api.adminOperationsWithOrigin();
        // The offline copy is what the server held some time ago: no ground to compare a day on.
        if (read.fromOfflineCopy)
            failure = QStringLiteral("seule la copie hors ligne est disponible, elle n’est pas comparée.");
        answer = read.value;
    } catch (const TontineApiException& refused) {
        failure = refused.message;
    } catch (const std::exception&) {
        failure = QStringLiteral("elle n’a pas pu être lue.");
    }
    // The page can be closed during the request; there is then nothing left to write to.
    if (!self)
        co_return;
    self->compare->setEnabled(true);
    if (!failure.isEmpty()) {
        // The label shows rich text, so the failure is escaped: a server's message could contain
        // characters that read as markup.
        self->server->setText((QStringLiteral("Liste du serveur indisponible : ") + failure).toHtmlEscaped());
        co_return;
    }
    // Chosen in the same way as the name in the subtitle. The comparison receives it along with
    // `current.manager`, as the two can differ.
    const QString name = self->receipts.managerName.isEmpty() ? self->current.manager : self->receipts.managerName;
    const ServerDay day =
        ServerDay::compare(answer, name, self->current.day, self->desk.journal(), self->current.manager);
    QString rows = QStringLiteral("<tr><td></td><td align='right' style='padding:0 0 4px 18px;color:#6B7B88;'>Journal</td>"
                                  "<td align='right' style='padding:0 0 4px 18px;color:#6B7B88;'>Serveur</td></tr>");
    for (std::size_t k = 0; k < ServerDay::headings.size(); ++k) {
        // A heading differs when the counts are unequal or the sums are unequal after rounding:
        // 1500 and 1500.4 agree, 1500 and 1501 do not.
        const bool differs = day.journal.counts[k] != day.server.counts[k]
                             || std::round(day.journal.sums[k]) != std::round(day.server.sums[k]);
        const QString colour = differs ? QStringLiteral("color:#C43445;") : QString();
        // Each arg() call fills the lowest number still open, so the calls must follow the order
        // %1 to %6. The colour comes last although %6 stands before %4 in the text.
        rows += QStringLiteral("<tr><td style='padding:3px 0;'>%1</td><td align='right' style='padding:3px 0 3px "
                               "18px;'>%2 · %3</td><td align='right' style='padding:3px 0 3px 18px;%6'>%4 · %5</td></tr>")
                    .arg(DayClose::headingLabel(ServerDay::headings[k]))
                    .arg(day.journal.counts[k])
                    .arg(amount(day.journal.sums[k]))
                    .arg(day.server.counts[k])
                    .arg(amount(day.server.sums[k]))
                    .arg(colour);
    }
    // The notes are collected as plain text, one per operation that is missing on one side or may
    // match an entry still to be checked.
    QStringList notes;
    for (const ServerDay::Operation& operation : day.unknownToJournal)
        notes << QStringLiteral("Sur le serveur, inconnue du journal : ") + operationText(operation) + u'.';
    for (const DayClose::Item& item : day.notOnServer)
        notes << QStringLiteral("Au journal, absente de la liste du serveur : ") + day_close_sheet::itemText(item)
                     + QStringLiteral(" — ") + amount(item.amount) + u'.';
    for (const auto& [operation, entry] : day.maybeWaiting)
        notes << QStringLiteral("Peut-être l’entrée à vérifier n° %1 : ").arg(entry) + operationText(operation) + u'.';
    // Put in front, so that agreement is read before any other note.
    if (day.agrees())
        notes.prepend(QStringLiteral("Le serveur et le journal concordent pour les opérations sur carte."));
    // Added after every comparison, also when both sides agree, so that agreement is not taken to
    // cover direct loans.
    notes << QStringLiteral("Les prêts directs et leurs remboursements ne figurent pas dans cette liste du serveur : "
                            "ils ne sont pas comparés.");
    // Escaped once here, after the notes are complete and before they are joined with line break
    // tags.
    for (QString& note : notes)
        note = note.toHtmlEscaped();
    self->server->setText(QStringLiteral("<table cellspacing='0'>") + rows + QStringLiteral("</table><p>")
                          + notes.join(QStringLiteral("<br>")) + QStringLiteral("</p>"));
}
