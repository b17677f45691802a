// The main window with the test engine: start-up order and first frame, the copied project, the
// engine's first refusal of messages, font reload, shutdown, failed starts and the URL launcher.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "engine_project.h"
#include "engine_window.h"
#include "sv_test_engine.h"
#include "test_harness.h"
#include "test_support.h"

namespace {

// Set by main before the tests run; logs, captured output and copied programs go there.
std::wstring folder;

// Position and outer size given to every window made here. The first test repeats 1280 and 720 in
// its arithmetic, so the two change together.
const Win32Window::Point kOrigin{10, 10};
const Win32Window::Size kSize{1280, 720};

// Gives the first child window, or null when there is none. The engine's view is expected to be
// that child.
HWND ContentOf(HWND window)
{
    return ::GetWindow(window, GW_CHILD);
}

// The path is relative, which is why the engine later reports names such as data\app.so.
EngineProject Project(std::vector<std::string> arguments = {})
{
    EngineProject project(L"data");
    project.SetEntrypointArguments(std::move(arguments));
    return project;
}

// Messages that reached the default processing, recorded by replacing DefWindowProcW.
struct DefaultCall {
    HWND window;
    UINT message;
};
// Holds calls for every window that goes through the recorder, in order; a test clears it before
// the step it measures.
std::vector<DefaultCall> defaultCalls;
using DefWindowProcFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
// Has to be set before the first message reaches RecordDefWindowProc, which calls through it
// without a null check.
DefWindowProcFunction realDefWindowProc = nullptr;

// Passes each call on after noting it, so windows still behave normally while they are watched.
LRESULT WINAPI RecordDefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    defaultCalls.push_back({window, message});
    return realDefWindowProc(window, message, wparam, lparam);
}

// The handle is compared too, because the list also holds messages of other windows, such as a
// child view.
int DefaultCount(HWND window, UINT message)
{
    int count = 0;
    for (const DefaultCall& call : defaultCalls) {
        count += call.window == window && call.message == message ? 1 : 0;
    }
    return count;
}

// Sends standard error to a file while it lives; Text() gives what was written.
class StandardErrorCapture {
public:
    // Descriptor 2 is copied aside and then pointed at the file. Flushing first sends text that is
    // already buffered to the old target instead of the file.
    explicit StandardErrorCapture(std::wstring path) : path(std::move(path))
    {
        std::fflush(stderr);
        saved = _dup(2);
        // The parameter of the same name has been moved from, so the member has to be named
        // through this.
        const int file = _wopen(this->path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        _dup2(file, 2);
        _close(file);
    }
    ~StandardErrorCapture() { Restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture before reading, so that everything buffered has reached the file. Text
    // written after this call goes to the real standard error.
    std::string Text()
    {
        Restore();
        return support::ReadText(path);
    }

private:
    // Setting `saved` to -1 makes a second call do nothing, so the destructor can follow Text().
    void Restore()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            _dup2(saved, 2);
            _close(saved);
            saved = -1;
        }
    }

    std::wstring path;
    int saved = -1;
};

} // namespace

