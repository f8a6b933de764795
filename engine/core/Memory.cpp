/*
 * Trims the heap through glibc, doing nothing with other C libraries, and reads the resident size
 * from procfs.
 */
#include "engine/core/Memory.h"

#include <cstdio>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::memory
{

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

size_t ResidentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const bool ok = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
    std::fclose(f);
    const long page = sysconf(_SC_PAGESIZE);
    // The second field counts pages: 1000 pages of 4096 bytes give 4096000.
    return ok && page > 0 ? size_t(resident) * size_t(page) : 0;
}

} // namespace engine::memory
