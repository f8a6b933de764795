#include "server/relay/ShortSlice.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace relay
{

namespace
{

// The kernel's sched_setattr argument, laid out as its system call reads it; glibc
// has no wrapper for the call.
struct SchedulingRequest
{
    uint32_t size = sizeof(SchedulingRequest);
    uint32_t policy = SCHED_OTHER;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtimeNs = 0; // for the fair class: the slice asked for
    uint64_t deadlineNs = 0;
    uint64_t periodNs = 0;
};

// The shortest slice the kernel grants; the relay's work between two waits is far shorter.
constexpr uint64_t kSliceNs = 100'000;

} // namespace

bool RequestShortSlice()
{
#ifdef SYS_sched_setattr
    SchedulingRequest request;
    // Keep the niceness the thread was started with.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) request.nice = nice;
    request.runtimeNs = kSliceNs;
    return syscall(SYS_sched_setattr, 0, &request, 0) == 0;
#else
    return false;
#endif
}

} // namespace relay
