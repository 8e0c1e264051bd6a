// Gives the heap's free memory back to the system. The web engine paints on
// threads of this process (software GL keeps every texture and tile in
// ordinary memory), and the C library keeps what they free for later use: a
// closed full-screen layer (the snow) left hundreds of megabytes resident.
// A release after a window is gone returns the free pages; memory in use is
// not touched.
#pragma once

namespace fw::shell::qt {

// Returns the free pages of every heap arena to the system (glibc's
// malloc_trim); nothing where the C library has no such call.
void release_free_heap();

}  // namespace fw::shell::qt
