// The top-level window: DPI scaling, class registration, content, activation, DPI changes,
// destruction and the title bar's theme.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_harness.h"
#include "test_support.h"
#include "win32_window.h"

namespace {

// Drives real windows through Win32Window's public calls and through messages sent straight to
// their handles, then reads the outcome back from the system: rectangles, class registration,
// focus and quit messages. Where that shows too little, a test swaps an imported system function
// for one that records its calls or fails on purpose. Such functions can carry no state of their
// own, so they report through the variables declared beside them, which a test resets before it
// reads them. The theme tests write the current user's real registry value and restore it when
// they end.
RECT WindowRect(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

std::wstring ClassNameOf(HWND window)
{
    wchar_t name[256];
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length);
}

// Asks the system, not a window object, so it still gives an answer once the last object is gone.
// The call needs cbSize filled in.
bool ClassRegistered(const std::wstring& name)
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return ::GetClassInfoExW(::GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
}

// Lets a test choose what OnCreated answers, which has to be set before Create, and counts the
// destruction callbacks. A call made from the base class destructor would not reach this override,
// so the count is only meaningful while the object is alive.
class TestWindow : public Win32Window {
public:
    int destroyingCalls = 0;
    bool createdResult = true;

protected:
    bool OnCreated() override { return createdResult; }
    void OnDestroying() override { ++destroyingCalls; }
};

// A child window, made under the message-only window like an engine's view before it is adopted.
HWND MakeContent()
{
    // The 10 by 10 size is far from the client areas tested, so a later match with the client area
    // shows that the content was really resized.
    return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// Position and size before scaling: the first test expects them unchanged at 96 dpi and multiplied
// by dpi / 96 elsewhere.
const Win32Window::Point kOrigin{10, 10};
const Win32Window::Size kSize{1280, 720};

// Drops a quit message left by an earlier test.
void ForgetQuit()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

bool QuitPosted()
{
    MSG message;
    // Peeking does not block when there is no quit message. It also removes the one it finds, so a
    // second call would answer false.
    return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

} // namespace

TEST(creation_is_scaled_by_the_monitor_dpi)
{
    struct Row {
        const wchar_t* dpi;
        RECT expected;
    };
    // Origin and size are scaled separately, each truncated toward zero, and then added. At 120
    // dpi the origin 10 becomes 12.5, so 12, and the width 1280 becomes 1600, which puts the right
    // edge at 12 + 1600.
    const Row rows[] = {
        {L"96", {10, 10, 10 + 1280, 10 + 720}},   {L"120", {12, 12, 12 + 1600, 12 + 900}}, // 12.5 truncated
        {L"144", {15, 15, 15 + 1920, 15 + 1080}}, {L"72", {7, 7, 7 + 960, 7 + 540}},       // 7.5 truncated
        {L"168", {17, 17, 17 + 2240, 17 + 1260}},                                          // 17.5 truncated
    };
    const support::EngineLog log(support::FreshFolder(L"dpi") + L"\\engine.log");
    for (const Row& row : rows) {
        CASE("dpi " + support::Narrow(row.dpi));
        const support::ScopedEnvironment dpi(L"SV_TEST_ENGINE_DPI", row.dpi);
        // Emptied for each row, so that the count below covers this creation alone: the DPI is
        // asked for once, with a valid monitor.
        log.Clear();
        TestWindow window;
        CHECK(window.Create(L"échelle", kOrigin, kSize));
        CHECK_EQ(support::Text(WindowRect(window.GetHandle())), support::Text(row.expected));
        CHECK_EQ(support::Count(log.Lines(), "dpi_for_monitor valid"), 1);
    }
}

TEST(window_starts_hidden_with_title_class_and_icon)
{
    TestWindow window;
    REQUIRE(window.Create(L"savo_vodariz ✓", kOrigin, kSize));
    HWND handle = window.GetHandle();
    CHECK(!::IsWindowVisible(handle));

    wchar_t title[64] = {};
    ::GetWindowTextW(handle, title, 64);
    CHECK(std::wstring(title) == L"savo_vodariz ✓");
    const LONG_PTR style = ::GetWindowLongPtrW(handle, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is several bits together, so the masked value is compared with the whole
    // set; a test for non-zero would pass with just one of them.
    CHECK_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    CHECK(::GetParent(handle) == nullptr);
    CHECK(::GetClassLongPtrW(handle, GCLP_HICON) != 0);
    CHECK_EQ(::GetClassLongPtrW(handle, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW),
             static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));

    CHECK(window.Show());
    CHECK(::IsWindowVisible(handle));
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in beforehand. The show command is
    // checked because a maximized window would count as visible too.
    placement.length = sizeof(placement);
    ::GetWindowPlacement(handle, &placement);
    CHECK_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
}

TEST(failed_on_created_fails_create_and_keeps_the_hidden_window)
{
    TestWindow window;
    window.createdResult = false;
    // The refusal comes after the system window exists, so Create answers false while the object
    // still holds a valid, hidden handle. It stays until Destroy is called.
    CHECK(!window.Create(L"refusée", kOrigin, kSize));
    HWND handle = window.GetHandle();
    CHECK(::IsWindow(handle));
    CHECK(!::IsWindowVisible(handle));
    window.Destroy();
    CHECK(!::IsWindow(handle));
    CHECK(window.GetHandle() == nullptr);
}

namespace {

using CreateWindowExFunction = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                             LPVOID);
std::wstring refusedClass;

// Calls arrive through the import table, so the signature and calling convention must match
// CreateWindowExW exactly. It fails as the system does, with a null handle and a last error.
HWND WINAPI RefuseCreateWindowEx(DWORD, LPCWSTR className, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                                 LPVOID)
{
    // Copied as text, which requires the caller to pass a class name and not an atom.
    refusedClass = className;
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

using DestroyWindowFunction = BOOL(WINAPI*)(HWND);
// Filled from the hook's original pointer before a window is created; CountDestroyWindow calls
// through it without a check.
DestroyWindowFunction realDestroyWindow = nullptr;
std::vector<HWND> destroyCalls;

BOOL WINAPI CountDestroyWindow(HWND window)
{
    destroyCalls.push_back(window);
    return realDestroyWindow(window);
}

} // namespace

TEST(failed_system_window_fails_create_and_keeps_the_class)
{
    // Declared outside the block so that it outlives the hook: the same object must fail while the
    // hook is in place and succeed once the real function is back.
    TestWindow window;
    {
        support::ImportHook hook("user32.dll", "CreateWindowExW", reinterpret_cast<void*>(RefuseCreateWindowEx));
        REQUIRE(hook.Installed());
        refusedClass.clear();
        CHECK(!window.Create(L"impossible", kOrigin, kSize));
        CHECK(window.GetHandle() == nullptr);
    }
    // The class was registered before the attempt and stays.
    REQUIRE(!refusedClass.empty());
    // No window was made, so its class name cannot be asked of a handle; the name caught by the
    // refusing function is used instead.
    CHECK(ClassRegistered(refusedClass));
    CHECK(window.Create(L"possible", kOrigin, kSize));
    CHECK(::IsWindow(window.GetHandle()));
}

TEST(destroy_destroys_the_system_window_once)
{
    // Declared before the window, so the hook is still in place when the window's destructor runs
    // and a call from there would be counted too.
    support::ImportHook hook("user32.dll", "DestroyWindow", reinterpret_cast<void*>(CountDestroyWindow));
    REQUIRE(hook.Installed());
    realDestroyWindow = reinterpret_cast<DestroyWindowFunction>(hook.Original());
    destroyCalls.clear();
    {
        TestWindow window;
        REQUIRE(window.Create(L"une fois", kOrigin, kSize));
        HWND handle = window.GetHandle();
        window.Destroy();
        CHECK(!::IsWindow(handle));
        CHECK(window.GetHandle() == nullptr);
        CHECK_EQ(destroyCalls.size(), static_cast<size_t>(1));
        window.Destroy();
    }
    // Still one: neither the second Destroy nor the destructor at the end of the block reached
    // DestroyWindow again.
    CHECK_EQ(destroyCalls.size(), static_cast<size_t>(1));
}

TEST(window_class_lives_as_long_as_a_window_object)
{
    // Held by pointer so that the test decides when each object ends. The class goes with the last
    // object, so no other window object may be alive during this test.
    auto first = std::make_unique<TestWindow>();
    auto second = std::make_unique<TestWindow>();
    REQUIRE(first->Create(L"première", kOrigin, kSize));
    REQUIRE(second->Create(L"seconde", kOrigin, kSize));
    const std::wstring className = ClassNameOf(first->GetHandle());
    CHECK(!className.empty());
    CHECK(className == ClassNameOf(second->GetHandle()));
    CHECK(ClassRegistered(className));

    // The destruction of a live object's system window keeps the class.
    ::DestroyWindow(first->GetHandle());
    // The window was destroyed behind the object's back, and the object must notice and drop its
    // handle, or the later Create and the destructor would work on a dead one.
    CHECK(first->GetHandle() == nullptr);
    // At least one call is asked for, not exactly one, so the test does not depend on how often a
    // single destruction reports itself.
    CHECK(first->destroyingCalls >= 1);
    CHECK(ClassRegistered(className));

    // An object without a system window still keeps it when another object goes.
    HWND secondHandle = second->GetHandle();
    second.reset();
    CHECK(!::IsWindow(secondHandle));
    CHECK(ClassRegistered(className));
    CHECK(first->Create(L"première encore", kOrigin, kSize));

    // The last object takes the class with it.
    HWND firstHandle = first->GetHandle();
    first.reset();
    CHECK(!::IsWindow(firstHandle));
    CHECK(!ClassRegistered(className));

    // A later window registers the class again.
    TestWindow third;
    CHECK(third.Create(L"troisième", kOrigin, kSize));
    CHECK(ClassRegistered(className));
}

TEST(create_again_replaces_the_earlier_system_window)
{
    TestWindow window;
    REQUIRE(window.Create(L"une", kOrigin, kSize));
    HWND earlier = window.GetHandle();
    // Compared as a difference, so that callbacks made during the first creation do not count as
    // the replacement's.
    const int destroyingBefore = window.destroyingCalls;
    REQUIRE(window.Create(L"deux", kOrigin, kSize));
    CHECK(!::IsWindow(earlier));
    CHECK(window.GetHandle() != earlier);
    CHECK(window.destroyingCalls > destroyingBefore);
}

TEST(content_fills_the_client_area)
{
    TestWindow window;
    REQUIRE(window.Create(L"contenu", kOrigin, kSize));
    HWND handle = window.GetHandle();
    HWND content = MakeContent();
    REQUIRE(content != nullptr);
    window.SetContentWindow(content);
    CHECK(::GetParent(content) == handle);
    CHECK_EQ(support::Text(support::RectInParent(content)), support::Text(support::ClientRect(handle)));
    CHECK_EQ(support::Text(window.ClientArea()), support::Text(support::ClientRect(handle)));

    struct Row {
        const char* name;
        int width;
        int height;
    };
    // These are outer sizes. The frame takes its share, so the client area is read back after each
    // change instead of being calculated.
    const Row rows[] = {{"smaller", 640, 480}, {"wider", 1500, 500}, {"tiny", 200, 120}, {"larger", 1900, 1200}};
    for (const Row& row : rows) {
        CASE(row.name);
        ::SetWindowPos(handle, nullptr, 0, 0, row.width, row.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const RECT client = support::ClientRect(handle);
        // Without this, a collapsed client area would match a collapsed child and the next check
        // would prove nothing.
        CHECK(client.right > 0 && client.bottom > 0);
        CHECK_EQ(support::Text(support::RectInParent(content)), support::Text(client));
    }
}

TEST(activation_focuses_the_content)
{
    TestWindow window;
    REQUIRE(window.Create(L"focus", kOrigin, kSize));
    HWND handle = window.GetHandle();
    window.Show();
    HWND content = MakeContent();
    window.SetContentWindow(content);
    // Setting the content already moves the focus to it, so the focus has to be taken away again
    // before activation can be tested by itself.
    CHECK(::GetFocus() == content);

    ::SetFocus(handle);
    REQUIRE(::GetFocus() == handle);
    // Sent directly, so the result does not depend on whether the desktop lets this program come
    // to the front.
    CHECK_EQ(::SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    CHECK(::GetFocus() == content);
}

TEST(dpi_change_moves_to_the_suggested_rectangle)
{
    TestWindow window;
    REQUIRE(window.Create(L"dpi", kOrigin, kSize));
    HWND handle = window.GetHandle();
    HWND content = MakeContent();
    window.SetContentWindow(content);

    struct Row {
        const char* name;
        UINT dpi;
        RECT suggested;
    };
    const Row rows[] = {
        {"to 144 dpi", 144, {300, 200, 300 + 1920, 200 + 1080}},
        {"to 120 dpi", 120, {40, 60, 40 + 1600, 60 + 900}},
        {"back to 96 dpi", 96, {10, 10, 10 + 1280, 10 + 720}},
    };
    for (const Row& row : rows) {
        CASE(row.name);
        // The message carries a pointer to a rectangle that can be written to, so each row passes
        // a copy. SendMessageW returns only after the message is handled, so a local variable
        // lives long enough.
        RECT suggested = row.suggested;
        CHECK_EQ(::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(row.dpi, row.dpi), reinterpret_cast<LPARAM>(&suggested)),
                 0);
        CHECK_EQ(support::Text(WindowRect(handle)), support::Text(row.suggested));
        CHECK_EQ(support::Text(support::RectInParent(content)), support::Text(support::ClientRect(handle)));
    }
    {
        CASE("without a rectangle");
        const RECT before = WindowRect(handle);
        // A null rectangle must be accepted and leave the window where it is, even though the DPI
        // in the message is a new one.
        CHECK_EQ(::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(120, 120), 0), 0);
        CHECK_EQ(support::Text(WindowRect(handle)), support::Text(before));
    }
}

TEST(destruction_ends_the_loop_only_when_asked)
{
    struct Row {
        const char* name;
        bool quitOnDestroy;
    };
    const Row rows[] = {{"quit on destroy", true}, {"keep running", false}};
    for (const Row& row : rows) {
        CASE(row.name);
        // A quit message outlives the window that posted it, so one from an earlier test or row
        // would make the "keep running" row fail.
        ForgetQuit();
        TestWindow window;
        REQUIRE(window.Create(L"fin", kOrigin, kSize));
        window.SetQuitOnDestroy(row.quitOnDestroy);
        HWND handle = window.GetHandle();
        ::DestroyWindow(handle);
        CHECK(window.GetHandle() == nullptr);
        CHECK(window.destroyingCalls >= 1);
        // Asked while the object is still alive, so the answer is about the DestroyWindow call
        // above and not about the destructor.
        CHECK_EQ(QuitPosted(), row.quitOnDestroy);
    }
    {
        CASE("closing the window");
        ForgetQuit();
        TestWindow window;
        REQUIRE(window.Create(L"fermée", kOrigin, kSize));
        window.SetQuitOnDestroy(true);
        ::SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
        CHECK(window.GetHandle() == nullptr);
        CHECK(QuitPosted());
    }
}

// --- The window's non-client DPI scaling, asked of the system during creation ---

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
// FakeGetProcAddress hands every name but one to this pointer, so it must be set right after the
// hook is installed, before anything else is looked up.
GetProcAddressFunction realGetProcAddress = nullptr;
bool scalingFunctionMissing = false;
struct ScalingCall {
    HWND window;
    LONG_PTR userData;
};
std::vector<ScalingCall> scalingCalls;

BOOL WINAPI RecordEnableNonClientDpiScaling(HWND window)
{
    // The user data is read during the call, because afterwards it could not be told whether it
    // was stored before or after the system was asked.
    scalingCalls.push_back({window, ::GetWindowLongPtrW(window, GWLP_USERDATA)});
    return TRUE;
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name)
{
    // GetProcAddress also accepts an ordinal in the low word in place of a name. Comparing that as
    // a string would read from an invalid address, so the high word is tested first.
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0 && std::strcmp(name, "EnableNonClientDpiScaling") == 0) {
        return scalingFunctionMissing
                   ? nullptr
                   : reinterpret_cast<FARPROC>(reinterpret_cast<void*>(RecordEnableNonClientDpiScaling));
    }
    return realGetProcAddress(module, name);
}

} // namespace

