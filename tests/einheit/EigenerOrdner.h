/*
 * Gives each test its own folder: the constructor has mkdtemp create a uniquely named folder under
 * the system temp directory, and the destructor deletes it with everything in it. Copying is
 * deleted, so only one object removes a given folder. Free helpers write and read whole files in
 * binary mode and list the entry names directly in a folder.
 */
#pragma once
// A fresh temporary folder per test, removed with everything in it at the end of the test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

class EigenerOrdner {
 public:
  EigenerOrdner() {
    std::string muster = (std::filesystem::temp_directory_path() / "morvelunt-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be the string's own
    // writable data and the template must end in exactly those six characters.
    if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp fehlgeschlagen");
    pfad = muster;
  }
  ~EigenerOrdner() {
    std::error_code fehler;
    // Owner rights are added back to the top folder first, so a test that took them away does not
    // block the removal; the error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(pfad, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, fehler);
    std::filesystem::remove_all(pfad, fehler);
  }
  EigenerOrdner(const EigenerOrdner&) = delete;
  EigenerOrdner& operator=(const EigenerOrdner&) = delete;

  const std::filesystem::path& Pfad() const { return pfad; }
  std::filesystem::path operator/(const std::string& name) const { return pfad / name; }

 private:
  std::filesystem::path pfad;
};

inline void SchreibeDatei(const std::filesystem::path& pfad, std::string_view inhalt) {
  std::ofstream strom(pfad, std::ios::binary);
  strom << inhalt;
}

inline std::string LiesDatei(const std::filesystem::path& pfad) {
  std::ifstream strom(pfad, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(strom), std::istreambuf_iterator<char>());
}

// The names in a folder (not below it), sorted.
inline std::set<std::string> NamenIn(const std::filesystem::path& ordner) {
  std::set<std::string> namen;
  for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) namen.insert(eintrag.path().filename().string());
  return namen;
}
