// How the window program gives memory back. Its threads share one malloc arena: glibc gives
// memory of a thread's own arena back only from the arena's top, and only when a large block
// is freed there, so what the list's scan and thumbnail threads once used stayed resident
// after the list was cleared (megabytes for 20,000 pictures, more after bigger photos). In
// the one arena malloc_trim returns it. The export with two workers is no slower for it
// (timed on 24 photographs).
#pragma once

#include <malloc.h>

// First thing in main(), before any thread starts: threads keep the arena they started with.
inline void ShareOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

// After a run or a cleared list: the pages freed blocks left behind go back to the system.
inline void GiveFreedMemoryBack() { malloc_trim(0); }
