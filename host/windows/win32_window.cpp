#include "win32_window.h"

#include <dwmapi.h>

#include <cstdint>

#include "resource.h"
#include "sv_engine.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"SAVO_VODARIZ_WINDOW";

// Named in the SDKs of Windows 10 20H1 and later only.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Live Win32Window objects; the last one to go unregisters the window class.
int32_t ActiveWindowCount = 0;

struct WindowClassRegistration {
    bool registered = false;
};

WindowClassRegistration& ClassRegistration()
{
    static WindowClassRegistration registration;
    return registration;
}

int Scale(int value, double scale)
{
    return static_cast<int>(static_cast<double>(value) * scale);
}

// Lets the system scale the frame and title bar with the monitor's DPI where it can (Windows 10
// 1607 and later; PerMonitorV2 does it by itself on later versions).
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(window);
    }
    ::FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++ActiveWindowCount;
}

Win32Window::~Win32Window()
{
    --ActiveWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size)
{
    Destroy();

    WindowClassRegistration& registration = ClassRegistration();
    if (!registration.registered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        registration.registered = true;
    }

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = SvDesktopGetDpiForMonitor(monitor) / 96.0;

    HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                                    Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    ApplyTitleBarTheme(window);
    return OnCreated();
}

bool Win32Window::Show()
{
    // ShowWindow answers whether the window was visible before, not whether it is now.
    if (windowHandle == nullptr) {
        return false;
    }
    ::ShowWindow(windowHandle, SW_SHOWNORMAL);
    return ::IsWindowVisible(windowHandle) != 0;
}

void Win32Window::Destroy()
{
    OnDestroying();

    if (windowHandle != nullptr) {
        ::DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (ActiveWindowCount == 0) {
        WindowClassRegistration& registration = ClassRegistration();
        ::UnregisterClassW(kWindowClassName, nullptr);
        registration.registered = false;
    }
}

void Win32Window::SetContentWindow(HWND content)
{
    contentWindow = content;
    ::SetParent(content, windowHandle);
    const RECT frame = ClientArea();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(content);
}

void Win32Window::SetQuitOnDestroy(bool quit)
{
    quitOnDestroy = quit;
}

RECT Win32Window::ClientArea() const
{
    RECT frame{};
    ::GetClientRect(windowHandle, &frame);
    return frame;
}

bool Win32Window::OnCreated()
{
    return true;
}

void Win32Window::OnDestroying() {}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* that = static_cast<Win32Window*>(creation->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        EnableFullDpiSupportIfAvailable(window);
        if (that != nullptr) {
            that->windowHandle = window;
        }
    } else if (Win32Window* that = GetThisFromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

Win32Window* Win32Window::GetThisFromHandle(HWND window) noexcept
{
    return reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that Destroy does not destroy the window a second time.
        windowHandle = nullptr;
        Destroy();
        if (quitOnDestroy) {
            ::PostQuitMessage(0);
        }
        return 0;

    case WM_DPICHANGED: {
        // The system suggests where the window goes on the new monitor; a message without one
        // (only ever sent by another program) changes nothing.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        if (suggested != nullptr) {
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }

    case WM_SIZE: {
        const RECT frame = ClientArea();
        if (contentWindow != nullptr) {
            ::MoveWindow(contentWindow, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    }

    case WM_ACTIVATE:
        if (contentWindow != nullptr) {
            ::SetFocus(contentWindow);
        }
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED: ApplyTitleBarTheme(window); return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

std::optional<BOOL> TitleBarDarkMode()
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return lightTheme == 0 ? TRUE : FALSE;
}

void ApplyTitleBarTheme(HWND window)
{
    const std::optional<BOOL> dark = TitleBarDarkMode();
    if (!dark) {
        return;
    }
    BOOL value = *dark;
    ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &value, sizeof(value));
}
