/*
 * Logs a failed assertion, then aborts unless NDEBUG is defined.
 */
#include "engine/core/Assert.h"

#include "engine/core/Log.h"

#include <cstdlib>

namespace engine::detail
{

void AssertFailed(const char* condition, const char* message, const char* file, int line)
{
    Log::Error("[Assert] {} ({}) failed at {}:{}", message, condition, file, line);
#ifndef NDEBUG
    // abort skips destructors, so the log is flushed first.
    Log::Get().flush();
    std::abort();
#endif
}

} // namespace engine::detail
