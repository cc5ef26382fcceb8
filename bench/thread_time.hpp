// A tick's time on the calling thread: what the frame loop itself spends,
// without the time other work on the machine (a request's task included) took
// the core away. The figure for a worst frame beside a busy machine.
#pragma once
#include <ctime>

namespace benchkit {

template <class F>
double threadMs(F&& f) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) * 1e-6;
}

}  // namespace benchkit
