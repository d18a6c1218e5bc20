// Process entry of Narvo.exe.
#include "platform/os/env.h"

int main() {
    os::system_dlls_only();  // before anything loads a DLL
    return 0;
}
