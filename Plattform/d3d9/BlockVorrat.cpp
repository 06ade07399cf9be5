#include "Plattform/d3d9/BlockVorrat.h"

#include <sys/mman.h>

#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace d3d9 {

namespace {

bool InGrossenSeiten(size_t bytes) { return bytes >= BlockVorrat::AB_GROSSEN_SEITEN; }

// The mapping length of a block: whole pages below AB_GROSSEN_SEITEN, from there on the next power
// of two, so that a block kept from one request serves the somewhat larger ones after it (pages
// never written cost nothing).
size_t Laenge(size_t bytes) {
  if (InGrossenSeiten(bytes)) return std::bit_ceil(bytes);
  return (bytes + BlockVorrat::SEITE - 1) & ~(BlockVorrat::SEITE - 1);
}

// A mapping of `laenge` bytes; a long one starts and ends on large-page bounds (mapped one large
// page longer and trimmed).
void* BildeBlock(size_t laenge) {
  if (!InGrossenSeiten(laenge)) {
    void* block = mmap(nullptr, laenge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }
  constexpr size_t SEITE = BlockVorrat::GROSSE_SEITE;
  void* roh = mmap(nullptr, laenge + SEITE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (roh == MAP_FAILED) return nullptr;
  const uintptr_t anfang = (uintptr_t(roh) + SEITE - 1) & ~uintptr_t(SEITE - 1);
  const size_t vorn = anfang - uintptr_t(roh);
  if (vorn != 0) munmap(roh, vorn);
  munmap(reinterpret_cast<void*>(anfang + laenge), SEITE - vorn);
  madvise(reinterpret_cast<void*>(anfang), laenge, MADV_HUGEPAGE);  // a hint: small pages otherwise
  return reinterpret_cast<void*>(anfang);
}

// Zeroes the first `bytes` of a kept block, run by run of pages present or not. A present run is
// cleared. A page not present was never written, and the system fills it with zeros on first use,
// or it was written and moved out to swap, whence the next touch would bring its old bytes back: the
// run is dropped, which costs nothing for the first kind and discards the second's copy, and a page
// dropped comes back as a zero page (the block is a private anonymous mapping; a run of whole large
// pages may come back as a large page). A run the system does not drop is cleared.
void NulleBlock(void* anfang, size_t bytes, BlockVorrat::Anwesenheit anwesend) {
  constexpr size_t SEITE = BlockVorrat::SEITE;
  const size_t seiten = (bytes + SEITE - 1) / SEITE;
  std::vector<unsigned char> da(seiten);
  auto* basis = static_cast<unsigned char*>(anfang);
  if (!anwesend(anfang, seiten * SEITE, da.data())) {
    std::memset(anfang, 0, bytes);
    return;
  }
  for (size_t s = 0; s < seiten;) {
    const bool belegt = (da[s] & 1) != 0;
    size_t ende = s + 1;
    while (ende < seiten && ((da[ende] & 1) != 0) == belegt) ++ende;
    unsigned char* lauf = basis + s * SEITE;
    if (belegt || madvise(lauf, (ende - s) * SEITE, MADV_DONTNEED) != 0)
      std::memset(lauf, 0, std::min(ende * SEITE, bytes) - s * SEITE);
    s = ende;
  }
}

}  // namespace

bool BlockVorrat::SeitenAnwesend(void* anfang, size_t laenge, unsigned char* seiten) {
  return mincore(anfang, laenge, seiten) == 0;
}

BlockVorrat::BlockVorrat(size_t grenze, Anwesenheit anwesend) : grenze(grenze), anwesend(anwesend) {}

BlockVorrat::~BlockVorrat() {
  for (const Block& b : frei) munmap(b.anfang, b.laenge);
}

void BlockVorrat::SchrumpfeAuf(size_t ziel) noexcept {
  size_t alte = 0;
  for (; freiBytes > ziel; ++alte) {
    munmap(frei[alte].anfang, frei[alte].laenge);
    freiBytes -= frei[alte].laenge;
  }
  frei.erase(frei.begin(), frei.begin() + ptrdiff_t(alte));
}

bool BlockVorrat::NimmAusVorrat(size_t laenge, Block& block) {
  std::lock_guard<std::mutex> halt(sperre);
  size_t beste = frei.size();
  for (size_t i = 0; i < frei.size(); ++i) {
    const size_t l = frei[i].laenge;
    if (l >= laenge && l / 4 <= laenge && InGrossenSeiten(l) == InGrossenSeiten(laenge) &&
        (beste == frei.size() || l < frei[beste].laenge))
      beste = i;
  }
  if (beste == frei.size()) return false;
  block = frei[beste];
  vergeben.emplace(block.anfang, block.laenge);  // first: a throw leaves the block kept
  frei.erase(frei.begin() + ptrdiff_t(beste));
  freiBytes -= block.laenge;
  return true;
}

void* BlockVorrat::Hole(size_t bytes, Anfang anfang) {
  if (bytes == 0 || bytes > SIZE_MAX / 4) return nullptr;
  const size_t laenge = Laenge(bytes);
  Block block{};
  if (NimmAusVorrat(laenge, block)) {
    if (anfang == Anfang::Null) NulleBlock(block.anfang, bytes, anwesend);  // only what was asked for is ever seen
    return block.anfang;
  }
  void* neu = BildeBlock(laenge);
  if (neu == nullptr) return nullptr;
  try {
    std::lock_guard<std::mutex> halt(sperre);
    vergeben.emplace(neu, laenge);
  } catch (const std::bad_alloc&) {
    munmap(neu, laenge);
    return nullptr;
  }
  return neu;
}

bool BlockVorrat::GibFrei(void* block) noexcept {
  if (block == nullptr) return false;
  std::lock_guard<std::mutex> halt(sperre);
  const auto eintrag = vergeben.find(block);
  if (eintrag == vergeben.end()) return false;
  const Block zurueck{block, eintrag->second};
  vergeben.erase(eintrag);
  try {
    frei.push_back(zurueck);
  } catch (const std::bad_alloc&) {
    munmap(zurueck.anfang, zurueck.laenge);
    return true;
  }
  freiBytes += zurueck.laenge;
  SchrumpfeAuf(grenze);
  return true;
}

size_t BlockVorrat::BytesImVorrat() const {
  std::lock_guard<std::mutex> halt(sperre);
  return freiBytes;
}

}  // namespace d3d9