TEST(start_up_creates_the_engine_and_shows_the_window_on_the_first_frame)
{
    // The log and the frame event exist before the window, so the engine's first lines and its
    // first frame cannot be missed.
    const support::EngineLog log(folder + L"\\start.log");
    const support::FrameEvent frame;
    EngineWindow window(Project());
    REQUIRE(window.Create(L"savo_vodariz", kOrigin, kSize));
    HWND handle = window.GetHandle();
    const RECT client = support::ClientRect(handle);

    // The view is made at the client size: the window's size less its frame and title bar.
    RECT frameOnly{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frameOnly, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // An empty rectangle grows by the frame alone, with left and top going negative. If it came
    // back with left -8 and right 8, the frame would take 16 and the client width would be 1264.
    CHECK_EQ(client.right, 1280 - (frameOnly.right - frameOnly.left));
    CHECK_EQ(client.bottom, 720 - (frameOnly.bottom - frameOnly.top));
    const std::string created = "create " + std::to_string(client.right) + "x" + std::to_string(client.bottom);

    std::vector<std::string> lines = log.Lines();
    // The frame callback is registered before the redraw is requested; in the other order a frame
    // could arrive with nobody waiting for it.
    CHECK(support::InOrder(lines, {created, "registrar url_launcher", "register_plugin url_launcher",
                                   "next_frame_callback", "redraw"}));
    CHECK_EQ(support::Count(lines, "register_plugin url_launcher"), 1);
    // No frame may have been reported yet: the messages that bring it are dispatched further down.
    CHECK_EQ(support::IndexOf(lines, "frame_callback"), -1);

    // Adopted as content before the first frame, while the window is still hidden.
    HWND view = ContentOf(handle);
    REQUIRE(view != nullptr);
    CHECK(::GetParent(view) == handle);
    // RECT has no comparison operator in C++, so rectangles are compared as text.
    CHECK_EQ(support::Text(support::RectInParent(view)), support::Text(client));
    CHECK(::GetFocus() == view);
    CHECK(!::IsWindowVisible(handle));

    // Runs the message loop until the frame event is signalled. Showing the window belongs to the
    // frame callback, so visibility is checked again after this.
    REQUIRE(support::DispatchUntil(frame.Handle()));
    lines = log.Lines();
    CHECK(support::InOrder(lines, {"redraw", "frame", "frame_callback"}));
    CHECK(::IsWindowVisible(handle));
    CHECK(!::IsIconic(handle));
    CHECK(!::IsZoomed(handle));
    CHECK_EQ(support::Text(support::RectInParent(view)), support::Text(support::ClientRect(handle)));
}

TEST(engine_runs_a_copy_of_the_project)
{
    const support::EngineLog log(folder + L"\\project.log");
    auto project = std::make_unique<EngineProject>(L"data");
    // Covers a space, letters beyond ASCII and an empty argument. The count of 4 and the last
    // line, "argument 3 " with nothing after it, show that the empty one is not dropped.
    project->SetEntrypointArguments({"alpha", "deux mots", "\xC3\xA9t\xC3\xA9", ""});
    EngineWindow window(*project);
    // The original goes before Create reads the project, so a window that kept a reference instead
    // of a copy would read a destroyed object.
    project.reset();
    REQUIRE(window.Create(L"savo_vodariz", kOrigin, kSize));
    CHECK(support::InOrder(log.Lines(), {"assets data\\assets", "icu data\\icudtl.dat", "app data\\app.so",
                                         "arguments 4", "argument 0 alpha", "argument 1 deux mots",
                                         "argument 2 \xC3\xA9t\xC3\xA9", "argument 3 "}));
}

TEST(engine_has_first_refusal_of_window_messages)
{
    const support::EngineLog log(folder + L"\\refusal.log");
    // Declared before the window and so destroyed after it: the messages of the window's own
    // destruction still find the recorder in place.
    support::ImportHook hook("user32.dll", "DefWindowProcW", reinterpret_cast<void*>(RecordDefWindowProc));
    REQUIRE(hook.Installed());
    realDefWindowProc = reinterpret_cast<DefWindowProcFunction>(hook.Original());

    EngineWindow window(Project());
    REQUIRE(window.Create(L"savo_vodariz", kOrigin, kSize));
    HWND handle = window.GetHandle();
    HWND view = ContentOf(handle);
    REQUIRE(view != nullptr);

    // Numbers from WM_APP up are free for applications, so default processing gives this one no
    // meaning and returns 0.
    const UINT custom = WM_APP + 7;
    struct Row {
        const char* name;
        UINT claimed; // 0: the engine claims nothing
        UINT sent;
    };
    const Row rows[] = {
        {"fonts changed, engine passes", 0, WM_FONTCHANGE},
        {"fonts changed, engine claims", WM_FONTCHANGE, WM_FONTCHANGE},
        {"other message, engine passes", 0, custom},
        {"other message, engine claims", custom, custom},
    };
    for (const Row& row : rows) {
        CASE(row.name);
        // The window already exists, so the engine has to consult this variable as messages
        // arrive. An empty value means it claims nothing.
        const support::ScopedEnvironment claim(L"SV_TEST_ENGINE_HANDLE_MESSAGE",
                                               row.claimed ? std::to_wstring(row.claimed) : L"");
        // Cleared after the setting is in place, so the counts below belong to this row alone.
        log.Clear();
        defaultCalls.clear();
        // The window belongs to this thread, so its procedure runs inside the call and the log is
        // complete on return.
        const LRESULT result = ::SendMessageW(handle, row.sent, 0, 0);
        const std::vector<std::string> lines = log.Lines();
        if (row.claimed) {
            // A claimed message ends with the engine: its result comes back to the sender, and
            // neither the font reload nor default processing sees it.
            CHECK_EQ(result, static_cast<LRESULT>(SV_TEST_ENGINE_HANDLED_RESULT));
            CHECK_EQ(support::Count(lines, "handled " + std::to_string(row.sent)), 1);
            CHECK_EQ(DefaultCount(handle, row.sent), 0);
            CHECK_EQ(support::Count(lines, "reload_fonts"), 0);
        } else {
            // An unclaimed font change reloads the fonts once and still reaches default processing
            // once; the custom message reaches default processing and reloads nothing.
            CHECK_EQ(result, static_cast<LRESULT>(0));
            CHECK_EQ(DefaultCount(handle, row.sent), 1);
            CHECK_EQ(support::Count(lines, "reload_fonts"), row.sent == WM_FONTCHANGE ? 1 : 0);
        }
    }

    // A claimed size change never reaches the window's own handling: the view keeps its size.
    struct SizeRow {
        const char* name;
        bool claimed;
        int width;
    };
    // The widths differ from each other and from the starting 1280, so each row causes a real size
    // change.
    const SizeRow sizeRows[] = {{"resize, engine passes", false, 900}, {"resize, engine claims", true, 700}};
    for (const SizeRow& row : sizeRows) {
        CASE(row.name);
        const support::ScopedEnvironment claim(L"SV_TEST_ENGINE_HANDLE_MESSAGE",
                                               row.claimed ? std::to_wstring(WM_SIZE) : L"");
        // In the second row this is the view as laid out for the 900 wide window; it must stay so
        // although the window shrinks to 700.
        const RECT before = support::RectInParent(view);
        ::SetWindowPos(handle, nullptr, 0, 0, row.width, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.claimed) {
            CHECK_EQ(support::Text(support::RectInParent(view)), support::Text(before));
        } else {
            CHECK_EQ(support::Text(support::RectInParent(view)), support::Text(support::ClientRect(handle)));
        }
    }
}

TEST(destroying_the_window_stops_the_engine_while_the_loop_runs)
{
    const support::EngineLog log(folder + L"\\destroy.log");
    {
        EngineWindow window(Project());
        REQUIRE(window.Create(L"savo_vodariz", kOrigin, kSize));
        // Asks for the quit message that the loop below waits for when the window is destroyed.
        window.SetQuitOnDestroy(true);
        HWND handle = window.GetHandle();
        HWND view = ContentOf(handle);
        CHECK_EQ(SvTestEngineLiveControllers(), 1);

        ::SendMessageW(handle, WM_CLOSE, 0, 0);
        // The close message was sent, not posted, so the window, its view and the engine are
        // already gone here.
        CHECK(!::IsWindow(handle));
        CHECK(!::IsWindow(view));
        CHECK_EQ(SvTestEngineLiveControllers(), 0);
        CHECK_EQ(support::Count(log.Lines(), "destroy_controller"), 1);

        // The loop still runs after the engine stopped: messages posted then are dispatched before
        // the quit message ends it.
        // A timer message comes only once nothing else is queued: it ends a loop that no quit ends.
        const UINT_PTR guard = ::SetTimer(nullptr, 0, 20000, nullptr);
        MSG message;
        bool quit = false;
        // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop, and the
        // message itself tells them apart afterwards.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // A timer without a window puts its identifier in wParam. After 20 seconds this leaves
            // WM_TIMER in `message`, so `quit` becomes false and the test fails instead of
            // hanging.
            if (message.message == WM_TIMER && message.wParam == guard) {
                break;
            }
            ::DispatchMessageW(&message);
        }
        quit = message.message == WM_QUIT;
        ::KillTimer(nullptr, guard);
        CHECK(quit);
        CHECK(support::InOrder(log.Lines(), {"destroy_controller", "message_loop_alive"}));
    }
    // The window object goes without stopping the engine a second time.
    CHECK_EQ(support::Count(log.Lines(), "destroy_controller"), 1);
}

