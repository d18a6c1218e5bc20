/*
 * Drops the fault handler it is given, so nothing here calls it.
 */
#include "platform/os/crash.h"

namespace os {

void on_unhandled_fault(void (*)(const char*)) {}

}  // namespace os
