#include "Zarvo_TeileArbeit.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "Zarvo_Parallel.h"
#include "Zarvo_ParallelSperre.h"

namespace {

// Work split into numbered pieces, shared by the thread that split it and its helper jobs. A
// helper that starts after the last piece was taken touches nothing but this.
struct GeteilteArbeit {
  std::atomic<uint32_t> naechstes{0};
  std::atomic<uint32_t> inArbeit{0};  // threads between taking a piece number and finishing its piece
  uint32_t anzahl = 0;
  const std::function<void(uint32_t)>* stueck = nullptr;

  // Takes and does pieces until none is left.
  void Arbeite() {
    for (;;) {
      inArbeit.fetch_add(1);
      const uint32_t i = naechstes.fetch_add(1);
      if (i < anzahl) (*stueck)(i);
      inArbeit.fetch_sub(1, std::memory_order_release);
      if (i >= anzahl) return;
    }
  }
};

}  // namespace

void Zarvo_TeileArbeit(uint32_t anzahl, uint32_t helfer, const std::function<void(uint32_t)>& stueck) {
  auto arbeit = std::make_shared<GeteilteArbeit>();
  arbeit->anzahl = anzahl;
  arbeit->stueck = &stueck;
  helfer = std::min(helfer, anzahl > 0 ? anzahl - 1 : 0);  // this thread takes a piece too
  try {
    for (uint32_t h = 0; h < helfer && g_Parallel != nullptr; ++h)
      if (!g_Parallel->StarteParallelAuftrag([arbeit] { arbeit->Arbeite(); })) break;
  } catch (const std::exception&) {
    // No more helpers: this thread does what they would have done.
  }
  arbeit->Arbeite();
  Zarvo_WarteKurzBis([&] { return arbeit->inArbeit.load(std::memory_order_acquire) == 0; });
}
