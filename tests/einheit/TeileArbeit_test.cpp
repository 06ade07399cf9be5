// The split-work helper: every piece runs once, the calling thread takes part and never waits for
// a helper to start, and no piece runs after the call returns, also when a helper starts late.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Zarvo_Parallel.h"
#include "Zarvo_TeileArbeit.h"

namespace {

// What the pieces of one call did: runs per piece, pieces on the calling thread and on helpers,
// and pieces still running when the call had returned.
struct Protokoll {
  explicit Protokoll(uint32_t anzahl) : laeufe(anzahl) {}
  std::vector<std::atomic<uint32_t>> laeufe;
  std::atomic<uint32_t> aufDemRufer{0};
  std::atomic<uint32_t> aufHelfern{0};
  std::atomic<uint32_t> nachDemEnde{0};
  std::atomic<bool> zurueck{false};
  std::thread::id rufer = std::this_thread::get_id();
  std::function<void(bool aufDemRufer)> arbeit = [](bool) {};

  void Teile(uint32_t helfer) {
    Zarvo_TeileArbeit(uint32_t(laeufe.size()), helfer, [this](uint32_t i) {
      const bool selbst = std::this_thread::get_id() == rufer;
      (selbst ? aufDemRufer : aufHelfern).fetch_add(1);
      arbeit(selbst);
      laeufe[i].fetch_add(1);
      if (zurueck.load()) nachDemEnde.fetch_add(1);
    });
    zurueck.store(true);
  }
  bool JedesEinmal() const {
    for (const auto& n : laeufe)
      if (n.load() != 1) return false;
    return true;
  }
};

TEST(TeileArbeit, JedesStueckEinmalAufFreienArbeitern) {
  for (uint32_t anzahl : {0u, 1u, 2u, 1000u}) {
    Protokoll p(anzahl);
    {
      Zarvo_Parallel kern(4);
      p.Teile(4);
    }  // every helper has ended with the core
    EXPECT_TRUE(p.JedesEinmal()) << anzahl;
    EXPECT_EQ(p.nachDemEnde.load(), 0u) << anzahl;
  }
}

// A helper's piece that takes long: the caller, done with its own pieces, waits for it.
TEST(TeileArbeit, KeinStueckLaeuftNachDemEnde) {
  Zarvo_Parallel kern(4);
  Protokoll p(8);
  p.arbeit = [&p](bool selbst) {
    if (!selbst) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    // The caller's pieces wait until a helper has taken one.
    const auto bis = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p.aufHelfern.load() == 0 && std::chrono::steady_clock::now() < bis) std::this_thread::yield();
  };
  p.Teile(4);
  ASSERT_GT(p.aufHelfern.load(), 0u) << "no helper started within 10 s";
  EXPECT_TRUE(p.JedesEinmal());
  EXPECT_EQ(p.nachDemEnde.load(), 0u);
}

// With no core, or with its one worker busy, the calling thread does every piece itself and returns
// before the helper starts; the helper then runs no piece.
TEST(TeileArbeit, RuferMachtAllesWennKeinArbeiterFreiIst) {
  {
    Protokoll p(64);
    p.Teile(8);  // no core
    EXPECT_TRUE(p.JedesEinmal());
    EXPECT_EQ(p.aufDemRufer.load(), 64u);
  }
  Zarvo_Parallel kern(1);
  std::atomic<bool> los{false};
  kern.StarteParallelAuftrag([&] {
    while (!los.load()) std::this_thread::yield();
  });
  Protokoll p(64);
  p.Teile(1);  // the helper is queued behind the busy job
  EXPECT_TRUE(p.JedesEinmal());
  EXPECT_EQ(p.aufDemRufer.load(), 64u);
  los.store(true);
  // One worker takes its jobs in order: once this one has run, so has the helper.
  Zarvo_Parallel::WarteAuf(kern.StarteParallelAuftrag([] {}));
  EXPECT_TRUE(p.JedesEinmal());
  EXPECT_EQ(p.nachDemEnde.load(), 0u);
}

}  // namespace
