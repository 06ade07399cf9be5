#include "Zarvo_ParallelSperre.h"

#include <algorithm>
#include <cassert>
#include <chrono>

namespace {

// How long a refused request watches the lock before it suspends; under contention the lock
// changes hands within it, and a suspended job waits for its waker and a queue pass.
constexpr auto BEOBACHTUNGS_DAUER = std::chrono::microseconds(25);
// Pauses between two looks at the lock (about a microsecond): every look takes the lock's cache
// line from the jobs that change it, so watchers that look often slow down those they wait for.
constexpr int PAUSEN_JE_BLICK = 128;

// True as soon as `frei` holds; false when it did not within the watch time.
template <class Bedingung>
bool BeobachteBis(Bedingung&& frei) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (frei()) return true;
    for (int i = 0; i < PAUSEN_JE_BLICK; ++i) __builtin_ia32_pause();
    if (std::chrono::steady_clock::now() - start > BEOBACHTUNGS_DAUER) return false;
  }
}

}  // namespace

// --- wait list ---------------------------------------------------------------------------------

void Zarvo_Parallel::WarteListe::Fuege(Auftrag* auftrag) {
  if (ende != eintraege + INLINE)
    *ende++ = auftrag;
  else
    ueberlauf.push_back(auftrag);
}

Zarvo_Parallel::Auftrag* Zarvo_Parallel::WarteListe::NimmErsten() {
  Auftrag* erster = eintraege[0];
  Auftrag* letzter = nullptr;
  if (!ueberlauf.empty()) {
    letzter = ueberlauf.back();
    ueberlauf.pop_back();
  } else {
    letzter = *--ende;
  }
  if (ende != eintraege) eintraege[0] = letzter;
  return erster;
}

void Zarvo_Parallel::WarteListe::NimmAlleNach(WarteListe& ziel) {
  ziel.ende = std::copy(eintraege, ende, ziel.eintraege);
  ziel.ueberlauf.swap(ueberlauf);
  Leere();
}

void Zarvo_Parallel::WarteListe::Leere() {
  ende = eintraege;
  ueberlauf.clear();
}

// --- reader/writer lock ------------------------------------------------------------------------

// Only a writer's release turns the word from refusing readers to admitting them, and it does so
// under the spin byte; so a reader listed under the spin byte is always woken by a later release.
// A writer's count and its taking of the lock happen in one step each, with the flag set in the
// second: readers stay refused from the first refusal to the release.
bool Zarvo_Parallel::LeseSchreibSperre::VersucheGemeinsam() {
  uint64_t bisher = lage.load(std::memory_order_relaxed);
  while (GemeinsamFrei(bisher))
    if (lage.compare_exchange_weak(bisher, bisher + LESER_EINS, std::memory_order_acquire, std::memory_order_relaxed)) return true;
  return false;
}

void Zarvo_Parallel::LeseSchreibSperre::SperreGemeinsam() {
  while (!VersucheGemeinsam())
    if (!BeobachteBis([this] { return GemeinsamFrei(); })) Suspendiere(GRUND_GEMEINSAM, this, {});
}

bool Zarvo_Parallel::LeseSchreibSperre::VersucheExklusiv(bool& wartet) {
  uint64_t bisher = lage.load(std::memory_order_relaxed);
  for (;;) {
    if (ExklusivFrei(bisher)) {
      const uint64_t neu = (bisher | EXKLUSIV) - (wartet ? SCHREIBER_EINS : 0);
      if (lage.compare_exchange_weak(bisher, neu, std::memory_order_acquire, std::memory_order_relaxed)) return true;
    } else if (wartet) {
      return false;
    } else if (lage.compare_exchange_weak(bisher, bisher + SCHREIBER_EINS, std::memory_order_relaxed, std::memory_order_relaxed)) {
      wartet = true;
      return false;
    }
  }
}

void Zarvo_Parallel::LeseSchreibSperre::SperreExklusiv() {
  bool wartet = false;
  while (!VersucheExklusiv(wartet))
    if (!BeobachteBis([this] { return ExklusivFrei(); })) Suspendiere(GRUND_EXKLUSIV, this, {});
}