TEST(failed_engine_start_fails_creation)
{
    struct Row {
        const wchar_t* failure;
        const char* standardError;
    };
    // Each failure must make Create return false. The missing controller and the missing view also
    // print a line, while a missing engine is silent.
    const Row rows[] = {
        {L"controller", "Failed to create view controller.\n"},
        {L"view", "Failed to create view controller.\n"},
        {L"engine", ""},
    };
    for (const Row& row : rows) {
        CASE("no " + support::Narrow(row.failure));
        const support::EngineLog log(folder + L"\\failure.log");
        const support::ScopedEnvironment failure(L"SV_TEST_ENGINE_FAIL", row.failure);
        // Declared outside the block because it is checked again once the window object is gone.
        HWND handle = nullptr;
        {
            EngineWindow window(Project());
            StandardErrorCapture capture(folder + L"\\stderr.txt");
            CHECK(!window.Create(L"savo_vodariz", kOrigin, kSize));
            // Reading the text also puts standard error back, so whatever the checks below write
            // is not captured.
            std::string error = capture.Text();
            // The runtime writes the line end of a text stream as CR LF.
            if (error.size() >= 2 && error.compare(error.size() - 2, 2, "\r\n") == 0) {
                error.replace(error.size() - 2, 2, "\n");
            }
            CHECK_EQ(error, std::string(row.standardError));
            handle = window.GetHandle();
            CHECK(!::IsWindowVisible(handle));
            const std::vector<std::string> lines = log.Lines();
            // Start-up must stop at the failure: no plugin is registered and no frame requested.
            CHECK_EQ(support::Count(lines, "register_plugin url_launcher"), 0);
            CHECK_EQ(support::Count(lines, "redraw"), 0);
        }
        CHECK(!::IsWindow(handle));
        CHECK_EQ(SvTestEngineLiveControllers(), 0);
    }
}

