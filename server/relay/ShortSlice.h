#pragma once
// Asks the kernel to run the calling thread in short slices. A relay thread works
// for microseconds and then sleeps; on a machine that also runs batch work, the
// scheduler otherwise lets a waking relay thread wait until the task on its core
// has used up its slice, a few milliseconds, and every message crossing that thread
// waits with it. With a short slice of its own the waking thread goes first. The
// thread's share of the CPU is unchanged (its niceness decides that), and a kernel
// that has no such setting leaves the thread as it was.
namespace relay
{

/// True when the kernel took it.
bool RequestShortSlice();

} // namespace relay
