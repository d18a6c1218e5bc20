/*
 * Runs a scan, or clears the items in the required `ids` list, answering in JSON.
 */
#include "app/src/cleanup/commands.h"

#include "app/src/cleanup/cleanup.h"

namespace cleanup {

cmd::Answer scan_clean(const cmd::Args&) { return to_json(scan()); }

cmd::Answer do_clean(const cmd::Args& a) {
    auto ids = a.texts("ids");
    return sum_json(clear(ids));
}

}  // namespace cleanup
