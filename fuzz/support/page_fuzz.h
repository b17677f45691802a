#pragma once

#include "fuzz_session.h"
#include "widget_application.h"

#include <QWidget>

#include <memory>
#include <string_view>

// Opens the page that `open` makes in a session where every request is answered 200 with `body`,
// lets its loads end, shows and paints it, runs `use` on it, and closes it.
template <typename Open, typename Use> void fuzzPage(std::string_view body, Open open, Use use)
{
    FuzzSession session(FakeAnswer::ok(body));
    {
        std::unique_ptr<QWidget> page(open(*session.api));
        fuzz_session::settle(session.network);
        widget_application::showAndPaint(page.get());
        use(page.get(), session);
        fuzz_session::settle(session.network);
    }
    widget_application::clear();
    fuzz_session::settle(session.network);
}

template <typename Open> void fuzzPage(std::string_view body, Open open)
{
    fuzzPage(body, open, [](QWidget*, FuzzSession&) {});
}