TEST(non_client_dpi_scaling_is_enabled_when_the_system_has_it)
{
    support::ImportHook hook("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(FakeGetProcAddress));
    REQUIRE(hook.Installed());
    realGetProcAddress = reinterpret_cast<GetProcAddressFunction>(hook.Original());
    {
        CASE("offered");
        scalingFunctionMissing = false;
        scalingCalls.clear();
        TestWindow window;
        CHECK(window.Create(L"mise à l’échelle", kOrigin, kSize));
        REQUIRE(scalingCalls.size() == 1);
        CHECK(scalingCalls[0].window == window.GetHandle());
        // The object is already stored in the window when the system is asked.
        CHECK(scalingCalls[0].userData == reinterpret_cast<LONG_PTR>(static_cast<Win32Window*>(&window)));
    }
    {
        CASE("missing");
        scalingFunctionMissing = true;
        scalingCalls.clear();
        TestWindow window;
        // The missing function must not be fatal: the window is created all the same, without the
        // scaling call.
        CHECK(window.Create(L"sans mise à l’échelle", kOrigin, kSize));
        CHECK(::IsWindow(window.GetHandle()));
        CHECK(scalingCalls.empty());
    }
}

// --- The title bar's theme ---

namespace {

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";

struct DwmCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};
std::vector<DwmCall> dwmCalls;

HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    // Neither TRUE nor FALSE, so a null pointer or a value of the wrong size stays visible in the
    // record and fails the comparison.
    BOOL dark = -1;
    if (value != nullptr && size == sizeof(BOOL)) {
        std::memcpy(&dark, value, sizeof(BOOL));
    }
    // Keeps a copy of the value and not the caller's pointer, which may refer to a local variable
    // that is gone when the test looks.
    dwmCalls.push_back({window, attribute, size, dark});
    return S_OK;
}

