// Started by the URL launcher's tests: tells the test that it ran, then ends.
#include <windows.h>

int wmain()
{
    wchar_t name[256];
    const DWORD length = ::GetEnvironmentVariableW(L"SV_LAUNCH_EVENT", name, 256);
    if (length == 0 || length >= 256) {
        return 1;
    }
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (event == nullptr) {
        return 1;
    }
    ::SetEvent(event);
    ::CloseHandle(event);
    return 0;
}
