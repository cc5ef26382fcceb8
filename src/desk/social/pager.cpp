// The pager the tabs' paged lists share.
#include <cstdio>
#include <functional>

#include "desk/social/tab_widgets.hpp"

namespace desk {

// Draws the Previous and Next row for lists of two or more pages, counted from 1; goTo receives
// the wanted page and may be empty.
void pager(pane& p, int page, int pages, const std::function<void(int)>& goTo) {
    if (pages < 2) return;
    p.nl();
    if (p.button("Previous", page > 1) && goTo) goTo(page - 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "page %d of %d", page, pages);
    p.label(buf, colDim);
    if (p.button("Next", page < pages) && goTo) goTo(page + 1);
    p.nl();
}

}  // namespace desk
