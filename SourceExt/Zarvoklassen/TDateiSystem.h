#pragma once
// Scoped file streams opened by path (UTF-8 bytes, case-sensitive), saves that replace a file
// whole, and numbered names for files kept beside another.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class TDateiSystem {
 public:
  // Owns one stream; closes it when it goes out of scope. Move-only, so a file returned by value
  // is closed exactly once.
  class Datei {
   public:
    Datei() = default;
    explicit Datei(FILE* strom) : strom(strom) {}
    Datei(Datei&& andere) noexcept;
    Datei& operator=(Datei&& andere) noexcept;
    Datei(const Datei&) = delete;
    Datei& operator=(const Datei&) = delete;
    ~Datei();

    FILE* Strom() const { return strom; }
    explicit operator bool() const { return strom != nullptr; }

   private:
    friend class TDateiSystem;
    FILE* strom = nullptr;
  };

  static constexpr int MAX_MODUS_LAENGE = 20;  // mode texts are shorter than this

  // Null handle when the file cannot be opened or the mode text is too long.
  static Datei OeffneDatei(const std::filesystem::path& pfad, const char* modus);
  // Reads a whole file in mode "rb"; false when it cannot be opened or read.
  static bool LiesInhalt(const std::filesystem::path& pfad, std::string& inhalt);
  // Closes the stream when one is open; the destructor's work. False when the close failed (a
  // write still buffered could not be flushed); true when nothing was open.
  static bool SchliesseDatei(Datei& datei);
  // Whether anything (a file, a folder, a link, also one that points nowhere) has the name.
  static bool Existiert(const std::filesystem::path& pfad);

  // Replaces the file at `pfad` so that it holds its old bytes or all the new ones, also after a
  // crash or a power loss, and also when another program saves the same file at the same time:
  // `schreibe` fills a temporary file of this save's own beside it (false when it could not write
  // everything), which is flushed, synced to the device and renamed over the file; then the folder
  // is synced. The new file keeps the old one's permission bits. A symbolic link stays a link: the
  // file at the end of its chain is replaced, its temporary file made beside it. A file the user
  // may not write is not replaced. On any failure the temporary file is removed, the old file
  // stays and the result is false; only when the folder cannot be synced is the rename done and
  // the result false all the same.
  static bool SpeichereAtomar(const std::filesystem::path& pfad, const std::function<bool(FILE* strom)>& schreibe);

  // ---- numbered names beside a file: "<pfad><endung>", "<pfad><endung>2" ... ----
  static constexpr int MAX_NUMMER = 100;

  // "<pfad><endung>" for 1, else "<pfad><endung><nummer>".
  static std::filesystem::path NummerierterName(const std::filesystem::path& pfad, std::string_view endung, int nummer);
  // Moves what is at `pfad` (a file, a folder or a link) to the first numbered name with `endung`
  // that names nothing, never over anything. True when it is out of the way: `ziel` holds the new
  // name, or is empty when nothing was there. False when no name is free (`ziel` empty) or the
  // rename failed (`ziel` the name tried).
  static bool LegeBeiseite(const std::filesystem::path& pfad, std::string_view endung, std::filesystem::path& ziel);
  // Saves as SpeichereAtomar under the first numbered name with `endung` that names nothing, never
  // over anything. True with `ziel` the name written; false when no name is free (`ziel` empty)
  // or the save failed (`ziel` the name tried).
  static bool SpeichereUnterFreiemNamen(const std::filesystem::path& pfad, std::string_view endung,
                                        const std::function<bool(FILE* strom)>& schreibe, std::filesystem::path& ziel);

 private:
  // SpeichereAtomar; without `ersetzen` the rename fails when something has the name meanwhile.
  static bool Speichere(const std::filesystem::path& pfad, const std::function<bool(FILE* strom)>& schreibe, bool ersetzen);
  // Gives `lege` the free numbered names in order until it makes one (true); a name that another
  // program took meanwhile is passed over.
  static bool AufFreiemNamen(const std::filesystem::path& pfad, std::string_view endung,
                             const std::function<bool(const std::filesystem::path& name)>& lege, std::filesystem::path& ziel);
};
