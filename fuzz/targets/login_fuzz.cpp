#include "page_fuzz.h"
#include "shell/login_page.h"
#include "shell/role_tabs.h"
#include "ui/detached.h"
#include "ui/segmented_switch.h"
#include "ui/text_field.h"

#include <QLineEdit>

// The sign-in answer as the login screen reads it. The first byte chooses the role; the rest is the
// answer (status, cookies, body).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzSession session(FakeAnswer::fromHttpText(inputText(data + 1, size - 1)));
    // Outside a navigator a sign-in opens no home shell: no tabs are needed.
    const RoleTabTables tabs;
    {
        LoginPage page(*session.api, tabs);
        if (data[0] & 1)
            page.roleSwitch()->select(1);
        page.identifierField()->edit()->setText(QStringLiteral("admin"));
        page.passwordField()->edit()->setText(QStringLiteral("demo1234"));
        runDetached(page.submit());
        fuzz_session::settle(session.network);
        widget_application::showAndPaint(&page);
    }
    widget_application::clear();
    fuzz_session::settle(session.network);
    return 0;
}
