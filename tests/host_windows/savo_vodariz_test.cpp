// The whole program, savo_vodariz.exe, started as the user starts it, against the test engine:
// a normal run and close, failed engine starts, missing libraries, and the console decision.
#include <windows.h>

#include <string>
#include <vector>

#include "test_harness.h"
#include "test_support.h"

namespace {

std::wstring folder;
constexpr DWORD kDllNotFound = 0xC0000135; // STATUS_DLL_NOT_FOUND

struct Run {
    bool started = false;
    bool shown = false; // its window "savo_vodariz" was visible after the first frame
    RECT shownBounds{};
    bool finished = false;
    DWORD exitCode = 0;
    std::string standardOutput;
    std::string standardError;
};

HANDLE InheritableFile(const std::wstring& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

// A top-level window of that process with that title.
HWND FindProcessWindow(DWORD processId, const std::wstring& title)
{
    struct Search {
        DWORD processId;
        const std::wstring* title;
        HWND found;
    } search{processId, &title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t text[64] = {};
            ::GetWindowTextW(window, text, 64);
            if (owner == search->processId && *search->title == text) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the program does after it has shown its window.
enum class WhenShown { Close, Nothing };

struct Launch {
    std::wstring program;
    std::wstring arguments; // the command line after the program's name
    std::wstring workingFolder;
    DWORD creationFlags = 0;
    bool underDebugger = false;
    WhenShown whenShown = WhenShown::Nothing;
};

struct DebugSession {
    const Launch* launch;
    STARTUPINFOW* startup;
    std::wstring commandLine;
    PROCESS_INFORMATION process{};
    bool started = false;
    DWORD exitCode = 0;
    HANDLE startedEvent = nullptr;
};

// The debugger's side: the thread that starts a process under debugging must be the one that
// answers its debug events.
DWORD WINAPI Debug(void* data)
{
    auto* session = static_cast<DebugSession*>(data);
    session->started = support::StartProcess(session->launch->program.c_str(), session->commandLine.data(), TRUE,
                                             DEBUG_ONLY_THIS_PROCESS, session->launch->workingFolder.c_str(),
                                             session->startup, &session->process);
    ::SetEvent(session->startedEvent);
    if (!session->started) {
        return 0;
    }
    for (;;) {
        DEBUG_EVENT event{};
        if (!::WaitForDebugEvent(&event, INFINITE)) {
            return 0;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile) {
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            }
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) {
                ::CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            session->exitCode = event.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return 0;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}

// Starts the program, waits for its window when it should show one, and waits for its end. The
// limits only keep a broken program from hanging the run.
Run Start(const Launch& launch, const support::FrameEvent* frame = nullptr)
{
    Run run;
    const std::wstring outputPath = folder + L"\\stdout.txt";
    const std::wstring errorPath = folder + L"\\stderr.txt";
    HANDLE output = InheritableFile(outputPath);
    HANDLE error = InheritableFile(errorPath);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = error;
    std::wstring commandLine = Quoted(launch.program) + launch.arguments;

    PROCESS_INFORMATION process{};
    DebugSession session{&launch, &startup, commandLine};
    HANDLE debugger = nullptr;
    HANDLE ended = nullptr;
    if (launch.underDebugger) {
        session.startedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        debugger = ::CreateThread(nullptr, 0, Debug, &session, 0, nullptr);
        ::WaitForSingleObject(session.startedEvent, INFINITE);
        ::CloseHandle(session.startedEvent);
        run.started = session.started;
        process = session.process;
        ended = debugger;
    } else {
        run.started = support::StartProcess(launch.program.c_str(), commandLine.data(), TRUE, launch.creationFlags,
                                            launch.workingFolder.c_str(), &startup, &process);
        ended = process.hProcess;
    }
    ::CloseHandle(output);
    ::CloseHandle(error);
    if (!run.started) {
        return run;
    }

    if (frame != nullptr) {
        HANDLE waits[] = {frame->Handle(), ended};
        if (::WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0) {
            HWND window = FindProcessWindow(process.dwProcessId, L"savo_vodariz");
            run.shown = window != nullptr && ::IsWindowVisible(window);
            if (run.shown) {
                ::GetWindowRect(window, &run.shownBounds);
                if (launch.whenShown == WhenShown::Close) {
                    ::PostMessageW(window, WM_CLOSE, 0, 0);
                }
            }
        }
    }
    run.finished = ::WaitForSingleObject(ended, 30000) == WAIT_OBJECT_0;
    if (!run.finished) {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(ended, INFINITE);
    }
    if (launch.underDebugger) {
        run.exitCode = session.exitCode;
        ::CloseHandle(debugger);
    } else {
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    run.standardOutput = support::ReadText(outputPath);
    run.standardError = support::ReadText(errorPath);
    return run;
}

std::wstring Program()
{
    return support::ProgramFolder() + L"\\savo_vodariz.exe";
}

// A folder with the program and only the libraries named.
std::wstring InstallWithout(const std::wstring& name, const std::vector<std::wstring>& libraries)
{
    const std::wstring target = folder + L"\\" + name;
    ::CreateDirectoryW(target.c_str(), nullptr);
    ::CopyFileW(Program().c_str(), (target + L"\\savo_vodariz.exe").c_str(), FALSE);
    for (const std::wstring& library : libraries) {
        ::CopyFileW((support::ProgramFolder() + L"\\" + library).c_str(), (target + L"\\" + library).c_str(), FALSE);
    }
    return target;
}

// A process with a console can open its screen buffer.
bool HasConsole()
{
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(screen);
    return true;
}

// Gives this program a console when it runs without one (its output going to files). The runtime's
// standard streams keep the files they were opened on; the system's standard handles become the
// console's, which FreeConsole later closes.
bool EnsureConsole()
{
    if (HasConsole()) {
        return true;
    }
    // Wine may leave a program started without a terminal half attached: free that first.
    ::FreeConsole();
    return ::AllocConsole() && HasConsole();
}

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

} // namespace

TEST(normal_run_shows_the_window_and_closing_it_ends_the_program)
{
    const support::EngineLog log(folder + L"\\normal.log");
    const support::FrameEvent frame;
    Launch launch{Program(), std::wstring(L" alpha \"deux mots\" x") + wchar_t(0xD800) + L"y \"\" \u00e9t\u00e9",
                  support::ProgramFolder()};
    launch.whenShown = WhenShown::Close;

    const Run run = Start(launch, &frame);
    REQUIRE(run.started);
    CHECK(run.shown);
    CHECK_EQ(run.shownBounds.left, 10L);
    CHECK_EQ(run.shownBounds.top, 10L);
    CHECK_EQ(run.shownBounds.right - run.shownBounds.left, 1280L);
    CHECK_EQ(run.shownBounds.bottom - run.shownBounds.top, 720L);
    CHECK(run.finished);
    CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
    CHECK_EQ(run.standardError, std::string());

    const std::vector<std::string> lines = log.Lines();
    // The manifest makes the process aware of each monitor's DPI.
    CHECK(support::Count(lines, "dpi_awareness per_monitor_v2") + support::Count(lines, "dpi_awareness per_monitor") == 1);
    CHECK(support::InOrder(lines, {"dpi_for_monitor valid", "assets data\\assets", "icu data\\icudtl.dat",
                                   "app data\\app.so", "arguments 5", "argument 0 alpha", "argument 1 deux mots",
                                   "argument 2 ", "argument 3 ", "argument 4 \xC3\xA9t\xC3\xA9"}));
    // Shown on the first frame, closed by the user; the engine stops before the message loop ends.
    CHECK(support::InOrder(lines, {"register_plugin url_launcher", "next_frame_callback", "redraw", "frame_callback",
                                   "destroy_controller", "message_loop_alive"}));
    CHECK_EQ(support::Count(lines, "destroy_controller"), 1);
    CHECK_EQ(support::Count(lines, "register_plugin url_launcher"), 1);
}

TEST(failed_engine_start_ends_the_program_with_code_1)
{
    struct Row {
        const wchar_t* failure;
        const char* standardError;
    };
    const Row rows[] = {
        {L"controller", "Failed to create view controller.\n"},
        {L"engine", ""},
    };
    for (const Row& row : rows) {
        CASE("no " + support::Narrow(row.failure));
        const support::EngineLog log(folder + L"\\failure.log");
        const support::ScopedEnvironment failure(L"SV_TEST_ENGINE_FAIL", row.failure);
        const support::FrameEvent frame;
        const Run run = Start({Program(), L"", support::ProgramFolder()}, &frame);
        REQUIRE(run.started);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(1));
        CHECK_EQ(WithoutCarriageReturns(run.standardError), std::string(row.standardError));
        const std::vector<std::string> lines = log.Lines();
        CHECK(support::IndexOf(lines, "arguments 0") >= 0);
        CHECK_EQ(support::IndexOf(lines, "frame_callback"), -1);
        CHECK(!run.shown);
    }
}

TEST(missing_library_stops_the_program_before_it_starts)
{
    struct Row {
        const char* name;
        std::vector<std::wstring> present;
    };
    const Row rows[] = {
        {"engine missing", {L"url_launcher_plugin.dll"}},
        {"plug-in missing", {L"sv_engine.dll"}},
    };
    for (const Row& row : rows) {
        CASE(row.name);
        const support::EngineLog log(folder + L"\\missing.log");
        const std::wstring installed = InstallWithout(support::Widen(row.name), row.present);
        const Run run = Start({installed + L"\\savo_vodariz.exe", L"", installed});
        REQUIRE(run.started);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, kDllNotFound);
        // The entry point never ran: it would have asked the engine for the monitor's DPI first.
        CHECK(!log.Exists());
    }
}

// Last, since it gives up this program's console.
TEST(console_follows_how_the_program_was_started)
{
    {
        CASE("from a console");
        REQUIRE(EnsureConsole());
        const support::EngineLog log(folder + L"\\console.log");
        const support::FrameEvent frame;
        Launch launch{Program(), L"", support::ProgramFolder()};
        launch.whenShown = WhenShown::Close;
        // A program for the desktop gets no console from its parent by itself (Wine would hand it
        // one unless told not to): only the program's own attach gives it one.
        launch.creationFlags = DETACHED_PROCESS;
        const Run run = Start(launch, &frame);
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        const std::vector<std::string> lines = log.Lines();
        CHECK_EQ(support::Count(lines, "console yes"), 1);
        CHECK_EQ(support::Count(lines, "resync_output_streams"), 0);
    }
    ::FreeConsole();
    {
        CASE("without console or debugger");
        REQUIRE(!HasConsole());
        const support::EngineLog log(folder + L"\\no_console.log");
        const support::FrameEvent frame;
        Launch launch{Program(), L"", support::ProgramFolder()};
        launch.whenShown = WhenShown::Close;
        const Run run = Start(launch, &frame);
        CHECK(run.shown);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        const std::vector<std::string> lines = log.Lines();
        CHECK_EQ(support::Count(lines, "console no"), 1);
        CHECK_EQ(support::Count(lines, "resync_output_streams"), 0);
    }
    {
        CASE("under a debugger without console");
        const support::EngineLog log(folder + L"\\debugger.log");
        const support::FrameEvent frame;
        Launch launch{Program(), L"", support::ProgramFolder()};
        launch.underDebugger = true;
        launch.whenShown = WhenShown::Close;
        const Run run = Start(launch, &frame);
        REQUIRE(run.started);
        CHECK(run.finished);
        CHECK_EQ(run.exitCode, static_cast<DWORD>(0));
        const std::vector<std::string> lines = log.Lines();
        // Standard output and standard error now go to the new console, not to the files given.
        CHECK(support::InOrder(lines, {"resync_output_streams", "stdout console", "stderr console", "console yes"}));
        CHECK_EQ(run.standardOutput, std::string());
        CHECK_EQ(run.standardError, std::string());
    }
}

int main()
{
    support::PrepareTestProcess();
    folder = support::FreshFolder(L"savo_vodariz");
    return harness::RunAll();
}
