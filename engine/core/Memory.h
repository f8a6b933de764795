#pragma once
// Handing memory back to the system. The C library keeps freed heap for the
// process's own later use, so a screen's images that were freed still count as
// the game's memory until they are given back explicitly.
//
// Threading: any thread; ReturnFreedMemory briefly locks the allocator.
#include <cstddef>

namespace engine::memory
{

/// Gives every whole free page of the heap back to the system. Cheap when there
/// is little to give (a few milliseconds after a match); call it when a screen's
/// caches were just dropped, never per frame.
void ReturnFreedMemory();

/// The process's resident memory in bytes (0 where it cannot be read).
size_t ResidentBytes();

} // namespace engine::memory
