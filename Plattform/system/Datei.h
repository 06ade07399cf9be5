#pragma once
// What a save needs beyond the C runtime to survive a power loss: the data a stream has written
// brought to the device, and a rename that is on the device when it returns.
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace win32 {

inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr uint32_t MOVEFILE_WRITE_THROUGH = 0x8;

// Brings what the stream has handed to the system (flush it first) to the device. False when the
// stream has no file or the device reports an error.
bool FlushFileBuffers(FILE* strom);
// Renames `von` to `nach`. An existing `nach` is replaced only with MOVEFILE_REPLACE_EXISTING. With
// MOVEFILE_WRITE_THROUGH the folder of `nach` is synced as well; false when that fails, although
// the rename is done then. A file system that cannot sync a folder counts as synced.
bool MoveFileEx(const std::filesystem::path& von, const std::filesystem::path& nach, uint32_t flags);

}  // namespace win32
