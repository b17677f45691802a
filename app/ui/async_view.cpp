#include "async_view.h"

#include "accessibility.h"
#include "progress_indicator.h"
#include "slow_link.h"
#include "theme.h"
#include "ui/api_error.h"
#include "widget_kind.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace {

// The spinner of a first load; once the wait has lasted, a line under it says the link is slow and
// the program still waits (the request ends only after its deadline of silence).
QWidget* waitingIndicator()
{
    auto* waiting = new QWidget;
    auto* column = new QVBoxLayout(waiting);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new ProgressIndicator(40), 0, Qt::AlignHCenter);
    // Made only when needed: most loads end long before.
    QTimer::singleShot(slow_link::noticeDelay(), waiting, [waiting, column] {
        auto* line = new QLabel(slow_link::notice(), waiting);
        line->setObjectName(QStringLiteral("slowLinkNotice"));
        line->setAlignment(Qt::AlignCenter);
        line->setFont(theme::font(10.5));
        theme::setKind(line, theme::Kind::MutedText);
        accessibility::setRole(line, QAccessible::Notification);
        column->addWidget(line, 0, Qt::AlignHCenter);
        line->show();
    });
    return waiting;
}

}

AsyncView::AsyncView(QWidget* parent, QString errorText)
    : QWidget(parent), errorText(std::move(errorText)), layout(new QVBoxLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A page without a layout of its own is all content: the view fills it.
    if (parent && !parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
    }
}

AsyncView::~AsyncView() = default;

void AsyncView::load(Builder build, OnFailure onFailure)
{
    const quint64 number = ++latest;
    loading = true;
    // A fresh view waits behind a progress indicator; a view with an outcome keeps it meanwhile.
    if (!shown)
        showWidget(waitingIndicator(), true);
    run(QPointer<AsyncView>(this), std::move(build), number, onFailure);
}

void AsyncView::showContent(QWidget* content)
{
    ++latest;
    settle(content, content == nullptr);
}

QCoro::Task<> AsyncView::run(QPointer<AsyncView> self, Builder build, quint64 number, OnFailure onFailure)
{
    // `build` lives in this frame, so a lambda builder's captures outlive its waits.
    QWidget* built = nullptr;
    bool failed = false;
    try {
        built = co_await build();
    } catch (const std::exception& error) {
        // Whatever went wrong, the screen shows its own text, never the failure's; the failure
        // goes to standard error, where whoever looks into it can find it.
        failed = true;
        std::fprintf(stderr, "Load failed: %s\n", error.what());
    } catch (...) {
        failed = true;
        std::fprintf(stderr, "Load failed with an error of an unknown kind\n");
    }
    if (!self || number != self->latest) {
        // The screen was closed or a newer load took over: this answer is dropped.
        delete built;
        co_return;
    }
    if (!built)
        failed = true;
    self->settle(built, failed, onFailure);
}

void AsyncView::settle(QWidget* outcome, bool failed, OnFailure onFailure)
{
    loading = false;
    if (failed && onFailure == OnFailure::KeepContent && shownIsContent && shown) {
        delete outcome;
        emit loadFinished();
        emit contentKept();
        return;
    }
    if (failed) {
        delete outcome;
        showWidget(new ApiError(errorText), false);
        shownIsError = true;
    } else {
        showWidget(outcome, false);
        shownIsContent = true;
    }
    emit loadFinished();
}

void AsyncView::showWidget(QWidget* widget, bool centred)
{
    if (QWidget* old = shown.data()) {
        layout->removeWidget(old);
        old->hide();
        // Code of the old content may still be running (a button that started this load).
        old->deleteLater();
    }
    shownIsContent = false;
    shownIsError = false;
    widget->setParent(this);
    if (centred)
        layout->addWidget(widget, 1, Qt::AlignCenter);
    else
        layout->addWidget(widget, 1);
    widget->show();
    shown = widget;
}

QWidget* AsyncView::content() const
{
    return shownIsContent ? shown.data() : nullptr;
}

QString AsyncView::shownError() const
{
    if (!shownIsError)
        return QString();
    if (auto* error = qobject_cast<ApiError*>(shown.data()))
        return error->message;
    return QString();
}