// A writer lists itself while readers hold the lock; the release of the last of them, which
// brings the readers to 0, takes the spin byte after that listing and finds it.
bool Zarvo_Parallel::LeseSchreibSperre::ListeWennBesetzt(Auftrag* auftrag, bool exklusivGewuenscht) {
  SpinWaechter spinWaechter(&spin);
  const uint64_t jetzt = lage.load(std::memory_order_acquire);
  if (exklusivGewuenscht ? ExklusivFrei(jetzt) : GemeinsamFrei(jetzt)) return false;
  (exklusivGewuenscht ? exklusivWartende : gemeinsamWartende).Fuege(auftrag);
  return true;
}

void Zarvo_Parallel::LeseSchreibSperre::GibGemeinsamFrei() {
  const uint64_t bisher = lage.fetch_sub(LESER_EINS, std::memory_order_acq_rel);
  assert((bisher & LESER_MASKE) != 0 && "shared release without a shared hold");
  if ((bisher & LESER_MASKE) == 1 && (bisher & SCHREIBER_MASKE) != 0) WeckeSchreiberNachLesern();
}

void Zarvo_Parallel::LeseSchreibSperre::WeckeSchreiberNachLesern() {
  Auftrag* schreiber = nullptr;
  {
    SpinWaechter spinWaechter(&spin);
    if (ExklusivFrei(lage.load(std::memory_order_acquire)) && !exklusivWartende.Leer()) schreiber = exklusivWartende.NimmErsten();
  }
  if (schreiber) SetzeFort(schreiber);
}

// Readers wait only while a writer waits or holds the lock, and every waiting writer releases it
// in the end. While a writer waits unlisted, its release wakes the readers: they stay listed.
void Zarvo_Parallel::LeseSchreibSperre::GibExklusivFrei() {
  Auftrag* schreiber = nullptr;
  WarteListe leserListe;
  {
    SpinWaechter spinWaechter(&spin);
    const uint64_t bisher = lage.fetch_and(~EXKLUSIV, std::memory_order_acq_rel);
    assert((bisher & EXKLUSIV) != 0 && "exclusive release without an exclusive hold");
    if (!exklusivWartende.Leer())
      schreiber = exklusivWartende.NimmErsten();
    else if ((bisher & SCHREIBER_MASKE) == 0)
      gemeinsamWartende.NimmAlleNach(leserListe);
  }
  if (schreiber)
    SetzeFort(schreiber);
  else
    leserListe.FuerAlle(SetzeFort);
}

// --- wait counter ------------------------------------------------------------------------------

void Zarvo_Parallel::WarteZaehler::Warte() {
  for (;;) {
    {
      SpinWaechter spinWaechter(&spin);
      if (anzahl.load(std::memory_order_acquire) == 0) return;
    }
    Suspendiere(GRUND_ZAEHLER, this, {});
  }
}

bool Zarvo_Parallel::WarteZaehler::ListeWennNichtNull(Auftrag* auftrag) {
  SpinWaechter spinWaechter(&spin);
  if (anzahl.load(std::memory_order_acquire) == 0) return false;
  wartende.Fuege(auftrag);
  return true;
}

// The step to 0 is made under the spin byte and the waiters are set forth under it; releasing the
// byte is the last touch of the counter, whose owner may destroy it right after.
uint64_t Zarvo_Parallel::WarteZaehler::Vermindere() {
  uint64_t bisher = anzahl.load(std::memory_order_relaxed);
  for (;;) {
    assert(bisher != 0 && "Vermindere on a counter of 0");
    if (bisher == 0) return 0;
    if (bisher > 1) {
      if (anzahl.compare_exchange_weak(bisher, bisher - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) return bisher;
      continue;
    }
    SpinWaechter spinWaechter(&spin);
    if (!anzahl.compare_exchange_strong(bisher, 0, std::memory_order_acq_rel, std::memory_order_relaxed)) continue;
    wartende.FuerAlle(SetzeFort);
    wartende.Leere();
    return 0;
  }
}

void Zarvo_Parallel::WarteZaehler::Leere() {
  SpinWaechter spinWaechter(&spin);
  wartende.Leere();
}
