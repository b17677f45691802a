#include "collection_sheet_view.h"

#include "manager/collection/collection_line_delegate.h"
#include "manager/collection/collection_sheet_model.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

CollectionSheetView::CollectionSheetView(CollectionSheetModel* model, QWidget* parent)
    : QListView(parent), lines(model), editor(new QLineEdit(viewport()))
{
    // A long sheet lays out a batch of lines at a time, between frames. (Set first: some settings lay out.)
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setModel(model);
    setItemDelegate(new CollectionLineDelegate(this));
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // The current line changes with the keyboard (goTo scrolls to it) and with a click, which must
    // never scroll the line under the pointer away before it acts on it.
    setAutoScroll(false);
    setAccessibleName(QStringLiteral("Lignes de la collecte"));

    editor->setObjectName(QStringLiteral("collectionAmount"));
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->setFont(theme::font(11));
    editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    editor->setStyleSheet(QStringLiteral("QLineEdit#collectionAmount { border: 2px solid %1; border-radius: 10px;"
                                         " padding: 0 10px; background: %2; color: %3; }"
                                         "QLineEdit#collectionAmount[readOnly=\"true\"] { background: %4; color: %5; }")
                              .arg(theme::css(theme::secondary), theme::css(theme::onPrimary),
                                   theme::css(theme::onSurface), theme::css(theme::background), theme::css(theme::muted)));
    editor->hide();
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (currentIndex().isValid())
            lines->setAmountText(currentIndex().row(), text);
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        const int row = currentIndex().row();
        if (row >= first.row() && row <= last.row())
            refreshEditor();
    });
}

void CollectionSheetView::goTo(int row)
{
    if (row < 0 || row >= lines->rowCount())
        return;
    setCurrentIndex(lines->index(row));
    scrollTo(currentIndex());
    editor->setFocus(Qt::OtherFocusReason);
    // Typing replaces the amount, on arriving at a line as on staying at the first or the last.
    editor->selectAll();
}

void CollectionSheetView::bringIntoView(int row)
{
    if (row < 0 || row >= lines->rowCount())
        return;
    setCurrentIndex(lines->index(row));
    scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void CollectionSheetView::refreshEditor()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        editor->hide();
        return;
    }
    const CollectionLine& line = lines->line(current.row());
    editor->setReadOnly(!lines->isEditable(current.row()));
    if (editor->text() != line.amountText)
        editor->setText(line.amountText);
    editor->setAccessibleName(QStringLiteral("Montant (FCFA) de ") + line.holderName);
    // The style sheet reads the read-only state when it polishes.
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
    placeEditor();
}

void CollectionSheetView::placeEditor()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const bool focused = editor->hasFocus();
        editor->hide();
        if (focused)
            setFocus(Qt::OtherFocusReason);
        return;
    }
    // A line not laid out yet has no place: a long sheet lays out in batches, at first and again
    // after a change of its lines. The editor then keeps its place, and the digits being typed,
    // until updateGeometries places it.
    const QRect row = visualRect(current);
    if (row.isEmpty())
        return;
    editor->setGeometry(CollectionLineDelegate::amountRect(row));
    editor->show();
}

void CollectionSheetView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Lines never change height, so a change is only repainted. The list's own handling lays the whole
    // sheet out again, in batches on a long one, and meanwhile its scroll range shrinks: the sheet
    // jumped, and the line being typed in lost its place, at the first digit.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void CollectionSheetView::updateGeometries()
{
    QListView::updateGeometries();
    placeEditor();
}

void CollectionSheetView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    const bool keepFocus = hasFocus() || editor->hasFocus();
    refreshEditor();
    editor->selectAll();
    if (keepFocus && current.isValid())
        editor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void CollectionSheetView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeEditor();
}

void CollectionSheetView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    placeEditor();
}

void CollectionSheetView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // A click gives the focus to the line under the pointer itself (mousePressEvent, which comes
    // next): going to the current line first would scroll another line under the pointer.
    if (event->reason() == Qt::MouseFocusReason)
        return;
    // Arriving on the sheet lands on the amount of the current line, the first one at first.
    if (!currentIndex().isValid() && lines->rowCount() > 0)
        setCurrentIndex(lines->index(0));
    if (currentIndex().isValid()) {
        scrollTo(currentIndex());
        placeEditor();
        editor->setFocus(event->reason());
        editor->selectAll();
    }
}

void CollectionSheetView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    event->accept();
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    // The line stays where it is, half hidden or not: what was clicked is what the pointer was on.
    const bool onTick = CollectionLineDelegate::tickRect(visualRect(index)).contains(at);
    setCurrentIndex(index);
    if (onTick)
        lines->toggleTick(index.row());
    editor->setFocus(Qt::MouseFocusReason);
}

void CollectionSheetView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag with a button held moves nothing: the list's own drag would make the line under the
    // pointer current and carry the amount editor away from the line that was clicked.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void CollectionSheetView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a tick is a second tick, not a double click.
    mousePressEvent(event);
}

void CollectionSheetView::keyPressEvent(QKeyEvent* event)
{
    if (sheetKey(event))
        event->accept();
    else
        QListView::keyPressEvent(event);
}

bool CollectionSheetView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor && event->type() == QEvent::KeyPress && sheetKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QListView::eventFilter(watched, event);
}

bool CollectionSheetView::sheetKey(const QKeyEvent* key)
{
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return false;
    const int row = currentIndex().row();
    const int count = lines->rowCount();
    if (count == 0)
        return false;
    const int page = qMax(1, viewport()->height() / CollectionLineDelegate::rowHeight - 1);
    switch (key->key()) {
    case Qt::Key_Up: goTo(qMax(0, row - 1)); return true;
    case Qt::Key_Down: goTo(row < 0 ? 0 : qMin(count - 1, row + 1)); return true;
    case Qt::Key_PageUp: goTo(qMax(0, row - page)); return true;
    case Qt::Key_PageDown: goTo(qMin(count - 1, qMax(0, row) + page)); return true;
    case Qt::Key_Space:
        // Space ticks while the amount stands as it was on arriving at the line, selected whole. Once
        // the manager types in it or places the caret, a blank is no part of an amount: it is ignored.
        if (row >= 0 && (!editor->hasFocus() || editor->selectedText() == editor->text()))
            lines->toggleTick(row);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row + 1 < count)
            goTo(row + 1);
        else
            emit pastLastLine();
        return true;
    default: return false;
    }
}
