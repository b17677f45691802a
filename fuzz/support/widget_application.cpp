#include "widget_application.h"

#include "ui/assets.h"
#include "ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Only a fatal message stops the run; the rest would drown the fuzzer's own report.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "savo_fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the toolkit's own statics go first.
    static QApplication* application = new QApplication(argc, argv);
    assets::setFolder(QStringLiteral(SAVO_FUZZ_ASSETS_DIR));
    theme::apply(*application, assets::folder());
    return 0;
}

namespace {

// One window and one canvas for the whole run: each input's page is shown in the window and painted
// on the canvas (a new image per input would cost more than the page itself).
QWidget& window()
{
    static QWidget* shown = [] {
        auto* created = new QWidget;
        created->resize(480, 360);
        created->show();
        return created;
    }();
    return *shown;
}

}

namespace widget_application {

void showAndPaint(QWidget* page)
{
    page->setParent(&window());
    page->setGeometry(window().rect());
    page->show();
    paint();
}

void paint()
{
    static QImage canvas(window().size(), QImage::Format_ARGB32_Premultiplied);
    QCoreApplication::processEvents();
    window().render(&canvas);
}

void clear()
{
    for (QWidget* child : window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

}
