/* A small program for the test of tools/check-win-imports.sh: with CALL_VERSION it calls into
   version.dll, which is not a Known DLL. */
#include <windows.h>

int main(void) {
#ifdef CALL_VERSION
    DWORD ignored = 0;
    return GetFileVersionInfoSizeW(L"kernel32.dll", &ignored) ? 0 : 1;
#else
    return GetTickCount() ? 0 : 1;
#endif
}
