// The URL launcher on Windows: the shell opens the address with the user's default handler.
#include "url_launcher_plugin.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

// The UTF-16 form of a UTF-8 text; empty when the text is not valid UTF-8.
std::wstring FromUtf8(const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring result(size, L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, result.data(), size) == 0) {
        return {};
    }
    return result;
}

int Launch(const char* address)
{
    if (address == nullptr) {
        return 0;
    }
    const std::wstring wideAddress = FromUtf8(address);
    if (wideAddress.empty()) {
        return 0;
    }
    // ShellExecuteW answers a value above 32 on success and an error code otherwise.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wideAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32 ? 1 : 0;
}

int HandleMessage(const char* method, const char* argument, void*)
{
    if (method != nullptr && std::strcmp(method, URL_LAUNCHER_METHOD_LAUNCH) == 0) {
        return Launch(argument);
    }
    return -1;
}

} // namespace

void UrlLauncherPluginRegisterWithRegistrar(SvPluginRegistrarRef registrar)
{
    if (registrar == nullptr) {
        return;
    }
    SvPluginRegistrarSetMessageHandler(registrar, HandleMessage, nullptr);
}