TEST(url_launcher_opens_addresses_through_the_shell)
{
    const support::EngineLog log(folder + L"\\launch.log");
    EngineWindow window(Project());
    REQUIRE(window.Create(L"savo_vodariz", kOrigin, kSize));

    // The launched program signals this event; its name has letters beyond ASCII, so the address
    // must reach the shell intact.
    const std::wstring target = folder + L"\\lancé ✓.exe";
    // The copy gives the program its accented name; FALSE lets it replace an earlier copy.
    REQUIRE(::CopyFileW((support::ProgramFolder() + L"\\launch_target.exe").c_str(), target.c_str(), FALSE));
    // The process number keeps two runs on the same machine from sharing an event.
    const std::wstring eventName = L"sv_launch_" + std::to_wstring(::GetCurrentProcessId());
    // A manual-reset event stays signalled, so a program that starts before the wait below is
    // still noticed.
    HANDLE launched = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    // The launched program inherits this variable and learns from it which event to signal.
    const support::ScopedEnvironment eventSetting(L"SV_LAUNCH_EVENT", eventName);

    {
        CASE("existing program");
        CHECK_EQ(SvTestEngineSendPluginMessage("url_launcher", "launch", support::Narrow(target).c_str()), 1);
        // The launch answers before the program has done its work, so success is confirmed by the
        // event, within 20 seconds.
        CHECK(::WaitForSingleObject(launched, 20000) == WAIT_OBJECT_0);
    }
    {
        CASE("missing file");
        const std::string missing = support::Narrow(folder + L"\\absent é.exe");
        CHECK_EQ(SvTestEngineSendPluginMessage("url_launcher", "launch", missing.c_str()), 0);
    }
    {
        CASE("not UTF-8");
        // The bytes FF and FE never occur in UTF-8, so this address cannot be converted for the
        // shell.
        CHECK_EQ(SvTestEngineSendPluginMessage("url_launcher", "launch", "C:\\\xff\xfe.exe"), 0);
    }
    {
        CASE("empty or missing address");
        CHECK_EQ(SvTestEngineSendPluginMessage("url_launcher", "launch", ""), 0);
        CHECK_EQ(SvTestEngineSendPluginMessage("url_launcher", "launch", nullptr), 0);
    }
    {
        CASE("unknown method");
        // An unknown method answers with a negative number, which keeps it distinct from the 0 of
        // a launch that failed.
        CHECK(SvTestEngineSendPluginMessage("url_launcher", "close", "https://example.com") < 0);
        CHECK(SvTestEngineSendPluginMessage("url_launcher", nullptr, "https://example.com") < 0);
        CHECK(SvTestEngineSendPluginMessage("url_launcher", "close", "https://example.com") != -100);
    }
    ::CloseHandle(launched);
}

int main()
{
    support::PrepareTestProcess();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The tests build their paths from `folder`, so it is filled before they run.
    folder = support::FreshFolder(L"engine_window");
    // The tests run on this thread between the start and the end of COM, and their result becomes
    // the exit code.
    const int result = harness::RunAll();
    ::CoUninitialize();
    return result;
}
