// The opening window on the simulated PC: no screen, a record of everything it was given.
#include "platform/sim/layered.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/sim/machine.h"

namespace sim::layered {

namespace {

// Guards the three objects below; the accessors return copies made under it.
std::mutex mu;
Settings settings;
Log journal;
std::vector<std::uint8_t> latest;

}  // namespace

// Also starts a new record. Call it while no window is open: the count of living windows restarts,
// yet an older window would still lower it on closing.
void configure(Settings s) {
    std::lock_guard lock(mu);
    settings = std::move(s);
    journal = Log{};
    latest.clear();
}

Log log() {
    std::lock_guard lock(mu);
    return journal;
}

std::vector<std::uint8_t> last_pixels() {
    std::lock_guard lock(mu);
    return latest;
}

}  // namespace sim::layered

namespace os {

using namespace sim::layered;

unsigned system_dpi() {
    std::lock_guard lock(mu);
    return settings.dpi;
}

Result<Rect> work_area() {
    unsigned dpi;
    {
        std::lock_guard lock(mu);
        if (settings.work_area) return *settings.work_area;
        dpi = settings.dpi;
    }
    // mu is already released here, so it is not held while the machine is read.
    auto primary = sim::read([](const sim::Machine& m) -> std::optional<sim::Monitor> {
        for (auto& mon : m.monitors)
            if (mon.primary) return mon;
        return std::nullopt;
    });
    if (!primary) return std::unexpected(error(1461));  // ERROR_INVALID_MONITOR_HANDLE
    // The strip kept free at the bottom scales with the DPI: 48 pixels at 96, 72 at 144. A
    // 1920x1080 monitor at 0,0 then ends at 1008.
    std::int32_t bar = std::int32_t(48 * dpi / 96);
    return Rect{primary->x, primary->y, primary->x + primary->w, primary->y + primary->h - bar};
}

bool wait_composition() {
    std::function<bool()> f;
    {
        std::lock_guard lock(mu);
        // Copied out and called without the lock, so the hook may itself call log() or
        // configure(). Without a hook, one frame at 60 Hz passes.
        f = settings.flush;
    }
    if (f) return f();
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
    return true;
}

struct LayeredWindow::Impl {
    std::vector<std::uint8_t> bits;
    int w = 0, h = 0;
    ~Impl() {
        std::lock_guard lock(mu);
        ++journal.closed;
        --journal.alive;
    }
};

namespace {
// Non-positive sizes are ruled out before the casts, which would turn them into huge numbers. The
// limit is 2^28 pixels, 1 GiB at 4 bytes each; 16384x16384 just fits.
bool make_bits(std::vector<std::uint8_t>& bits, int w, int h) {
    if (w <= 0 || h <= 0 || std::size_t(w) * std::size_t(h) > (std::size_t(1) << 28)) return false;
    bits.assign(std::size_t(w) * std::size_t(h) * 4, 0);
    return true;
}
}  // namespace

Result<LayeredWindow> LayeredWindow::open(int width, int height) {
    {
        std::lock_guard lock(mu);
        if (settings.fail_open) return std::unexpected(error(1407));  // ERROR_CANNOT_FIND_WND_CLASS
    }
    auto impl = std::unique_ptr<Impl>(new Impl);
    {
        // Counted before the pixels are made: if that fails, Impl's destructor counts the close
        // and the record still balances.
        std::lock_guard lock(mu);
        ++journal.opened;
        ++journal.alive;
    }
    if (!make_bits(impl->bits, width, height)) return std::unexpected(error(8));  // ERROR_NOT_ENOUGH_MEMORY
    impl->w = width;
    impl->h = height;
    return LayeredWindow(std::move(impl));
}

LayeredWindow::LayeredWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LayeredWindow::LayeredWindow(LayeredWindow&&) noexcept = default;
LayeredWindow& LayeredWindow::operator=(LayeredWindow&&) noexcept = default;
LayeredWindow::~LayeredWindow() = default;

Result<void> LayeredWindow::resize(int width, int height) {
    {
        std::lock_guard lock(mu);
        if (settings.fail_resize) return std::unexpected(error(8));
    }
    // Built aside, so a failure leaves the window as it was. The new pixels start at zero, and
    // spans from an earlier pixels() become invalid.
    std::vector<std::uint8_t> bits;
    if (!make_bits(bits, width, height)) return std::unexpected(error(8));
    impl_->bits = std::move(bits);
    impl_->w = width;
    impl_->h = height;
    std::lock_guard lock(mu);
    ++journal.resized;
    return {};
}

int LayeredWindow::width() const { return impl_->w; }
int LayeredWindow::height() const { return impl_->h; }

std::span<std::uint8_t> LayeredWindow::pixels() { return impl_->bits; }

Result<void> LayeredWindow::update(std::int32_t x, std::int32_t y, std::uint8_t alpha) {
    std::lock_guard lock(mu);
    if (settings.fail_update) return std::unexpected(error(87));
    ++journal.updates;
    journal.frames.push_back(Frame{x, y, impl_->w, impl_->h, alpha, {}});
    // The newest pixels are kept in any case, those of each frame only on request, to save memory.
    if (settings.keep_frames) journal.frames.back().bgra = impl_->bits;
    latest = impl_->bits;
    return {};
}

void LayeredWindow::show() {
    std::lock_guard lock(mu);
    ++journal.shown;
}

void LayeredWindow::pump() {}

}  // namespace os
