// Removing the last name of a file whose content has just been replaced.
// When a rename replaces a file that had no other name, the rename itself
// gives the old file's blocks back; on a file system that returns freed blocks
// to the device at once (ext4 mounted with online discard) that takes
// milliseconds the writer has no need to wait for. The writer gives the old
// content a second name just before the rename (so the rename only drops one
// of two names) and hands that name over here: one background thread removes
// the names in the order they arrive. A name still waiting when the process
// ends is a leftover that the start-up sweep removes (its prefix is one of the
// program's temporary names).
#pragma once

#include <filesystem>

namespace fw::core {

// ".old" followed by six random letters or digits: the second name of a
// replaced file's content until its release.
inline constexpr const char* kReleasePrefix = ".old";

// Removes `path` on the background thread (at once on the caller's thread
// when no thread can be started).
void release_later(std::filesystem::path path);

// Waits until every name handed over before the call has been removed.
void settle_releases();

}  // namespace fw::core
