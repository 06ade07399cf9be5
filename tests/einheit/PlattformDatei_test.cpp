#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "EigenerOrdner.h"
#include "Plattform/system/Datei.h"

namespace {

namespace fs = std::filesystem;

// The rename replaces an existing target only when asked to; a refused one leaves both files.
TEST(PlattformDatei, UmbenennenErsetztNurMitErlaubnis) {
  struct Fall {
    const char* name;
    uint32_t flags;
    bool zielDa;
    bool gelingt;
  };
  const Fall faelle[] = {
      {"ersetzt ein vorhandenes Ziel", win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH, true, true},
      {"ohne Ziel", win32::MOVEFILE_WRITE_THROUGH, false, true},
      {"vorhandenes Ziel ohne Erlaubnis", win32::MOVEFILE_WRITE_THROUGH, true, false},
      {"vorhandenes Ziel ohne Erlaubnis, ohne Sync", 0, true, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    EigenerOrdner ordner;
    SchreibeDatei(ordner / "von", "neu");
    if (f.zielDa) SchreibeDatei(ordner / "nach", "alt");
    EXPECT_EQ(win32::MoveFileEx(ordner / "von", ordner / "nach", f.flags), f.gelingt);
    EXPECT_EQ(LiesDatei(ordner / "nach"), f.gelingt ? "neu" : "alt");
    EXPECT_EQ(fs::exists(ordner / "von"), !f.gelingt);
  }
}

// Syncing reaches the device call: a regular file syncs, a pipe cannot be synced, a stream
// without a file has nothing to sync.
TEST(PlattformDatei, SyncNurFuerDateien) {
  EigenerOrdner ordner;
  FILE* datei = std::fopen((ordner / "datei").c_str(), "wb");
  ASSERT_NE(datei, nullptr);
  std::fputs("inhalt", datei);
  std::fflush(datei);
  EXPECT_TRUE(win32::FlushFileBuffers(datei));
  std::fclose(datei);

  int enden[2];
  ASSERT_EQ(::pipe(enden), 0);
  FILE* rohr = ::fdopen(enden[1], "w");
  ASSERT_NE(rohr, nullptr);
  EXPECT_FALSE(win32::FlushFileBuffers(rohr));
  std::fclose(rohr);
  ::close(enden[0]);

  FILE* ohneDatei = ::fopencookie(nullptr, "w", cookie_io_functions_t{});
  ASSERT_NE(ohneDatei, nullptr);
  EXPECT_FALSE(win32::FlushFileBuffers(ohneDatei));
  std::fclose(ohneDatei);
}

// Each call makes a file of its own beside the target, empty and new; a name that exists, also as
// a link, is never opened (the link's target stays as it is), so with every name taken there is none.
TEST(PlattformDatei, NebendateiIstNeuUndEigen) {
  EigenerOrdner ordner;
  const fs::path ziel = ordner / "spiel.cfg";
  fs::path erste, zweite;
  FILE* a = win32::ErzeugeNebendatei(ziel, erste);
  FILE* b = win32::ErzeugeNebendatei(ziel, zweite);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::fclose(a);
  std::fclose(b);
  EXPECT_NE(erste, zweite);
  for (const fs::path& name : {erste, zweite}) {
    EXPECT_EQ(name.parent_path(), ordner.Pfad());
    EXPECT_TRUE(name.filename().string().starts_with("spiel.cfg.neu-")) << name;
    EXPECT_EQ(fs::file_size(name), 0u);
  }

  win32::SetzeNebendateiTeil("fest");
  SchreibeDatei(ordner / "opfer", "bleibt");
  fs::create_symlink(ordner / "opfer", ordner / "spiel.cfg.neu-fest");
  fs::path name = "unberuehrt";
  EXPECT_EQ(win32::ErzeugeNebendatei(ziel, name), nullptr);
  win32::SetzeNebendateiTeil({});
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(LiesDatei(ordner / "opfer"), "bleibt");
}

}  // namespace
