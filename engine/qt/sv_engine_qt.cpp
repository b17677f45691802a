// The engine on Qt: one QApplication, the app module loaded as a plug-in library, and its root
// widget as the view.
#include "sv_app_module.h"
#include "sv_engine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLibrary>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct SvPluginRegistrar {
    SvPluginMessageHandler handler = nullptr;
    void* userData = nullptr;
};

struct SvEngine;

namespace {

// Runs the frame callbacks once a frame of the view has been painted.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(SvEngine& engine) : engine(engine) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SvEngine& engine;
};

std::string fromPath(const SvPathChar* path)
{
#ifdef _WIN32
    return path ? QString::fromWCharArray(path).toStdString() : std::string();
#else
    return path ? std::string(path) : std::string();
#endif
}

}

struct SvEngine {
    std::unique_ptr<QApplication> ownedApplication;
    // The system's fonts are read on a thread of their own while the app module loads and registers
    // its components: its first screen needs them, and reading them takes milliseconds that would
    // otherwise all come before that screen's first frame. The app starts once it is done (see
    // SvViewControllerCreate); nothing else reads the font database meanwhile.
    std::jthread systemFontReader;
    QLibrary appModule;
    std::map<std::string, std::unique_ptr<SvPluginRegistrar>> registrars;
    std::vector<std::pair<SvFrameCallback, void*>> frameCallbacks;
    std::string assetsPath;
    SvAppEngine services{};
    FrameWatcher watcher{*this};

    void frameDrawn()
    {
        auto callbacks = std::move(frameCallbacks);
        frameCallbacks.clear();
        for (auto [callback, userData] : callbacks)
            callback(userData);
    }
};

struct SvView {
    QPointer<QWidget> widget;
};

struct SvViewController {
    std::unique_ptr<SvEngine> engine;
    std::unique_ptr<SvView> view;
#ifdef _WIN32
    // The host's top-level window, known to Qt as a foreign window once the view sits in it.
    std::unique_ptr<QWindow> hostWindow;
#endif
};

namespace {

bool FrameWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !engine.frameCallbacks.empty())
        // After the paint itself has finished.
        QMetaObject::invokeMethod(
            watched, [this] { engine.frameDrawn(); }, Qt::QueuedConnection);
    return false;
}

int sendPluginMessage(void* engineHandle, const char* pluginName, const char* method, const char* argument)
{
    auto* engine = static_cast<SvEngine*>(engineHandle);
    const auto found = engine->registrars.find(pluginName ? pluginName : "");
    if (found == engine->registrars.end() || !found->second->handler)
        return -1;
    return found->second->handler(method ? method : "", argument ? argument : "", found->second->userData);
}

int fakeArgc = 1;
char fakeProgramName[] = "savo_vodariz";
char* fakeArgv[] = {fakeProgramName, nullptr};

}

