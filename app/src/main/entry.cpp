// Process entry of Korvelin.exe (Windows) and of the Linux rehearsal over the simulated PC.
#include "app/src/main/shell.h"
#ifndef _WIN32
#include <unistd.h>

#include <atomic>
#include <string>

#include "app/src/core/write_ahead.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/sim/layered.h"
#include "platform/sim/machine.h"
#include "platform/sim/session.h"

namespace {

// For the tests that stop the program half-way through a change: KORVELIN_TEST_STOP_AT=<n> ends the
// process, as a kill would (no clean-up at all), at its n-th step of a change.
std::atomic<long> steps_left{0};

void stop_at_step(std::string_view) {
    if (--steps_left == 0) ::_exit(137);
}

void arm_stop() {
    auto n = os::env("KORVELIN_TEST_STOP_AT");
    if (!n || n->empty() || n->find_first_not_of("0123456789") != std::string::npos || n->size() > 9) return;
    steps_left = std::stol(*n);
    if (steps_left > 0) core::ahead::set_step_hook(&stop_at_step);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    // the Linux program runs against the simulated PC kept in the data folder, with the environment and
    // the cluttered drive a Windows program would find
    sim::pin_data_folder();
    bool fresh = sim::attach(config::dir() / "sim-machine.json");
    sim::export_environment();
    if (fresh) sim::furnish_drive();
    arm_stop();
    // the opening would play on the simulated PC's screen, which no one sees: without its window the
    // page's `ready` is answered at once and the page enters straight away
    sim::layered::Settings opening;
    opening.fail_open = true;
    sim::layered::configure(std::move(opening));
#endif
    return shell::main(argc, argv);
}
