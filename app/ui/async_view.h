#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

// The area where a data screen puts its content. It shows a progress indicator until the first
// load ends, then the content that the load built, or the screen's own error text for any failure.
// A later load keeps the previous outcome on screen until it ends. Only the most recent load decides
// what is shown: an older one that ends later is dropped, and so is every load that ends after the
// view was destroyed.
class AsyncView : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QCoro::Task<QWidget*>()>;
    // What a failed load leaves on screen: the error text, or the content shown before it, when
    // there is one (a reload whose failure must not take away what the content alone says).
    enum class OnFailure { ShowError, KeepContent };

    // When `parent` has no layout yet, the view fills it; otherwise the page places the view.
    AsyncView(QWidget* parent, QString errorText);
    ~AsyncView() override;

    // Starts a load. The builder's widget becomes the content (the view takes it). The builder may
    // be resumed after its screen was closed: it must not touch its screen after a wait without
    // checking that it still exists; the two-step form below does that check for it.
    void load(Builder build, OnFailure onFailure = OnFailure::ShowError);

    // Fetches the data, then builds the content from it only if the view still exists and no newer
    // load has started.
    // An answer that a newer load has replaced is dropped before it is built.
    template <typename Fetch, typename Build>
    void load(Fetch fetch, Build build, OnFailure onFailure = OnFailure::ShowError)
    {
        QPointer<AsyncView> self(this);
        const quint64 number = latest + 1; // the number load(Builder) gives this load
        // A Builder, so that the one-step form is the one called.
        load(Builder([self, number, fetch = std::move(fetch), build = std::move(build)]() -> QCoro::Task<QWidget*> {
                 auto data = co_await fetch();
                 if (!self || self->latest != number)
                     co_return nullptr;
                 co_return build(std::move(data));
             }),
             onFailure);
    }

    // Shows `content` at once, as a load that ended would (the view takes it): a screen that has its
    // data in hand shows it without waiting. A load under way is dropped.
    void showContent(QWidget* content);

    // The content on screen, or null while the progress indicator or the error text shows.
    QWidget* content() const;
    bool isLoading() const { return loading; }
    // The error text on screen, or empty.
    QString shownError() const;
    const QString errorText;

signals:
    // A load's outcome (content or error text) is now on screen.
    void loadFinished();
    // A load failed and left the content before it on screen (OnFailure::KeepContent).
    void contentKept();

private:
    static QCoro::Task<> run(QPointer<AsyncView> self, Builder build, quint64 number, OnFailure onFailure);
    void settle(QWidget* outcome, bool failed, OnFailure onFailure = OnFailure::ShowError);
    void showWidget(QWidget* widget, bool centred);

    QVBoxLayout* layout;
    QPointer<QWidget> shown;
    bool shownIsContent = false;
    bool shownIsError = false;
    bool loading = false;
    quint64 latest = 0;
};
