#pragma once
// The data folder of a test's own application folder: links to what the build put in its Daten
// folder, but not the level's files there (szene.dat, which may hold a level the editor saved,
// and what lies beside it), so that no test depends on them. A test that needs the shipped level
// takes it from MORVELUNT_MITGELIEFERTE_SZENE, where the build wrote it.
#include <filesystem>

inline void VerlinkeGebauteDaten(const std::filesystem::path& gebaut, const std::filesystem::path& daten) {
  for (const auto& eintrag : std::filesystem::directory_iterator(gebaut))
    if (!eintrag.path().filename().string().starts_with("szene.dat"))
      std::filesystem::create_symlink(eintrag.path(), daten / eintrag.path().filename());
}
