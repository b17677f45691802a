/*
 * Gives the program a console for its output and its command line as UTF-8 strings. Conversion
 * failures are not reported: they show up as empty strings.
 */
#include "utils.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

#include "sv_engine.h"

void OpenDebugConsole()
{
    // Fails when the process already has a console; the streams are then left as they are.
    if (!::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    SvDesktopResyncOutputStreams();
}

std::vector<std::string> ReadCommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> result;
    // Starts at 1 to skip the program's name. An argument that cannot be converted stays in the
    // list as an empty string, so the positions of the others hold.
    for (int i = 1; i < count; ++i) {
        result.push_back(ToUtf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return result;
}

std::string ToUtf8(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    // The longest text Windows passes around (a command line, a path with the long prefix).
    constexpr size_t kMaxLength = 32767;
    const int length = static_cast<int>(wcsnlen(text, kMaxLength));
    // The first call only measures: "é" is one UTF-16 unit and needs 2 bytes. With an explicit
    // length no terminator is counted, and an unpaired surrogate makes the size 0, as does empty
    // text.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::string result(size, '\0');
    const int written =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, result.data(), size, nullptr, nullptr);
    if (written == 0) {
        return {};
    }
    return result;
}
