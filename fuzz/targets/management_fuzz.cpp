#include "manager/management/admin_management_page.h"
#include "manager/management/management_content.h"
#include "page_fuzz.h"
#include "ui/text_field.h"

#include <QLineEdit>

// The management page from any answer (its four lists read from the same body), then searched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPage(
        inputText(data, size), [](TontineApi& api) { return new AdminManagementPage(api); },
        [](QWidget* page, FuzzSession&) {
            if (ManagementContent* content = static_cast<AdminManagementPage*>(page)->content()) {
                content->searchField()->edit()->setText(QStringLiteral("a"));
                widget_application::paint();
            }
        });
    return 0;
}
