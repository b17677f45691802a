/*
 * Goes from the collection choices to the sheets behind them on one navigator, editing a few lines
 * of each sheet and making its receipt. Each sheet is popped before the next choice is opened, so
 * the choices page has to stay alive underneath for the whole walk. The limits on choices and rows
 * bound the work that one large answer can cause.
 */
#include "manager/collection/collection_choice_page.h"
#include "manager/collection/collection_sheet_model.h"
#include "manager/collection/collection_sheet_page.h"
#include "manager/collection/collection_sheet_view.h"
#include "page_fuzz.h"
#include "ui/navigator.h"

#include <QLineEdit>

// The collection from any answer for the cards and the clients: the choices, then the sheet of each
// of the first few, its first lines ticked and typed, sent, and its receipt made.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(
        inputText(data, size),
        [](TontineApi& api) {
            auto* navigator = new Navigator;
            navigator->push(new CollectionChoicePage(api, ReceiptDesk{QStringLiteral("admin"), {}}));
            return navigator;
        },
        [](QWidget* window, FuzzSession& session) {
            auto* navigator = static_cast<Navigator*>(window);
            auto* choices = static_cast<CollectionChoicePage*>(navigator->top());
            // With five choices only 0, 1 and 2 are opened; with none the loop is skipped.
            const size_t count = std::min<size_t>(choices->choices().size(), 3);
            for (size_t index = 0; index < count; ++index) {
                choices->open(index);
                auto* sheet = qobject_cast<CollectionSheetPage*>(navigator->top());
                if (!sheet)
                    return;
                widget_application::paint();
                for (int row = 0; row < std::min(sheet->sheet()->rowCount(), 3); ++row) {
                    sheet->sheetView()->goTo(row);
                    sheet->sheet()->toggleTick(row);
                    // The amount goes in by two routes, the view's editor and then the model
                    // directly, so both take the text.
                    sheet->sheetView()->amountEditor()->setText(QStringLiteral("250"));
                    sheet->sheet()->setAmountText(row, QStringLiteral("250"));
                }
                widget_application::paint();
                sheet->receipt();
                // Uncovers the choices page again for the next open(); settling then ends whatever
                // the closed sheet left running.
                navigator->pop();
                fuzz_session::settle(session.network);
            }
        });
    return 0;
}