extern "C" {

SvViewControllerRef SvViewControllerCreate(int width, int height, const SvEngineProject* project)
{
    if (!project || project->struct_size < sizeof(SvEngineProject))
        return nullptr;
    auto controller = std::make_unique<SvViewController>();
    auto engine = std::make_unique<SvEngine>();
    if (!QApplication::instance())
        engine->ownedApplication = std::make_unique<QApplication>(fakeArgc, fakeArgv);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        engine->systemFontReader = std::jthread([] { QFontDatabase::families(); });

    const QString modulePath = QString::fromStdString(fromPath(project->app_module_path));
    if (!QFile::exists(modulePath))
        return controller.release(); // no engine, no view: the host reports it
    // Loaded with the system's default binding: the module's own references are bound as it loads
    // when it is linked to be (as release builds are), and the libraries it pulls in that are not
    // (Kerberos under the network module) bind what they use when they use it, instead of all of it
    // before the first frame.
    engine->appModule.setFileName(modulePath);
    auto registerApp = reinterpret_cast<SvAppRegisterFunction>(engine->appModule.resolve(SV_APP_REGISTER_SYMBOL));
    auto runApp = reinterpret_cast<SvAppMainFunction>(engine->appModule.resolve(SV_APP_MAIN_SYMBOL));
    if (!registerApp || !runApp)
        return controller.release();

    auto view = std::make_unique<SvView>();
    view->widget = new QWidget;
    view->widget->resize(width, height);
#ifdef _WIN32
    // The host adopts the view's window as the content of its own: no frame of its own.
    view->widget->setWindowFlags(Qt::FramelessWindowHint);
#endif
    view->widget->installEventFilter(&engine->watcher);

    engine->assetsPath = fromPath(project->assets_path);
    engine->services.struct_size = sizeof(SvAppEngine);
    engine->services.engine = engine.get();
    engine->services.root_view = view->widget.data();
    engine->services.assets_path = engine->assetsPath.c_str();
    engine->services.send_plugin_message = &sendPluginMessage;

    registerApp(&engine->services);
    // The toolkit's font database is not safe to read from two threads while it is first filled (a
    // lookup beside the filling crashed about one start in a hundred): the app, which sets up its
    // fonts first, starts once the reader is done.
    if (engine->systemFontReader.joinable())
        engine->systemFontReader.join();
    runApp(&engine->services, project->entrypoint_argc, project->entrypoint_argv);

    controller->engine = std::move(engine);
    controller->view = std::move(view);
    return controller.release();
}

void SvViewControllerDestroy(SvViewControllerRef controller)
{
    if (!controller)
        return;
    if (controller->view && controller->view->widget)
        delete controller->view->widget.data();
#ifdef _WIN32
    controller->hostWindow.reset();
#endif
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The app module stays loaded: objects it made may still be queued for deletion by Qt.
    delete controller;
}

SvEngineRef SvViewControllerGetEngine(SvViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

SvViewRef SvViewControllerGetView(SvViewControllerRef controller)
{
    return controller ? controller->view.get() : nullptr;
}

void SvViewControllerForceRedraw(SvViewControllerRef controller)
{
    if (!controller || !controller->view || !controller->view->widget)
        return;
    QWidget* widget = controller->view->widget;
    if (widget->isVisible()) {
        widget->update();
        return;
    }
    // A hidden view still draws its frame, off screen; the frame watcher sees it. One pixel of it is
    // enough to polish and lay out the view and to paint it: the whole picture would be thrown away.
    widget->ensurePolished();
    QPixmap pixel(1, 1);
    widget->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
}

SvNativeWindow SvViewGetNativeWindow(SvViewRef view)
{
    if (!view || !view->widget)
        return SvNativeWindow{};
#ifdef _WIN32
    return reinterpret_cast<HWND>(view->widget->winId());
#else
    return static_cast<SvNativeWindow>(view->widget->winId());
#endif
}

SvPluginRegistrarRef SvEngineGetRegistrarForPlugin(SvEngineRef engine, const char* pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    auto& registrar = engine->registrars[pluginName];
    if (!registrar)
        registrar = std::make_unique<SvPluginRegistrar>();
    return registrar.get();
}

void SvPluginRegistrarSetMessageHandler(SvPluginRegistrarRef registrar, SvPluginMessageHandler handler, void* userData)
{
    if (!registrar)
        return;
    registrar->handler = handler;
    registrar->userData = userData;
}

void SvEngineSetNextFrameCallback(SvEngineRef engine, SvFrameCallback callback, void* userData)
{
    if (engine && callback)
        engine->frameCallbacks.emplace_back(callback, userData);
}

void SvEngineReloadSystemFonts(SvEngineRef)
{
    // Qt reads the system's fonts when it starts; a font added later reaches new text once the
    // application font is set again.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(QApplication::font());
}

void SvDesktopResyncOutputStreams(void)
{
    std::ios::sync_with_stdio(true);
}

#ifdef _WIN32
bool SvViewControllerHandleTopLevelWindowProc(SvViewControllerRef controller, HWND hwnd, UINT message, WPARAM wparam,
                                              LPARAM, LRESULT*)
{
    // The host made the view's window a child of its own with the system's call alone; Qt still takes
    // it for a hidden top-level window. When the host's window first shows, Qt is told the view is a
    // child of that (foreign) window, so it places popups and maps positions from it, and the view
    // shows and fills it. The host's window handles every message itself.
    if (!controller || controller->hostWindow || !controller->view || !controller->view->widget)
        return false;
    if (message != WM_SHOWWINDOW || !wparam)
        return false;
    QWidget* widget = controller->view->widget;
    controller->hostWindow.reset(QWindow::fromWinId(reinterpret_cast<WId>(hwnd)));
    if (!controller->hostWindow)
        return false;
    widget->winId();
    widget->windowHandle()->setParent(controller->hostWindow.get());
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const qreal ratio = widget->devicePixelRatioF() > 0 ? widget->devicePixelRatioF() : 1.0;
    widget->setGeometry(0, 0, qRound((client.right - client.left) / ratio), qRound((client.bottom - client.top) / ratio));
    widget->show();
    return false;
}

UINT SvDesktopGetDpiForMonitor(HMONITOR monitor)
{
    // GetDpiForMonitor lives in shcore.dll from Windows 8.1 on; older systems are at 96.
    using GetDpi = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    UINT dpiX = 96, dpiY = 96;
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        if (auto getDpi = reinterpret_cast<GetDpi>(GetProcAddress(shcore, "GetDpiForMonitor")))
            getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY);
        FreeLibrary(shcore);
    }
    return dpiX;
}
#else
void SvViewShowAsWindow(SvViewRef view, const char* title)
{
    if (!view || !view->widget)
        return;
    view->widget->setWindowTitle(QString::fromUtf8(title ? title : ""));
    view->widget->show();
}

int SvEngineRunUntilViewClosed(SvEngineRef engine)
{
    if (!engine || !QCoreApplication::instance())
        return 1;
    return QCoreApplication::exec();
}
#endif
}
