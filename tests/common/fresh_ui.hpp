// A UI context of the test's own, current while the holder lives: the kit, the
// click and the pointer start empty, and nothing one test leaves reaches the
// next. Declare it before anything that draws or keeps hooks into it.
#pragma once
#include "desk/ui/context.hpp"

namespace qvtest {

struct FreshUI {
    desk::uiContext ctx;
    desk::uiScope on{ctx};
};

}  // namespace qvtest
