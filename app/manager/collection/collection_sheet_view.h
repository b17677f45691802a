#pragma once

#include <QListView>

class CollectionSheetModel;
class QLineEdit;

// The lines of a collection sheet, keyboard first: one amount editor sits on the current line, its
// text selected so that typing replaces the expected amount. Up and Down move between lines, Space
// ticks or unticks the current one (a blank typed into an amount is ignored), Enter goes to the next
// line (after the last, `pastLastLine`), typing an amount ticks the line. A click on a tick ticks; a
// click elsewhere on a line makes it the current one. A click or the wheel acts on the line under the
// pointer, and nothing scrolls between a click and the typing. Only the lines on screen are painted,
// however long the sheet.
class CollectionSheetView : public QListView {
    Q_OBJECT
public:
    explicit CollectionSheetView(CollectionSheetModel* model, QWidget* parent = nullptr);

    QLineEdit* amountEditor() const { return editor; }
    CollectionSheetModel* sheet() const { return lines; }
    // Makes `row` the current line and gives its amount editor the focus.
    void goTo(int row);
    // Makes `row` the current line and scrolls it to the middle of the sheet, the focus staying where
    // it is.
    void bringIntoView(int row);
    // The editor follows the line it sits on (after a change of the model's editable state).
    void refreshEditor();

signals:
    void pastLastLine();

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key was one of the sheet's own.
    bool sheetKey(const QKeyEvent* key);
    void placeEditor();

    CollectionSheetModel* lines;
    QLineEdit* editor;
};