// Keeps the user's own setting and puts it back afterwards.
class ThemeValueBackup {
public:
    // Accepts a value of any type and leaves expandable text unexpanded, so that what is written
    // back is what was there. The size goes in as the buffer's capacity and comes out as the bytes
    // used.
    ThemeValueBackup()
    {
        DWORD size = sizeof(data);
        saved = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size)
                == ERROR_SUCCESS;
        dataSize = size;
    }
    // A value that was absent at the start is deleted again, so the test's own setting does not
    // stay behind.
    ~ThemeValueBackup()
    {
        if (saved) {
            ::RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, type, data, dataSize);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue);
        }
    }
    ThemeValueBackup(const ThemeValueBackup&) = delete;
    ThemeValueBackup& operator=(const ThemeValueBackup&) = delete;

private:
    bool saved = false;
    DWORD type = 0;
    BYTE data[256] = {};
    DWORD dataSize = 0;
};

// When present is false, Store ignores the type and the data and leaves the value deleted.
struct ThemeValue {
    const char* name;
    bool present;
    DWORD type;
    std::vector<BYTE> data;
};

// Deletes first in every case, so nothing from the previous row remains; with no value there, the
// failed deletion does no harm.
void Store(const ThemeValue& value)
{
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue);
    if (value.present) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
    }
}

