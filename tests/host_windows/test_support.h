// Helpers shared by the Windows host's test programs: folders, the test engine's log, environment
// settings for a scope, waiting on events while dispatching messages, and replacing a function
// that the test program imports from a system DLL.
#ifndef SV_TEST_SUPPORT_H
#define SV_TEST_SUPPORT_H

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace support {

inline std::wstring Widen(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(size, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// "(left,top)-(right,bottom)", for messages about rectangles.
inline std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ","
           + std::to_string(r.bottom) + ")";
}

inline RECT ClientRect(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    return r;
}

// A child window's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND child)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline std::string Narrow(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// The folder of the running test program, where the host, its libraries and the test engine are.
inline std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

inline void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// A fresh folder for one test program's files, beside the programs.
inline std::wstring FreshFolder(const std::wstring& name)
{
    const std::wstring parent = ProgramFolder() + L"\\test_output";
    ::CreateDirectoryW(parent.c_str(), nullptr);
    const std::wstring folder = parent + L"\\" + name;
    RemoveTree(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The whole file; empty when it cannot be read.
// Starts a process as CreateProcessW does. Under load, Wine now and then refuses to create a
// process that starts fine a moment later; what is under test is the program once started, so a
// refused start is tried again, and each refusal is printed with its error.
inline bool StartProcess(const wchar_t* program, wchar_t* commandLine, BOOL inheritHandles, DWORD creationFlags,
                         const wchar_t* workingFolder, STARTUPINFOW* startup, PROCESS_INFORMATION* process)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (::CreateProcessW(program, commandLine, nullptr, nullptr, inheritHandles, creationFlags, nullptr,
                             workingFolder, startup, process)) {
            return true;
        }
        std::printf("    start attempt %d refused: error %lu\n", attempt, ::GetLastError());
        ::Sleep(500 * attempt);
    }
    return false;
}

inline std::string ReadText(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    ::CloseHandle(file);
    return text;
}

inline bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Sets an environment variable for the life of the object; the earlier value comes back after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name(name)
    {
        wchar_t buffer[4096];
        const DWORD length = ::GetEnvironmentVariableW(name, buffer, 4096);
        hadValue = length > 0 && length < 4096;
        if (hadValue) {
            previous.assign(buffer, length);
        }
        ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
    }
    ~ScopedEnvironment() { ::SetEnvironmentVariableW(name, hadValue ? previous.c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name;
    std::wstring previous;
    bool hadValue = false;
};

// The test engine's log: one file, named in SV_TEST_ENGINE_LOG for this process and its children.
class EngineLog {
public:
    explicit EngineLog(std::wstring path) : path(std::move(path)), setting(L"SV_TEST_ENGINE_LOG", this->path)
    {
        Clear();
    }
    void Clear() const { ::DeleteFileW(path.c_str()); }
    std::vector<std::string> Lines() const { return SplitLines(ReadText(path)); }
    bool Exists() const { return FileExists(path); }
    const std::wstring& Path() const { return path; }

private:
    std::wstring path;
    ScopedEnvironment setting;
};

inline int IndexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline int Count(const std::vector<std::string>& lines, const std::string& line)
{
    int count = 0;
    for (const std::string& each : lines) {
        count += each == line ? 1 : 0;
    }
    return count;
}

// Whether the lines hold each of the wanted lines, in that order (others may come between).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    int from = 0;
    for (const std::string& line : wanted) {
        const int at = IndexOf(lines, line, from);
        if (at < 0) {
            return false;
        }
        from = at + 1;
    }
    return true;
}

inline void DispatchPending()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Dispatches the thread's messages until the object is signalled. The limit only keeps a broken
// program from hanging the run; false when it was reached.
inline bool DispatchUntil(HANDLE object, DWORD limitMilliseconds = 20000)
{
    const ULONGLONG deadline = ::GetTickCount64() + limitMilliseconds;
    for (;;) {
        DispatchPending();
        if (::WaitForSingleObject(object, 0) == WAIT_OBJECT_0) {
            return true;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        ::MsgWaitForMultipleObjects(1, &object, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

// A named auto-reset event, named in SV_TEST_ENGINE_FRAME_EVENT for this process and its children.
class FrameEvent {
public:
    FrameEvent()
        : name(L"sv_test_frame_" + std::to_wstring(::GetCurrentProcessId())),
          event(::CreateEventW(nullptr, FALSE, FALSE, name.c_str())), setting(L"SV_TEST_ENGINE_FRAME_EVENT", name)
    {
    }
    ~FrameEvent() { ::CloseHandle(event); }
    FrameEvent(const FrameEvent&) = delete;
    FrameEvent& operator=(const FrameEvent&) = delete;
    HANDLE Handle() const { return event; }

private:
    std::wstring name;
    HANDLE event;
    ScopedEnvironment setting;
};

// Replaces, for the life of the object, one function that the test program imports from a DLL by
// rewriting its import address table entry. The host's code is linked into the test program, so
// its calls go through that table.
class ImportHook {
public:
    ImportHook(const char* dll, const char* function, void* replacement)
    {
        slot = FindSlot(dll, function);
        if (slot != nullptr) {
            original = Exchange(replacement);
        }
    }
    ~ImportHook()
    {
        if (slot != nullptr) {
            Exchange(original);
        }
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    bool Installed() const { return slot != nullptr; }
    void* Original() const { return original; }

private:
    static void** FindSlot(const char* dll, const char* function)
    {
        auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) {
            return nullptr;
        }
        for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
             ++entry) {
            if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) {
                continue;
            }
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
                base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                    continue;
                }
                auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                    return reinterpret_cast<void**>(&slots->u1.Function);
                }
            }
        }
        return nullptr;
    }

    void* Exchange(void* value)
    {
        DWORD protection = 0;
        ::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
        void* previous = *slot;
        *slot = value;
        ::VirtualProtect(slot, sizeof(void*), protection, &protection);
        return previous;
    }

    void** slot = nullptr;
    void* original = nullptr;
};

// What every test program does first: failures of the runtime go to standard error, never to a
// dialog box that would hold the run.
inline void PrepareTestProcess()
{
    _set_error_mode(_OUT_TO_STDERR);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

} // namespace support

#endif
