#include "app/src/gpu/commands.h"

#include "app/src/gpu/checks.h"
#include "app/src/gpu/names.h"
#include "app/src/gpu/nip.h"
#include "app/src/gpu/pergame.h"
#include "app/src/gpu/view.h"

namespace gpu {

namespace {

cmd::Answer sentence(const std::expected<std::string, std::string>& r) {
    if (!r) return std::unexpected(r.error());
    return cmd::json(*r);
}

}  // namespace

cmd::Answer gpu_view(const cmd::Args&) { return to_json(view()); }

cmd::Answer gpu_game(const cmd::Args& a) {
    auto id = a.text("id");
    auto on = a.flag("on");
    return sentence(on ? game_on(id) : game_off(id));
}

cmd::Answer gpu_cap(const cmd::Args& a) {
    auto id = a.text("id");
    auto fps = a.opt_u32("fps");
    return sentence(set_cap(id, fps));
}

cmd::Answer gpu_checks(const cmd::Args&) { return diag::to_json(checks()); }

cmd::Answer gpu_compare(const cmd::Args&) { return to_json(compare()); }

cmd::Answer gpu_nip(const cmd::Args& a) {
    auto r = import_nip(a.text("text"));
    if (!r) return std::unexpected(r.error());
    return to_json(*r);
}

}  // namespace gpu
