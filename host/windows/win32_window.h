#ifndef SAVO_VODARIZ_WIN32_WINDOW_H
#define SAVO_VODARIZ_WIN32_WINDOW_H

#include <windows.h>

#include <optional>
#include <string>

// A top-level window scaled to its monitor's DPI, themed like the user's apps, whose one child
// window (the content) always fills the client area. Subclasses put their content in through
// OnCreated and see every message through HandleMessage.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the system window, hidden, at origin and size given at 96 DPI and scaled to the
    // nearest monitor. True when the window exists and OnCreated succeeded.
    bool Create(const std::wstring& title, const Point& origin, const Size& size);

    // Shows the window normally; true when it is visible afterwards.
    bool Show();

    // Destroys the system window, if any; the last live window object also unregisters the class.
    void Destroy();

    void SetContentWindow(HWND content);

    HWND GetHandle() const { return windowHandle; }

    // When set, the destruction of the system window ends the thread's message loop.
    void SetQuitOnDestroy(bool quit);

    RECT ClientArea() const;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    // Called once the system window exists; the content goes in here. False fails Create.
    virtual bool OnCreated();

    // Called before the system window goes away.
    virtual void OnDestroying();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window* GetThisFromHandle(HWND window) noexcept;

    bool quitOnDestroy = false;
    HWND windowHandle = nullptr;
    HWND contentWindow = nullptr;
};

// Whether the title bar should be dark: set when the user's "AppsUseLightTheme" is a DWORD, true
// exactly when it is 0; empty when it cannot be read, and the title bar is then left alone.
std::optional<BOOL> TitleBarDarkMode();

// Gives the window's title bar the user's light or dark app theme.
void ApplyTitleBarTheme(HWND window);

#endif
