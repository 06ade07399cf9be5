#pragma once
// Blocks of memory for surface contents, each a mapping of its own; one of several
// megabytes in 2 MiB pages, its length a power of two. A freed block is kept, up to a bound, for
// the next request of a similar size: clearing warm memory once costs less than a fresh mapping's
// page faults, and keeping the block spares the unmapping, which makes every thread of the
// process flush its address translations. A request that no kept block serves leaves them kept:
// the requests of the sizes they were made for come again. A kept block asked for as zeros is
// cleared where its pages are present and dropped where they are not, so that pages never written
// stay untouched.
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace d3d9 {

// What memory holds when it is handed out: zeros, or whatever it held (for contents the caller
// overwrites whole before reading; a fresh mapping is zero either way).
enum class Anfang { Null, Beliebig };

class BlockVorrat {
 public:
  static constexpr size_t SEITE = 4096;
  static constexpr size_t GROSSE_SEITE = size_t(2) << 20;
  static constexpr size_t AB_GROSSEN_SEITEN = size_t(4) << 20;  // blocks from here on in large pages

  // Which of the pages from `anfang` on are present in memory, bit 0 of one byte a page as mincore
  // reports it; false when the system cannot tell.
  using Anwesenheit = bool (*)(void* anfang, size_t laenge, unsigned char* seiten);
  static bool SeitenAnwesend(void* anfang, size_t laenge, unsigned char* seiten);

  // Keeps at most `grenze` bytes of freed blocks; the oldest go first. `anwesend` tells which pages
  // of a kept block are present when it is cleared.
  explicit BlockVorrat(size_t grenze, Anwesenheit anwesend = SeitenAnwesend);
  ~BlockVorrat();
  BlockVorrat(const BlockVorrat&) = delete;
  BlockVorrat& operator=(const BlockVorrat&) = delete;

  // `bytes` bytes, zeroed unless `anfang` is Beliebig: the smallest kept block of the same page
  // size that holds them and is at most four times their mapping length, else a new mapping.
  // Null when no memory can be had.
  void* Hole(size_t bytes, Anfang anfang = Anfang::Null);
  // Takes back a block Hole gave; false (nothing done) for any other address.
  bool GibFrei(void* block) noexcept;
  // The bytes of the freed blocks kept.
  size_t BytesImVorrat() const;

 private:
  struct Block {
    void* anfang;
    size_t laenge;
  };
  // The smallest kept block of `laenge` bytes up to four times as many, in pages of the same size.
  bool NimmAusVorrat(size_t laenge, Block& block);
  // Gives back the oldest kept blocks until at most `ziel` bytes are kept. With the lock held.
  void SchrumpfeAuf(size_t ziel) noexcept;

  const size_t grenze;
  const Anwesenheit anwesend;
  mutable std::mutex sperre;
  std::vector<Block> frei;                     // oldest first
  std::unordered_map<void*, size_t> vergeben;  // mapping length of every block given out
  size_t freiBytes = 0;
};

}  // namespace d3d9
