#pragma once
// What the tests of saving see of the system: which files and folders were synced to the device,
// a write that fails part way, as on a disk that fills up, a process without the rights of root,
// and the temporary name of a save made fixed, so that something can stand in its way.
//
// Linked into a test program, Dauerhaft.cpp's fsync takes the place of the C library's: it notes
// the path of each descriptor it syncs, in order, and then syncs it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Plattform/system/Datei.h"

namespace dauerhaft {

// The paths synced since the last call, in order, as far as they lie in `ordner` or are it.
std::vector<std::filesystem::path> SynchronisiertIn(const std::filesystem::path& ordner);

// Runs `tun` in a child process in which no file may grow past `bytes` (a write that crosses the
// limit stores what fits, the next one fails). Its exit code, or -1 when it did not end by itself.
int MitDateiGrenze(off_t bytes, const std::function<int()>& tun);

// The user and group a process run as root gives itself up for (OhneVorrechte).
inline constexpr uid_t NIEMAND = 65534;
// Runs `tun` in a child process without the rights of root: as user and group NIEMAND when this
// process is root, else as it is. Its exit code, 99 when the rights could not be given up, or -1
// when it did not end by itself.
int OhneVorrechte(const std::function<int()>& tun);

// While it lives, every temporary file of a save is named "<name>.neu-" + `teil`, so a test can
// put something in its way.
class FesterNebenname {
 public:
  explicit FesterNebenname(const std::string& teil) { win32::SetzeNebendateiTeil(teil); }
  ~FesterNebenname() { win32::SetzeNebendateiTeil({}); }
  FesterNebenname(const FesterNebenname&) = delete;
  FesterNebenname& operator=(const FesterNebenname&) = delete;
};

}  // namespace dauerhaft
