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

}  // namespace
