// The parallel core against what one would write instead: raw fcontext switches, a mutex/condition
// variable work queue on std::threads, std::shared_mutex, and the C library's reader/writer lock
// with the fiber lock's rule, writers first.
#include <benchmark/benchmark.h>
#include <boost/context/detail/fcontext.hpp>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Zarvo_Parallel.h"
#include "Zarvo_ParallelSperre.h"

namespace {

namespace ctx = boost::context::detail;

// Jobs per fan-out round; also the start value of every counter that waits for them.
constexpr int FAECHER = 1024;

// About 1 µs of arithmetic.
uint64_t KleineArbeit(uint64_t saat) {
  // Forcing the low bit keeps the seed odd. Then 300 wrapping 64-bit multiply-add steps, and the
  // result is returned so the loop cannot be dropped.
  uint64_t x = saat | 1;
  for (int i = 0; i < 300; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
  return x;
}

// Largest Alloks() seen on any benchmark's core; main prints it after the run.
std::atomic<uint64_t> g_bloecke{0};

// A core of its own per benchmark: its construction is outside the timed loop, and the blocks it
// used are kept for the closing line.
struct EigenerKern {
  Zarvo_Parallel kern;
  explicit EigenerKern(uint32_t anzahl = Zarvo_Parallel::ProzessorAnzahl()) : kern(anzahl) {}
  ~EigenerKern() {
    uint64_t bisher = g_bloecke.load();
    // Raises g_bloecke to this core's count only if that is larger. A failed compare_exchange_weak
    // reloads bisher, so the loop ends once the stored value is at least this core's count.
    while (bisher < kern.Alloks() && !g_bloecke.compare_exchange_weak(bisher, kern.Alloks())) {
    }
  }
};

// --- the work queue one would write instead ----------------------------------------------------

class FadenSchlange {
 public:
  // Workers start at once and block on the condition variable until Setze queues work or the
  // destructor sets ende.
  explicit FadenSchlange(unsigned anzahl) {
    for (unsigned i = 0; i < anzahl; ++i) faeden.emplace_back([this] { Arbeite(); });
  }
  ~FadenSchlange() {
    {
      // ende is set under the mutex, so no worker can test the predicate and then miss the notify
      // before it waits.
      std::lock_guard<std::mutex> sperre(mutex);
      ende = true;
    }
    signal.notify_all();
    for (std::thread& faden : faeden) faden.join();
  }
  void Setze(std::function<void()> arbeit) {
    {
      std::lock_guard<std::mutex> sperre(mutex);
      // Pushed under the lock, then one sleeping worker is woken after the lock is released.
      schlange.push_back(std::move(arbeit));
    }
    signal.notify_one();
  }

 private:
  void Arbeite() {
    std::unique_lock<std::mutex> sperre(mutex);
    for (;;) {
      signal.wait(sperre, [this] { return ende || !schlange.empty(); });
      // Reached only when ende is set or work is queued. Queued jobs are still run after ende, so
      // a worker returns only once the queue is empty.
      if (schlange.empty()) return;
      std::function<void()> arbeit = std::move(schlange.front());
      schlange.pop_front();
      // The job runs without the mutex, so other workers and Setze are not held up by it.
      sperre.unlock();
      arbeit();
      sperre.lock();
    }
  }
  std::mutex mutex;
  std::condition_variable signal;
  std::deque<std::function<void()>> schlange;
  bool ende = false;
  std::vector<std::thread> faeden;
};

// Counts down from anzahl; Warte returns once every Zaehle has come in. The decrement happens
// under the mutex, so the waiter cannot check the count and miss the last notify.
class Countdown {
 public:
  explicit Countdown(int anzahl) : rest(anzahl) {}
  void Zaehle() {
    std::lock_guard<std::mutex> sperre(mutex);
    if (--rest == 0) signal.notify_one();
  }
  void Warte() {
    std::unique_lock<std::mutex> sperre(mutex);
    signal.wait(sperre, [this] { return rest == 0; });
  }

 private:
  std::mutex mutex;
  std::condition_variable signal;
  int rest;
};

FadenSchlange& Schlange() {
  // A single pool, one thread per processor, shared by all thread-queue benchmarks. It is built on
  // first use, so thread start-up stays out of the timed loops, and it is joined at program exit.
  static FadenSchlange schlange(Zarvo_Parallel::ProzessorAnzahl());
  return schlange;
}

// --- empty jobs --------------------------------------------------------------------------------

void BM_Kern_LeererAuftragHinUndZurueck(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  // The whole timed loop runs as a job on the core. Each round starts one empty job and waits for
  // it: one round trip.
  kern.MachSofort([&] {
    for (auto _ : state) Zarvo_Parallel::WarteAuf(kern.StarteParallelAuftrag([] {}));
  });
  state.SetItemsProcessed(state.iterations());
}

void BM_Faden_LeererAuftragHinUndZurueck(benchmark::State& state) {
  FadenSchlange& schlange = Schlange();
  for (auto _ : state) {
    // A fresh countdown of one per round; the round ends when a pool thread has run the job.
    Countdown fertig(1);
    schlange.Setze([&] { fertig.Zaehle(); });
    fertig.Warte();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Kern_LeereAuftraegeAufZaehler(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  kern.MachSofort([&] {
    for (auto _ : state) {
      Zarvo_Parallel::WarteZaehler fertig;
      // The count is set before any job is started, so no Vermindere can see it unset.
      fertig.anzahl = FAECHER;
      for (int i = 0; i < FAECHER; ++i) kern.StarteParallelAuftrag([&] { fertig.Vermindere(); });
      fertig.Warte();
    }
  });
  // Items are jobs: FAECHER per round.
  state.SetItemsProcessed(state.iterations() * FAECHER);
}

void BM_Faden_LeereAuftraegeAufCountdown(benchmark::State& state) {
  FadenSchlange& schlange = Schlange();
  for (auto _ : state) {
    Countdown fertig(FAECHER);
    for (int i = 0; i < FAECHER; ++i) schlange.Setze([&] { fertig.Zaehle(); });
    fertig.Warte();
  }
  state.SetItemsProcessed(state.iterations() * FAECHER);
}

// --- fan-out / fan-in of small jobs ------------------------------------------------------------

void BM_Kern_Auffaechern(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  std::vector<uint64_t> ergebnis(FAECHER);
  kern.MachSofort([&] {
    for (auto _ : state) {
      Zarvo_Parallel::WarteZaehler fertig;
      fertig.anzahl = FAECHER;
      for (int i = 0; i < FAECHER; ++i)
        kern.StarteParallelAuftrag([&, i] {
          ergebnis[i] = KleineArbeit(uint64_t(i));
          fertig.Vermindere();
        });
      fertig.Warte();
    }
  });
  // Keeps the results observable so KleineArbeit cannot be dropped as dead code.
  benchmark::DoNotOptimize(ergebnis.data());
  state.SetItemsProcessed(state.iterations() * FAECHER);
}

void BM_Faden_Auffaechern(benchmark::State& state) {
  FadenSchlange& schlange = Schlange();
  std::vector<uint64_t> ergebnis(FAECHER);
  for (auto _ : state) {
    Countdown fertig(FAECHER);
    for (int i = 0; i < FAECHER; ++i)
      schlange.Setze([&, i] {
        ergebnis[i] = KleineArbeit(uint64_t(i));
        fertig.Zaehle();
      });
    fertig.Warte();
  }
  benchmark::DoNotOptimize(ergebnis.data());
  state.SetItemsProcessed(state.iterations() * FAECHER);
}

// The same 1024 calls on the calling thread alone: the time a fan-out would have to beat.
void BM_Referenz_KleineArbeitSeriell(benchmark::State& state) {
  std::vector<uint64_t> ergebnis(FAECHER);
  for (auto _ : state)
    for (int i = 0; i < FAECHER; ++i) ergebnis[i] = KleineArbeit(uint64_t(i));
  benchmark::DoNotOptimize(ergebnis.data());
  state.SetItemsProcessed(state.iterations() * FAECHER);
}

// --- switch cost -------------------------------------------------------------------------------

// A job of a one-worker core that yields (reason 1) in a loop: one suspend and resume per round.
void BM_Kern_Nachgeben(benchmark::State& state) {
  // A single worker, so the yielding job is the only one that can be resumed.
  EigenerKern eigener(1);
  Zarvo_Parallel& kern = eigener.kern;
  kern.MachSofort([&] {
    Zarvo_Parallel::Auftrag* selbst = Zarvo_Parallel::AktuellerAuftrag();
    for (auto _ : state) {
      // Re-set before every suspension, then Unterbreche suspends the job and the core resumes it.
      selbst->grund = Zarvo_Parallel::GRUND_NOCHMAL;
      Zarvo_Parallel::Unterbreche(selbst);
    }
  });
  state.SetItemsProcessed(state.iterations());
}

void PingPong(ctx::transfer_t t) {
  // Each jump hands back the context of whoever jumped here; jumping straight back to it makes
  // each round exactly one jump in and one jump out.
  for (;;) t = ctx::jump_fcontext(t.fctx, nullptr);
}

// The floor: two jump_fcontext per round.
void BM_Referenz_FcontextPingPong(benchmark::State& state) {
  // A 64 KiB stack; make_fcontext is given the buffer's high end.
  std::vector<char> stapel(64 * 1024);
  ctx::fcontext_t faser = ctx::make_fcontext(stapel.data() + stapel.size(), stapel.size(), PingPong);
  // The context returned by each jump is the one to resume next round.
  for (auto _ : state) faser = ctx::jump_fcontext(faser, nullptr).fctx;
  state.SetItemsProcessed(state.iterations());
}

// --- idle ------------------------------------------------------------------------------------

double ProzessCpuSekunden() {
  // User plus system time of every thread in the process so far.
  rusage verbrauch{};
  getrusage(RUSAGE_SELF, &verbrauch);
  return double(verbrauch.ru_utime.tv_sec + verbrauch.ru_stime.tv_sec) +
         double(verbrauch.ru_utime.tv_usec + verbrauch.ru_stime.tv_usec) * 1e-6;
}

// After a burst of jobs the core has nothing queued for a second: the processor time all its
// threads use meanwhile, in percent of one core (the benchmark's own thread only sleeps).
void BM_Kern_LeerlaufCpu(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  double anteil = 0;
  for (auto _ : state) {
    // A burst of 1024 empty jobs first, so the workers have just been busy when the idle second
    // starts.
    kern.MachSofort([&] {
      Zarvo_Parallel::WarteZaehler fertig;
      fertig.anzahl = FAECHER;
      for (int i = 0; i < FAECHER; ++i) kern.StarteParallelAuftrag([&] { fertig.Vermindere(); });
      fertig.Warte();
    });
    const double cpuVorher = ProzessCpuSekunden();
    const auto vorher = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - vorher).count();
    // CPU seconds per wall second: for example, 0.02 s of CPU over 1.0 s of sleep gives 2 percent
    // of one core.
    anteil = (ProzessCpuSekunden() - cpuVorher) / wand;
  }
  state.counters["CPU_Prozent_eines_Kerns"] = anteil * 100.0;
}

// --- lock --------------------------------------------------------------------------------------

void BM_Kern_SperreUnbestritten(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  Zarvo_Parallel::LeseSchreibSperre sperre;
  kern.MachSofort([&] {
    for (auto _ : state) {
      // Nobody else holds the lock. One shared and one exclusive pair per round, hence two items
      // per iteration.
      sperre.SperreGemeinsam();
      sperre.GibGemeinsamFrei();
      sperre.SperreExklusiv();
      sperre.GibExklusivFrei();
    }
  });
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_Std_SharedMutexUnbestritten(benchmark::State& state) {
  std::shared_mutex sperre;
  for (auto _ : state) {
    sperre.lock_shared();
    sperre.unlock_shared();
    sperre.lock();
    sperre.unlock();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// Sections per job or thread in each contended round.
constexpr int RUNDEN_JE_FADEN = 20000;

// One section in 16 exclusive, the rest shared; a few instructions inside.
template <class Nehmen>
void Abschnitte(Nehmen&& nehmen, uint64_t& wert) {
  // Rounds 0, 16, 32 and so on are exclusive: 1250 of the 20000.
  for (int i = 0; i < RUNDEN_JE_FADEN; ++i) nehmen(i % 16 == 0, wert);
}

void BM_Kern_SperreBestritten(benchmark::State& state) {
  EigenerKern eigener;
  Zarvo_Parallel& kern = eigener.kern;
  // One job per worker, each running RUNDEN_JE_FADEN sections.
  const uint32_t anzahl = kern.AnzahlParallel();
  Zarvo_Parallel::LeseSchreibSperre sperre;
  uint64_t wert = 0;
  std::atomic<uint64_t> summe{0};
  kern.MachSofort([&] {
    for (auto _ : state) {
      Zarvo_Parallel::WarteZaehler fertig;
      fertig.anzahl = anzahl;
      for (uint32_t f = 0; f < anzahl; ++f)
        kern.StarteParallelAuftrag([&] {
          Abschnitte(
              [&](bool exklusiv, uint64_t& w) {
                if (exklusiv) {
                  // Writers increment the shared value. Readers add it into an atomic sum, since
                  // many readers add at the same time.
                  Zarvo_ExklusivWaechter waechter(&sperre);
                  ++w;
                } else {
                  Zarvo_GemeinsamWaechter waechter(&sperre);
                  summe.fetch_add(w, std::memory_order_relaxed);
                }
              },
              wert);
          fertig.Vermindere();
        });
      fertig.Warte();
    }
  });
  // Items are sections: rounds times jobs times sections per job.
  state.SetItemsProcessed(state.iterations() * anzahl * RUNDEN_JE_FADEN);
}

// The same sections in one std::thread per processor, on a lock with lock/unlock and
// lock_shared/unlock_shared.
template <class Sperre>
void StdFaedenBestritten(benchmark::State& state, Sperre& sperre) {
  // Threads are made and joined inside the timed loop, so their start-up is part of each
  // iteration.
  const unsigned anzahl = Zarvo_Parallel::ProzessorAnzahl();
  uint64_t wert = 0;
  std::atomic<uint64_t> summe{0};
  for (auto _ : state) {
    std::vector<std::thread> faeden;
    for (unsigned f = 0; f < anzahl; ++f)
      faeden.emplace_back([&] {
        Abschnitte(
            [&](bool exklusiv, uint64_t& w) {
              if (exklusiv) {
                std::unique_lock<Sperre> waechter(sperre);
                ++w;
              } else {
                std::shared_lock<Sperre> waechter(sperre);
                summe.fetch_add(w, std::memory_order_relaxed);
              }
            },
            wert);
      });
    for (std::thread& faden : faeden) faden.join();
  }
  state.SetItemsProcessed(state.iterations() * anzahl * RUNDEN_JE_FADEN);
}

void BM_Std_SharedMutexBestritten(benchmark::State& state) {
  std::shared_mutex sperre;  // glibc: readers first
  StdFaedenBestritten(state, sperre);
}

// The C library's reader/writer lock with writers first, the rule the fiber lock follows.
class SchreiberZuerstRwlock {
 public:
  SchreiberZuerstRwlock() {
    pthread_rwlockattr_t art;
    pthread_rwlockattr_init(&art);
    // A glibc extension that makes waiting writers block new readers. The attribute object is not
    // needed after init, so it is destroyed at once.
    pthread_rwlockattr_setkind_np(&art, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&sperre, &art);
    pthread_rwlockattr_destroy(&art);
  }
  ~SchreiberZuerstRwlock() { pthread_rwlock_destroy(&sperre); }
  SchreiberZuerstRwlock(const SchreiberZuerstRwlock&) = delete;
  SchreiberZuerstRwlock& operator=(const SchreiberZuerstRwlock&) = delete;
  void lock() { pthread_rwlock_wrlock(&sperre); }
  void unlock() { pthread_rwlock_unlock(&sperre); }
  void lock_shared() { pthread_rwlock_rdlock(&sperre); }
  void unlock_shared() { pthread_rwlock_unlock(&sperre); }

 private:
  pthread_rwlock_t sperre;
};

void BM_Pthread_SchreiberZuerstBestritten(benchmark::State& state) {
  SchreiberZuerstRwlock sperre;
  StdFaedenBestritten(state, sperre);
}

}  // namespace

// Real time for all benchmarks, since the work runs on threads other than the one being measured.
BENCHMARK(BM_Kern_LeererAuftragHinUndZurueck)->UseRealTime();
BENCHMARK(BM_Faden_LeererAuftragHinUndZurueck)->UseRealTime();
BENCHMARK(BM_Kern_LeereAuftraegeAufZaehler)->UseRealTime();
BENCHMARK(BM_Faden_LeereAuftraegeAufCountdown)->UseRealTime();
BENCHMARK(BM_Kern_Auffaechern)->UseRealTime();
BENCHMARK(BM_Faden_Auffaechern)->UseRealTime();
BENCHMARK(BM_Referenz_KleineArbeitSeriell)->UseRealTime();
BENCHMARK(BM_Kern_Nachgeben)->UseRealTime();
BENCHMARK(BM_Referenz_FcontextPingPong)->UseRealTime();
// One iteration only: each iteration sleeps a full second.
BENCHMARK(BM_Kern_LeerlaufCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kern_SperreUnbestritten)->UseRealTime();
BENCHMARK(BM_Std_SharedMutexUnbestritten)->UseRealTime();
BENCHMARK(BM_Kern_SperreBestritten)->UseRealTime();
BENCHMARK(BM_Std_SharedMutexBestritten)->UseRealTime();
BENCHMARK(BM_Pthread_SchreiberZuerstBestritten)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The largest block count any benchmark's core reached.
  printf("Bloecke nach dem Lauf (groesster Kern): %llu\n", (unsigned long long)g_bloecke.load());
  return 0;
}
