#pragma once
// What the tests of saving see of the system: which files and folders were synced to the device,
// and a write that fails part way, as on a disk that fills up.
//
// Linked into a test program, Dauerhaft.cpp's fsync takes the place of the C library's: it notes
// the path of each descriptor it syncs, in order, and then syncs it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace dauerhaft {

// The paths synced since the last call, in order, as far as they lie in `ordner` or are it.
std::vector<std::filesystem::path> SynchronisiertIn(const std::filesystem::path& ordner);

// Runs `tun` in a child process in which no file may grow past `bytes` (a write that crosses the
// limit stores what fits, the next one fails). Its exit code, or -1 when it did not end by itself.
int MitDateiGrenze(off_t bytes, const std::function<int()>& tun);

}  // namespace dauerhaft