std::vector<BYTE> Dword(DWORD value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Turns the three outcomes into words, so that "no answer" stays distinct from "light" in a
// comparison.
std::string Show(const std::optional<BOOL>& dark)
{
    return dark ? (*dark ? "dark" : "light") : "left alone";
}

} // namespace

TEST(title_bar_follows_the_app_theme)
{
    // Declared before the first Store, so it holds the user's own setting, and destroyed last,
    // after the hook is gone.
    const ThemeValueBackup backup;
    support::ImportHook hook("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(RecordDwmSetWindowAttribute));
    REQUIRE(hook.Installed());

    struct Row {
        ThemeValue value;
        std::optional<BOOL> dark;
    };
    const std::wstring sz0 = L"0";
    // Two wide characters, the digit and its terminator, make four bytes: the same size as a
    // DWORD, so only the type tells them apart.
    const std::vector<BYTE> textZero(reinterpret_cast<const BYTE*>(sz0.c_str()),
                                     reinterpret_cast<const BYTE*>(sz0.c_str() + 2));
    // Only a DWORD gives an answer: 0 is dark and any other number tested is light. The binary and
    // qword rows hold nothing but zero bytes, so a reader that ignored the type would wrongly take
    // them for dark.
    const Row rows[] = {
        {{"dword 0", true, REG_DWORD, Dword(0)}, TRUE},
        {{"dword 1", true, REG_DWORD, Dword(1)}, FALSE},
        {{"dword 2", true, REG_DWORD, Dword(2)}, FALSE},
        {{"absent", false, REG_NONE, {}}, std::nullopt},
        {{"text \"0\"", true, REG_SZ, textZero}, std::nullopt},
        {{"binary 0", true, REG_BINARY, Dword(0)}, std::nullopt},
        {{"qword 0", true, REG_QWORD, std::vector<BYTE>(8, 0)}, std::nullopt},
    };
    for (const Row& row : rows) {
        CASE(row.value.name);
        Store(row.value);
        CHECK_EQ(Show(TitleBarDarkMode()), Show(row.dark));

        dwmCalls.clear();
        TestWindow window;
        REQUIRE(window.Create(L"thème", kOrigin, kSize));
        if (row.dark) {
            // Stops the test here if there was no call, because the checks below index the first
            // one. With no usable setting the attribute must not be set at all, not even to light.
            REQUIRE(dwmCalls.size() == 1);
            CHECK(dwmCalls[0].window == window.GetHandle());
            CHECK_EQ(dwmCalls[0].attribute, static_cast<DWORD>(20));
            CHECK_EQ(dwmCalls[0].size, static_cast<DWORD>(4));
            CHECK_EQ(dwmCalls[0].value, *row.dark);
        } else {
            CHECK_EQ(dwmCalls.size(), static_cast<size_t>(0));
        }
    }
}

TEST(title_bar_follows_a_theme_change)
{
    const ThemeValueBackup backup;
    support::ImportHook hook("dwmapi.dll", "DwmSetWindowAttribute", reinterpret_cast<void*>(RecordDwmSetWindowAttribute));
    REQUIRE(hook.Installed());

    Store({"light", true, REG_DWORD, Dword(1)});
    dwmCalls.clear();
    TestWindow window;
    REQUIRE(window.Create(L"thème", kOrigin, kSize));
    REQUIRE(dwmCalls.size() == 1);
    CHECK_EQ(dwmCalls.back().value, FALSE);

    Store({"dark", true, REG_DWORD, Dword(0)});
    // Changing the registry value does not reach the window by itself here; this message makes it
    // read the setting again. It is handled before SendMessageW returns, so the record can be
    // checked at once.
    CHECK_EQ(::SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
    REQUIRE(dwmCalls.size() == 2);
    CHECK(dwmCalls.back().window == window.GetHandle());
    CHECK_EQ(dwmCalls.back().attribute, static_cast<DWORD>(20));
    CHECK_EQ(dwmCalls.back().value, TRUE);

    Store({"absent", false, REG_NONE, {}});
    ::SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // Still two calls: when the setting disappears the title bar keeps the dark mode it was last
    // given and does not fall back to light.
    CHECK_EQ(dwmCalls.size(), static_cast<size_t>(2));
}

int main()
{
    support::PrepareTestProcess();
    return harness::RunAll();
}
