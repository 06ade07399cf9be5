#pragma once
// What a save needs beyond the C runtime to survive a power loss and a second program saving the
// same file: a new file of its own beside the one it replaces, the data a stream has written
// brought to the device, and a rename that is on the device when it returns.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

inline constexpr int NEBENDATEI_VERSUCHE = 100;  // names tried before ErzeugeNebendatei gives up

// A new, empty file beside `ziel` for a save that will replace it, open for binary writing. Its
// name is the name of `ziel`, ".neu-" and six random letters or digits; it is created
// exclusively, so a name that exists (a file, a folder, a link) is never opened but the next one
// tried. It has the permission bits of `ziel` when that exists, else those of any new file (0666
// less the umask). Null, and `name` empty, when none could be made.
FILE* ErzeugeNebendatei(const std::filesystem::path& ziel, std::filesystem::path& name);
// Test double: `teil` replaces the random part of every name (a fixed part can then be blocked);
// empty restores the random one.
void SetzeNebendateiTeil(const std::string& teil);

// Whether a save may replace the file at `pfad` as far as the user's rights go: true when nothing
// is there or the effective user may write it; false for a file the user may not write, as a
// write in place would fail.
bool DarfErsetzen(const std::filesystem::path& pfad);

}  // namespace win32
