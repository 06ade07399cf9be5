/*
 * Checks, on a single job thread, the order in which a reader-writer lock and a wait counter let
 * type-1 jobs go on, and how a wait list hands out its entries. Each table case builds an Ablauf,
 * queues holders, askers and a gate opener, waits for every handle and compares the recorded
 * events with its expected list. The wait-list test fills 40 entries so that both the first slot
 * and the overflow are used. The last test checks that a woken writer keeps its turn.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Plattform/system/Faden.h"
#include "Zarvo_Parallel.h"
#include "Zarvo_ParallelSperre.h"

// Order of the lock and the counter. Only type-1 jobs, created in one MachSofort body: they all
// run on the MachSofort thread in queue order, so each case has exactly one event list. Every
// case's last job ("auf") opens the gate the holders wait on.
namespace {

using Sperre = Zarvo_Parallel::LeseSchreibSperre;

// Shared state of one case: every job captures this Ablauf by pointer or reference, so it must
// outlive the MachSofort call that runs them.
struct Ablauf {
  Zarvo_Parallel& kern;
  std::vector<std::string> ereignisse;
  std::vector<Zarvo_Parallel::AuftragsHandle> auftraege;
  Sperre sperre;
  // tor starts at 1 in the constructor, so the single Oeffner call releases every holder parked on
  // it.
  Zarvo_Parallel::WarteZaehler tor;
  Zarvo_Parallel::WarteZaehler zaehler;
  // Taken when the Ablauf is built; Notiere expects every event to be recorded on that same
  // thread.
  uint32_t faden = win32::GetCurrentThreadId();

  explicit Ablauf(Zarvo_Parallel& kern) : kern(kern) { tor.anzahl = 1; }

  void Notiere(const std::string& ereignis) {
    EXPECT_EQ(win32::GetCurrentThreadId(), faden);
    ereignisse.push_back(ereignis);
  }
  // Keeps each handle so the case can wait for it; a running job may call this too, appending
  // while the body already waits.
  void Auftrag(std::function<void()> funktion) { auftraege.push_back(kern.StarteHauptAuftrag(std::move(funktion))); }

  // Holds the lock until the gate opens.
  void Halter(const std::string& name, bool exklusiv) {
    Auftrag([this, name, exklusiv] {
      exklusiv ? sperre.SperreExklusiv() : sperre.SperreGemeinsam();
      Notiere(name + " hat");
      tor.Warte();
      Notiere(name + " gibt");
      exklusiv ? sperre.GibExklusivFrei() : sperre.GibGemeinsamFrei();
    });
  }
  // Asks for the lock and gives it back at once.
  void Frager(const std::string& name, bool exklusiv) {
    Auftrag([this, name, exklusiv] {
      Notiere(name + " will");
      exklusiv ? sperre.SperreExklusiv() : sperre.SperreGemeinsam();
      Notiere(name + " hat");
      exklusiv ? sperre.GibExklusivFrei() : sperre.GibGemeinsamFrei();
    });
  }
  // Must be queued last: until it runs, every Halter stays parked on tor with its side of the lock
  // held.
  void Oeffner() {
    Auftrag([this] {
      Notiere("auf");
      tor.Vermindere();
    });
  }
};

struct Fall {
  const char* name;
  std::function<void(Ablauf&)> aufbau;
  std::vector<std::string> erwartet;
};

// Builds numbered event names, e.g. VieleLeser(" will", 2) gives "R1 will", "R2 will".
std::vector<std::string> VieleLeser(const char* was, int anzahl) {
  std::vector<std::string> liste;
  for (int i = 1; i <= anzahl; ++i) liste.push_back("R" + std::to_string(i) + was);
  return liste;
}

// Concatenates the parts, in their given order, into one expected list.
std::vector<std::string> Verbinde(std::vector<std::vector<std::string>> teile) {
  std::vector<std::string> ganz;
  for (auto& teil : teile) ganz.insert(ganz.end(), teil.begin(), teil.end());
  return ganz;
}

}  // namespace

TEST(ParallelSperre, ReihenfolgeTabelle) {
  const Fall faelle[] = {
      {"Leser, Schreiber, Leser",
       [](Ablauf& a) {
         a.Halter("R1", false);
         a.Halter("R2", false);
         // W asks while R1 and R2 hold the shared side; R3, asking after W, must not get in before
         // W even though the lock is only shared.
         a.Frager("W", true);
         a.Frager("R3", false);
         a.Oeffner();
       },
       {"R1 hat", "R2 hat", "W will", "R3 will", "auf", "R1 gibt", "R2 gibt", "W hat", "R3 hat"}},
      {"Schreiber gibt frei: nur der Schreiber wacht",
       [](Ablauf& a) {
         a.Halter("W1", true);
         a.Frager("W2", true);
         a.Frager("R1", false);
         a.Frager("R2", false);
         a.Oeffner();
       },
       {"W1 hat", "W2 will", "R1 will", "R2 will", "auf", "W1 gibt", "W2 hat", "R1 hat", "R2 hat"}},
      {"Schreiber: erster Platz, der letzte rueckt nach",
       [](Ablauf& a) {
         a.Halter("W1", true);
         a.Frager("W2", true);
         // With W2, W3 and W4 waiting, the expected order W2, W4, W3 follows the wait list's rule
         // that the last entry moves into the served first slot.
         a.Frager("W3", true);
         a.Frager("W4", true);
         a.Oeffner();
       },
       {"W1 hat", "W2 will", "W3 will", "W4 will", "auf", "W1 gibt", "W2 hat", "W4 hat", "W3 hat"}},
      {"40 Leser hinter einem Schreiber",
       [](Ablauf& a) {
         a.Halter("W", true);
         for (int i = 1; i <= 40; ++i) a.Frager("R" + std::to_string(i), false);
         a.Oeffner();
       },
       Verbinde({{"W hat"}, VieleLeser(" will", 40), {"auf", "W gibt"}, VieleLeser(" hat", 40)})},
      {"Zaehler: drei Wartende, drei Verminderungen",
       [](Ablauf& a) {
         // The expected "gab" lines fix what each of the three Vermindere calls returns, and A, B
         // and C go on only after the third.
         a.zaehler.anzahl = 3;
         for (const char* name : {"A", "B", "C"})
           a.Auftrag([&a, name] {
             a.Notiere(std::string(name) + " wartet");
             a.zaehler.Warte();
             a.Notiere(std::string(name) + " weiter");
           });
         for (int i = 0; i < 3; ++i) a.Auftrag([&a] { a.Notiere("gab " + std::to_string(a.zaehler.Vermindere())); });
       },
       {"A wartet", "B wartet", "C wartet", "gab 3", "gab 2", "gab 0", "A weiter", "B weiter", "C weiter"}},
      {"Zaehler auf 0: Warte haelt nicht an",
       [](Ablauf& a) {
         // The counter is never raised here, so Warte returns without giving way to the job queued
         // just before it.
         a.Auftrag([&a] {
           a.Auftrag([&a] { a.Notiere("anderer"); });
           a.zaehler.Warte();
           a.Notiere("nach Warte");
         });
       },
       {"nach Warte", "anderer"}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // A fresh kern and Ablauf per case keep the lock, the counters and the events from carrying
    // over between cases.
    Zarvo_Parallel kern(1);
    Ablauf ablauf(kern);
    kern.MachSofort([&] {
      fall.aufbau(ablauf);
      // size() is read on each round, so handles appended by running jobs are waited for as well.
      for (size_t i = 0; i < ablauf.auftraege.size(); ++i) Zarvo_Parallel::WarteAuf(ablauf.auftraege[i]);
    });
    EXPECT_EQ(ablauf.ereignisse, fall.erwartet);
  }
}

TEST(ParallelSperre, WarteListeDienterstenPlatzUeberBeideTeile) {
  Zarvo_Parallel::WarteListe liste;
  std::vector<Zarvo_Parallel::Auftrag> auftraege(40);
  for (auto& auftrag : auftraege) liste.Fuege(&auftrag);
  EXPECT_EQ(liste.Anzahl(), 40u);
  // The first slot is served; the last listed (in the overflow) moves into it.
  EXPECT_EQ(liste.NimmErsten(), &auftraege[0]);
  EXPECT_EQ(liste.NimmErsten(), &auftraege[39]);
  EXPECT_EQ(liste.NimmErsten(), &auftraege[38]);
  Zarvo_Parallel::WarteListe rest;
  // Moves the 37 entries left (40 minus the three taken) into rest and empties liste.
  liste.NimmAlleNach(rest);
  EXPECT_TRUE(liste.Leer());
  std::vector<Zarvo_Parallel::Auftrag*> gesehen;
  rest.FuerAlle([&](Zarvo_Parallel::Auftrag* auftrag) { gesehen.push_back(auftrag); });
  ASSERT_EQ(gesehen.size(), 37u);
  // Order in rest: entry 37, which had moved into the first slot, then 1 through 36 in insertion
  // order.
  EXPECT_EQ(gesehen[0], &auftraege[37]);
  for (size_t i = 1; i < 37; ++i) EXPECT_EQ(gesehen[i], &auftraege[i]);
}

// A writer woken by a release still waits until it runs: a reader arriving in between, whose job
// is queued before the woken writer's, must not take the lock first. The holder creates that
// reader and then releases.
TEST(ParallelSperre, GeweckterSchreiberWirdNichtUeberholt) {
  // Runs once with a shared holder and once with an exclusive one; the expected order is the same
  // for both.
  for (const bool halterExklusiv : {false, true}) {
    SCOPED_TRACE(halterExklusiv ? "Halter exklusiv" : "Halter gemeinsam");
    Zarvo_Parallel kern(1);
    Ablauf a(kern);
    kern.MachSofort([&] {
      a.Auftrag([&] {
        halterExklusiv ? a.sperre.SperreExklusiv() : a.sperre.SperreGemeinsam();
        a.Notiere("H hat");
        a.tor.Warte();
        // R is queued here but runs only after this job ends; by then the release below has woken
        // W, and R must still come second.
        a.Frager("R", false);
        a.Notiere("H gibt");
        halterExklusiv ? a.sperre.GibExklusivFrei() : a.sperre.GibGemeinsamFrei();
      });
      a.Frager("W", true);
      a.Oeffner();
      for (size_t i = 0; i < a.auftraege.size(); ++i) Zarvo_Parallel::WarteAuf(a.auftraege[i]);
    });
    const std::vector<std::string> erwartet = {"H hat", "W will", "auf", "H gibt", "R will", "W hat", "R hat"};
    EXPECT_EQ(a.ereignisse, erwartet);
  }
}
