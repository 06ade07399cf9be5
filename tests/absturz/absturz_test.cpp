// The crash handler, in forked children that really crash: the report in the log, the death by
// the right signal, the minidump's content, and what a debugger reads from it.
#include "absturz/gabel.h"
#include "absturz/minidump_leser.h"
#include "absturz/ziele.h"

#include "Einstieg.h"
#include "StackWalker.h"
#include "Zarvo_AbsturzFilter.h"
#include "Zarvo_Parallel.h"
#include "Zarvo_Start.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <ucontext.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Gabel::Ergebnis;

// The report starts at the first log line whose text, after the prefix, is exactly this row of 84
// asterisks; Bericht searches for it and the tests check the positions of lines relative to it.
const std::string REGEL(84, '*');
// The thread tag sits inside the prefix: "0000:000000 " takes 12 characters, "(" is at index 12,
// the tag "t1234" fills indices 13 to 17, and "): " ends at index 20. Zeilen therefore takes
// substr(13, 5) for the tag and substr(21) for the text.
constexpr size_t PRAEFIX = 21;  // "0000:000000 (t1234): "

// One parsed log line. Lines from different threads are told apart by `faden`, which PruefeBericht
// and PruefeDump compare with the main thread's tag and the dumped thread's id.
struct Zeile {
  std::string faden;  // the thread tag
  std::string text;   // after the prefix
};

// Splits a log, or a stderr capture that uses the same prefix, into tag and text. Any line shorter
// than the 21-character prefix, such as an empty one, is dropped, so it never moves the indices
// the tests use.
std::vector<Zeile> Zeilen(const std::string& log) {
  std::vector<Zeile> zeilen;
  std::istringstream strom(log);
  std::string zeile;
  while (std::getline(strom, zeile))
    if (zeile.size() >= PRAEFIX) zeilen.push_back({zeile.substr(13, 5), zeile.substr(PRAEFIX)});
  return zeilen;
}

// The report: from the rule to the end of the log.
std::vector<Zeile> Bericht(const std::string& log) {
  // Every line is parsed first, so the indices into the result count only lines that carry a
  // prefix.
  std::vector<Zeile> zeilen = Zeilen(log);
  // When no rule line exists, find_if yields end() and the result is empty; the callers' size
  // assertions then fail and print the log.
  auto regel = std::find_if(zeilen.begin(), zeilen.end(), [](const Zeile& z) { return z.text == REGEL; });
  return std::vector<Zeile>(regel, zeilen.end());
}

// This is the running test binary's own path. dl_iterate_phdr reports the main program with an
// empty name, so PruefeSegment substitutes this path, and the dump's module list is searched for
// it.
std::string ProgrammPfad() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// True when `anfang` is a prefix of `text`: rfind with position 0 can only match at the start.
bool BeginntMit(const std::string& text, const std::string& anfang) { return text.rfind(anfang, 0) == 0; }
// The size check keeps compare from reading before the start when `ende` is longer than `text`.
bool EndetMit(const std::string& text, const std::string& ende) {
  return text.size() >= ende.size() && text.compare(text.size() - ende.size(), ende.size(), ende) == 0;
}

// --- the module segments of the own process, for the fault-address line ---

struct SegmentSuche {
  // `pfad` and `segment` are inputs taken from the fault-address line. `segment` counts PT_LOAD
  // headers from 1. `ausfuehrbar`, `segmentAnfang` and `gefunden` are filled in by PruefeSegment.
  std::string pfad;
  uint32_t segment;
  uint64_t adresse;
  bool ausfuehrbar = false;
  uint64_t segmentAnfang = 0;
  bool gefunden = false;
};

// Callback for dl_iterate_phdr. A nonzero return stops the walk once the segment is found; 0 moves
// on to the next module.
int PruefeSegment(dl_phdr_info* info, size_t, void* roh) {
  SegmentSuche& suche = *static_cast<SegmentSuche*>(roh);
  // The main program appears with an empty or null dlpi_name, so its path is taken from
  // /proc/self/exe instead. Only then can it match the path printed in the report.
  std::string pfad = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : ProgrammPfad();
  if (pfad != suche.pfad) return 0;
  uint32_t nummer = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    // Because of the short-circuit, `nummer` goes up only for PT_LOAD headers. With headers PHDR,
    // LOAD, LOAD and segment 2, the loop skips PHDR and the first LOAD and stops at the second
    // LOAD, index 2.
    if (info->dlpi_phdr[i].p_type != PT_LOAD || ++nummer != suche.segment) continue;
    // The absolute start of the segment is the module's load bias plus the segment's p_vaddr.
    suche.segmentAnfang = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
    suche.ausfuehrbar = info->dlpi_phdr[i].p_flags & PF_X;
    suche.gefunden = true;
    return 1;
  }
  // The module was found but has fewer loadable segments than asked for. `gefunden` stays false
  // and the walk goes on.
  return 0;
}

// The fields parsed from a report's "Fault address:" line. They are all zero or empty when that
// line does not match the format.
struct FehlerAdresse {
  uint64_t adresse = 0;
  uint32_t segment = 0, versatz = 0;
  std::string pfad;
};

FehlerAdresse LiesFehlerAdresse(const std::string& text) {
  FehlerAdresse ort;
  // The %4095 width leaves room for the terminator in this 4096-byte buffer. The path runs to the
  // end of the line, so it may contain spaces.
  char pfad[4096] = "";
  unsigned long long adresse = 0;
  unsigned segment = 0, versatz = 0;
  // Parses numbers in hex. "Fault address:  7F0010AB 02:000000AB /p/x" gives adresse 0x7F0010AB,
  // segment 2, versatz 0xAB and pfad "/p/x". Fields after the first mismatch keep their zero
  // defaults.
  sscanf(text.c_str(), "Fault address:  %llX %X:%X %4095[^\n]", &adresse, &segment, &versatz, pfad);
  ort.adresse = adresse;
  ort.segment = segment;
  ort.versatz = versatz;
  ort.pfad = pfad;
  return ort;
}

// Base + segment address + offset = address, in an executable segment of that module.
void PruefeFehlerAdresse(const std::string& text) {
  // ASSERT returns from this void helper, so a wrong line is never parsed.
  ASSERT_TRUE(BeginntMit(text, "Fault address:  ")) << text;
  FehlerAdresse ort = LiesFehlerAdresse(text);
  // Aggregate initialisation fills the first three fields in declaration order. The outputs start
  // out false or zero.
  SegmentSuche suche{ort.pfad, ort.segment, ort.adresse};
  dl_iterate_phdr(PruefeSegment, &suche);
  ASSERT_TRUE(suche.gefunden) << text;
  EXPECT_TRUE(suche.ausfuehrbar) << text;
  // With segment start 0x7F001000 and versatz 0xAB, the reported address must be 0x7F0010AB.
  EXPECT_EQ(suche.segmentAnfang + ort.versatz, ort.adresse) << text;
}

// Keeps only the last path component, so a frame line can be compared with the program's file name
// without its folder.
std::string Dateiname(const std::string& pfad) { return std::filesystem::path(pfad).filename().string(); }

// --- the cases ---

enum class Rahmen {
  MitZeile,    // frame 0: ziele.cpp at the faulting line; frame 1: the call in RufeZiel
  Irgendwo,    // the faulting line is among the frames (callers of abort, throwers)
  Ueberlauf,   // frame 0: the recursion with file and line; more frames counted
  OhneZeilen,  // frame 0 without file: address, the program's file name, the function
  Anonym,      // frame 0 in no module; frame 1 the call into it
  NachFalle,   // frame 0 the function (a trap reports the instruction after it); frame 1 the call
};

// A test case. `aufFaden` picks the thread it crashes on and sets what the thread tags must show.
// `ausnahme` is compared with the report's second line. `signal` is both the expected cause of
// death and the exception code in the dump. `dumpPruefen` turns the dump checks on.
struct Fall {
  const char* name;
  void (*ziel)();
  bool aufFaden;
  bool ueberEinstieg;  // run inside Spiel::Einstieg
  const char* ausnahme;
  int signal;
  Rahmen rahmen;
  bool dumpPruefen;
};

// Runs `lauf` on a stack of its own without callers: an exception leaving it finds no handler
// (GoogleTest's would catch it) and reaches the terminate hook with the thrower's frames intact.
void OhneAufrufer(void (*lauf)()) {
  // The 1 MiB stack (1 << 20 bytes) is allocated once and reused. uc_link makes a return from
  // `lauf` resume right after the swapcontext call.
  static ucontext_t zurueck, neu;
  static std::vector<char> stapel(1 << 20);
  // getcontext must fill `neu` before makecontext may change it.
  getcontext(&neu);
  neu.uc_stack.ss_sp = stapel.data();
  neu.uc_stack.ss_size = stapel.size();
  neu.uc_link = &zurueck;
  // `lauf` takes no arguments, so the argument count is 0.
  makecontext(&neu, lauf, 0);
  swapcontext(&zurueck, &neu);
}

// The lambdas passed to OhneAufrufer and Spiel::Einstieg capture nothing, so they can convert to
// function pointers. The target therefore has to reach them through this global.
void (*einstiegsZiel)() = nullptr;

void Starte(const Fall& fall) {
  if (fall.ueberEinstieg) {
    einstiegsZiel = fall.ziel;
    // The order of calls is: own stack, then Spiel::Einstieg, then RufeZiel, then the target. An
    // exception thrown by the target unwinds only through these frames.
    OhneAufrufer([] { Spiel::Einstieg([] { Ziele::RufeZiel(einstiegsZiel); }); });
  } else if (fall.aufFaden) {
    Ziele::AufFaden(fall.ziel);
  } else {
    Ziele::RufeZiel(fall.ziel);
  }
}

// The fields are, in order: name, target, aufFaden, ueberEinstieg, ausnahme, signal, rahmen,
// dumpPruefen. For example, "GanzzahlDurchNull" expects death by SIGFPE, the INT_DIVIDE_BY_ZERO
// line and the faulting line as frame 0, and it skips the dump checks.
const Fall FAELLE[] = {
    {"NullzeigerAufHauptfaden", Ziele::SchreibeNullzeiger, false, false, "C0000005 ACCESS_VIOLATION", SIGSEGV, Rahmen::MitZeile, true},
    {"NullzeigerAufFaden", Ziele::SchreibeNullzeiger, true, false, "C0000005 ACCESS_VIOLATION", SIGSEGV, Rahmen::MitZeile, true},
    {"UeberlaufAufHauptfaden", Ziele::RekursiereEndlos, false, false, "C00000FD STACK_OVERFLOW", SIGSEGV, Rahmen::Ueberlauf, true},
    {"UeberlaufAufFaden", Ziele::RekursiereEndlos, true, false, "C00000FD STACK_OVERFLOW", SIGSEGV, Rahmen::Ueberlauf, true},
    {"GanzzahlDurchNull", Ziele::TeileGanzzahlDurchNull, false, false, "C0000094 INT_DIVIDE_BY_ZERO", SIGFPE, Rahmen::MitZeile, false},
    {"Falle", Ziele::FuehreFalleAus, false, false, "C000001D ILLEGAL_INSTRUCTION", SIGILL, Rahmen::MitZeile, false},
    {"Bruchpunkt", Ziele::HalteAnBruchpunkt, false, false, "80000003 BREAKPOINT", SIGTRAP, Rahmen::NachFalle, false},
    {"HinterDateiende", Ziele::LiesHinterDateiende, false, false, "C0000006 IN_PAGE_ERROR", SIGBUS, Rahmen::MitZeile, false},
    {"GleitkommaDurchNull", Ziele::TeileGleitkommaDurchNull, false, false, "C000008E FLT_DIVIDE_BY_ZERO", SIGFPE, Rahmen::MitZeile, false},
    {"Abort", Ziele::RufeAbort, false, false, "E0000006 Aborted", SIGABRT, Rahmen::Irgendwo, true},
    {"RaiseSigsegv", Ziele::SendeSigsegv, false, false, "C0000005 ACCESS_VIOLATION", SIGSEGV, Rahmen::Irgendwo, false},
    {"AusnahmeAusEinstieg", Ziele::WirfLaufzeitFehler, false, true, "E06D7363 C++ exception std::runtime_error: kaputt", SIGABRT, Rahmen::Irgendwo, true},
    {"GanzzahlGeworfenAufFaden", Ziele::WirfGanzzahl, true, false, "E06D7363 C++ exception int", SIGABRT, Rahmen::Irgendwo, false},
    {"AnonymerCode", Ziele::SpringeInAnonymenCode, false, false, "C000001D ILLEGAL_INSTRUCTION", SIGILL, Rahmen::Anonym, false},
    {"OhneZeilen", Ziele::SchreibeNullzeigerOhneZeilen, false, false, "C0000005 ACCESS_VIOLATION", SIGSEGV, Rahmen::OhneZeilen, false},
};

// MitZeile(42, "f()") gives "ziele.cpp (42): f()", which is the tail of a frame line that has file
// and line.
std::string MitZeile(int zeile, const char* funktion) {
  return "ziele.cpp (" + std::to_string(zeile) + "): " + funktion;
}

// `rahmen` holds only the frame lines, without the rule, the code line, the fault-address line and
// the final dump line. The expected lines and the function name come from Ziele::g_Orte.
void PruefeRahmen(const Fall& fall, const std::vector<Zeile>& rahmen) {
  ASSERT_GE(rahmen.size(), 2u);
  const std::string& erster = rahmen[0].text;
  const std::string& zweiter = rahmen[1].text;
  const char* funktion = const_cast<const char*>(Ziele::g_Orte.funktion);
  // The caller's frame: the line in RufeZiel where the target is called, with the demangled
  // signature.
  std::string aufruf = MitZeile(Ziele::g_Orte.aufrufZeile, "Ziele::RufeZiel(void (*)())");
  switch (fall.rahmen) {
    case Rahmen::MitZeile:
      EXPECT_TRUE(EndetMit(erster, MitZeile(Ziele::g_Orte.fehlerZeile, funktion))) << erster;
      EXPECT_TRUE(EndetMit(zweiter, aufruf)) << zweiter;
      break;
    case Rahmen::Irgendwo: {
      std::string gesucht = MitZeile(Ziele::g_Orte.fehlerZeile, funktion);
      bool gefunden = std::any_of(rahmen.begin(), rahmen.end(), [&](const Zeile& z) { return EndetMit(z.text, gesucht); });
      EXPECT_TRUE(gefunden) << "no frame ends in " << gesucht;
      break;
    }
    case Rahmen::Ueberlauf:
      EXPECT_TRUE(erster.find("ziele.cpp (") != std::string::npos && EndetMit(erster, funktion)) << erster;
      EXPECT_TRUE(EndetMit(zweiter, funktion)) << zweiter;
      // The walk is cut off at StackWalker::MAX_RAHMEN frames, and one summary line "(N more
      // frames)" follows. So exactly one more line than the limit is expected.
      EXPECT_EQ(rahmen.size(), size_t(StackWalker::MAX_RAHMEN) + 1);
      EXPECT_TRUE(BeginntMit(rahmen.back().text, "(") && EndetMit(rahmen.back().text, " more frames)")) << rahmen.back().text;
      break;
    case Rahmen::OhneZeilen:
      EXPECT_TRUE(BeginntMit(erster, "0x")) << erster;
      // Without debug lines, frame 0 reads "0x… (<program file name>): (filename not available):
      // <function>".
      EXPECT_TRUE(EndetMit(erster, " (" + Dateiname(ProgrammPfad()) + "): (filename not available): " + funktion)) << erster;
      EXPECT_TRUE(EndetMit(zweiter, aufruf)) << zweiter;
      break;
    case Rahmen::NachFalle:
      EXPECT_TRUE(erster.find("ziele.cpp (") != std::string::npos && EndetMit(erster, funktion)) << erster;
      EXPECT_TRUE(EndetMit(zweiter, aufruf)) << zweiter;
      break;
    case Rahmen::Anonym:
      EXPECT_TRUE(BeginntMit(erster, "0x")) << erster;
      // Code in no module has no name at all; only the caller one frame up still resolves to
      // ziele.cpp.
      EXPECT_TRUE(EndetMit(erster, " ((module-name not available)): (filename not available): (function-name not available)")) << erster;
      EXPECT_TRUE(EndetMit(zweiter, MitZeile(Ziele::g_Orte.fehlerZeile, "Ziele::SpringeInAnonymenCode()"))) << zweiter;
      break;
  }
}

// The report's layout is: [0] the rule, [1] the exception code, [2] the fault address, then the
// frames, and last "Minidump created.". At least 5 lines means at least one frame, and
// PruefeRahmen asserts a second.
void PruefeBericht(const Fall& fall, const Ergebnis& ergebnis) {
  // A hung child has no exit status or complete log worth checking, so the test stops here.
  ASSERT_FALSE(ergebnis.haengt) << "hangs";
  EXPECT_TRUE(WIFSIGNALED(ergebnis.status) && WTERMSIG(ergebnis.status) == fall.signal)
      << "status " << ergebnis.status << "\n" << ergebnis.fehlerStrom;
  std::vector<Zeile> bericht = Bericht(ergebnis.log);
  ASSERT_GE(bericht.size(), 5u) << ergebnis.log;
  EXPECT_EQ(bericht[1].text, std::string("!Exception code: ") + fall.ausnahme);
  // The anonymous code lies in no module, so the address line ends with segment and offset zero
  // and an empty path instead of a resolvable location.
  if (fall.rahmen == Rahmen::Anonym)
    EXPECT_TRUE(EndetMit(bericht[2].text, " 00:00000000 ")) << bericht[2].text;
  else
    PruefeFehlerAdresse(bericht[2].text);
  EXPECT_EQ(bericht.back().text, "Minidump created.");
  PruefeRahmen(fall, std::vector<Zeile>(bericht.begin() + 3, bericht.end() - 1));
  // The log's first line, "Log-Start", is written by the main thread, so its tag identifies that
  // thread. Every report line must carry another tag exactly when the crash happened on a thread.
  std::string hauptFaden = Zeilen(ergebnis.log).front().faden;  // "Log-Start"
  for (const Zeile& zeile : bericht)
    EXPECT_EQ(zeile.faden != hauptFaden, fall.aufFaden) << "thread tag of: " << zeile.text;
}

// --- the dump ---

std::vector<unsigned char> EigeneBuildId() {
  // Collects the bytes of the NT_GNU_BUILD_ID note of the first module the walk reports. The
  // vector stays empty if that module has no such note.
  std::vector<unsigned char> id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* roh) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_NOTE) continue;
          auto* zeiger = reinterpret_cast<const unsigned char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          auto* ende = zeiger + info->dlpi_phdr[i].p_memsz;
          while (zeiger + sizeof(ElfW(Nhdr)) <= ende) {
            auto* notiz = reinterpret_cast<const ElfW(Nhdr)*>(zeiger);
            // The name and the description are each padded to a multiple of 4. For n_namesz 4, the
            // description starts 4 bytes after the header; for n_descsz 20, the next note starts
            // 20 bytes after that.
            auto* inhalt = zeiger + sizeof(ElfW(Nhdr)) + ((notiz->n_namesz + 3) & ~3u);
            if (notiz->n_type == NT_GNU_BUILD_ID)
              static_cast<std::vector<unsigned char>*>(roh)->assign(inhalt, inhalt + notiz->n_descsz);
            zeiger = inhalt + ((notiz->n_descsz + 3) & ~3u);
          }
        }
        // Returning 1 after the first module stops dl_iterate_phdr, so notes of libraries are
        // never read.
        return 1;  // the program is the first module
      },
      &id);
  return id;
}

struct Abbildung {
  uint64_t anfang, ende;
  bool lesbar;
};

// Parses lines in the /proc maps format "start-end perms …". Lines that do not yield all three
// fields are skipped. `rechte` holds 4 permission characters plus the terminator, and the 'r' in
// the first position marks the mapping readable.
std::vector<Abbildung> LiesMaps(const std::string& maps) {
  std::vector<Abbildung> abbildungen;
  std::istringstream strom(maps);
  std::string zeile;
  while (std::getline(strom, zeile)) {
    unsigned long long anfang = 0, ende = 0;
    char rechte[5] = "";
    if (sscanf(zeile.c_str(), "%llx-%llx %4s", &anfang, &ende, rechte) == 3) abbildungen.push_back({anfang, ende, rechte[0] == 'r'});
  }
  return abbildungen;
}

void PruefeDump(const Fall& fall, const Ergebnis& ergebnis) {
  GelesenerDump dump = LiesMinidump(ergebnis.dump());
  ASSERT_EQ(dump.fehler, "");
  EXPECT_EQ(dump.kopf.Signature, win32::MINIDUMP_SIGNATURE);
  EXPECT_EQ(dump.kopf.Version & 0xFFFF, win32::MINIDUMP_VERSION);
  // Each of these stream types must appear exactly once in the stream directory.
  for (uint32_t strom : {3u, 4u, 5u, 6u, 7u, 0x47670009u}) EXPECT_EQ(dump.stroeme.count(strom), 1u) << "stream " << strom;
  // The dump's last byte must be the end of its furthest stream, so nothing is left behind it.
  EXPECT_EQ(dump.hoechstesEnde, dump.dateiGroesse) << "bytes behind the last stream";

  // Only the crashing thread is dumped.
  ASSERT_EQ(dump.faeden.size(), 1u);
  const win32::MINIDUMP_THREAD& faden = dump.faeden[0];
  std::vector<Zeile> bericht = Bericht(ergebnis.log);
  ASSERT_GE(bericht.size(), 3u);
  char kennung[8];
  // The dumped thread id is formatted like the log's prefix tag, so an identifier of 0x1a becomes
  // "t001a". It must match the tag of the report's rule line.
  snprintf(kennung, sizeof(kennung), "t%04x", unsigned(Zarvo_Log::FadenKennung(faden.ThreadId)));
  EXPECT_EQ(bericht[0].faden, kennung) << "the dumped thread is not the reporting one";
  if (!fall.aufFaden) {
    // On Linux the main thread's id equals the process id, so the dumped thread must be the child
    // itself.
    EXPECT_EQ(faden.ThreadId, uint32_t(ergebnis.kind));
  }
  // The saved instruction pointer must be the address the report printed on its fault-address
  // line.
  EXPECT_EQ(dump.fadenKontext.Rip, LiesFehlerAdresse(bericht[2].text).adresse);

  uint64_t rsp = dump.fadenKontext.Rsp, stapel = faden.Stack.StartOfMemoryRange;
  std::vector<Abbildung> maps = LiesMaps(dump.maps);
  // Maps are listed in ascending address order, so this is the first readable mapping ending above
  // RSP. That is the mapping holding RSP, or, when RSP already sits below the stack, the stack
  // mapping above it.
  auto abbildung = std::find_if(maps.begin(), maps.end(), [&](const Abbildung& a) { return a.lesbar && a.ende > rsp; });
  ASSERT_NE(abbildung, maps.end());
  EXPECT_GE(stapel, abbildung->anfang);
  EXPECT_LE(stapel + faden.Stack.Memory.DataSize, abbildung->ende);
  // An overflow usually faults with RSP already below the stack mapping; the copy then starts at
  // the mapping. A frame probed below RSP can also fault while RSP is still inside it (seen under
  // ASan's larger frames); then the copy holds RSP as for any other crash.
  if (fall.rahmen == Rahmen::Ueberlauf && stapel > rsp) {
    EXPECT_EQ(abbildung->anfang, stapel) << "overflow: the stack copy starts at the mapping above RSP "
                                         << std::hex << rsp;
  } else {
    EXPECT_TRUE(stapel <= rsp && rsp < stapel + faden.Stack.Memory.DataSize)
        << "RSP " << std::hex << rsp << " not in the stack copy at " << stapel << " of "
        << faden.Stack.Memory.DataSize << " bytes";
  }
  // The memory list holds one range, the stack copy of the thread entry.
  ASSERT_EQ(dump.speicher.size(), 1u);
  EXPECT_EQ(dump.speicher[0].StartOfMemoryRange, stapel);

  // The dump's exception code is the raw signal number, not the Windows-style code printed in the
  // log.
  EXPECT_EQ(dump.ausnahme.ExceptionRecord.ExceptionCode, uint32_t(fall.signal));
  EXPECT_EQ(dump.ausnahme.ThreadId, faden.ThreadId);
  // The exception stream and the thread entry must point at the same saved context.
  EXPECT_EQ(dump.ausnahme.ThreadContext.Rva, faden.ThreadContext.Rva);

  // The program is found by its full path, as ProgrammPfad returns it.
  auto programm = std::find_if(dump.module.begin(), dump.module.end(), [](const GelesenesModul& m) { return m.name == ProgrammPfad(); });
  ASSERT_NE(programm, dump.module.end());
  EXPECT_EQ(programm->buildId, EigeneBuildId());
  EXPECT_FALSE(programm->buildId.empty());
  EXPECT_TRUE(std::any_of(dump.module.begin(), dump.module.end(), [](const GelesenesModul& m) { return m.name.find("/libc.so") != std::string::npos; }));
  std::vector<GelesenesModul> sortiert = dump.module;
  // After sorting by base address, each module's base plus size must not pass the next module's
  // base, so no two ranges overlap.
  std::sort(sortiert.begin(), sortiert.end(), [](const auto& a, const auto& b) { return a.basis < b.basis; });
  for (size_t i = 1; i < sortiert.size(); ++i)
    EXPECT_LE(sortiert[i - 1].basis + sortiert[i - 1].groesse, sortiert[i].basis) << sortiert[i - 1].name << " overlaps " << sortiert[i].name;
}

// GoogleTest prints a parameter through this overload, so failure messages name the case instead
// of dumping its bytes.
void PrintTo(const Fall& fall, std::ostream* aus) { *aus << fall.name; }

class AbsturzBericht : public testing::TestWithParam<Fall> {};

TEST_P(AbsturzBericht, LogtBerichtUndStirbtAmSignal) {
  const Fall& fall = GetParam();
  // The case runs in a forked child. `ergebnis` holds its status, log, stderr, folder and dump
  // path.
  Ergebnis ergebnis = Gabel::FuehreAus([&] { Starte(fall); });
  PruefeBericht(fall, ergebnis);
  if (fall.dumpPruefen) PruefeDump(fall, ergebnis);
  if (fall.ueberEinstieg) {
    // A crash inside Spiel::Einstieg must leave no spiel.cfg in the run's folder.
    EXPECT_FALSE(std::filesystem::exists(ergebnis.ordner / "spiel.cfg"));
  }
}

// The case's name becomes the test name, as in
// Faelle/AbsturzBericht.LogtBerichtUndStirbtAmSignal/Abort.
INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzBericht, testing::ValuesIn(FAELLE),
                         [](const testing::TestParamInfo<Fall>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" occurs 3
// times in "aaaa".
size_t Anzahl(const std::string& text, const std::string& teil) {
  size_t anzahl = 0;
  for (size_t stelle = text.find(teil); stelle != std::string::npos; stelle = text.find(teil, stelle + 1)) ++anzahl;
  return anzahl;
}

// Checks that the child did not hang and was ended by exactly this signal, not by a normal exit.
bool StirbtAn(const Ergebnis& ergebnis, int signal) {
  return !ergebnis.haengt && WIFSIGNALED(ergebnis.status) && WTERMSIG(ergebnis.status) == signal;
}

TEST(Absturz, QueuedLinesOfOtherThreadsComeBeforeTheReport) {
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    g_Log.Schreibe("A");
    std::thread([] {
      for (int i = 1; i <= 50; ++i) g_Log.Schreibe("B%d", i);
    }).join();
    Ziele::RufeZiel(Ziele::SchreibeNullzeiger);
  });
  ASSERT_TRUE(StirbtAn(ergebnis, SIGSEGV));
  std::vector<std::string> texte;
  for (const Zeile& zeile : Zeilen(ergebnis.log)) texte.push_back(zeile.text);
  std::vector<std::string> erwartet{"Log-Start", "A"};
  for (int i = 1; i <= 50; ++i) erwartet.push_back("B" + std::to_string(i));
  erwartet.push_back(REGEL);
  ASSERT_GE(texte.size(), erwartet.size());
  // Only the first lines are compared: everything up to and including the rule, after which the
  // report itself follows.
  EXPECT_EQ(std::vector<std::string>(texte.begin(), texte.begin() + long(erwartet.size())), erwartet);
}

TEST(Absturz, WithoutStartedLogTheReportGoesToStderr) {
  Gabel::Optionen optionen;
  // Without a started log, the report must go to stderr. It carries the same prefix, so Bericht
  // can parse the stderr capture.
  optionen.logStarten = false;
  Ergebnis ergebnis = Gabel::FuehreAus([] { Ziele::RufeZiel(Ziele::SchreibeNullzeiger); }, optionen);
  EXPECT_TRUE(StirbtAn(ergebnis, SIGSEGV));
  EXPECT_FALSE(ergebnis.hatLog);
  std::vector<Zeile> bericht = Bericht(ergebnis.fehlerStrom);
  // Four lines here, because only the rule, the code line, some frame and the final dump line are
  // looked at.
  ASSERT_GE(bericht.size(), 4u) << ergebnis.fehlerStrom;
  EXPECT_EQ(bericht[1].text, "!Exception code: C0000005 ACCESS_VIOLATION");
  EXPECT_EQ(bericht.back().text, "Minidump created.");
  EXPECT_EQ(LiesMinidump(ergebnis.dump()).fehler, "");
}

TEST(Absturz, TwoThreadsCrashingAtOnceGiveOneReport) {
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    // Static, so the captureless lambda can reach it. The count of 2 releases both threads
    // together, and both fault at nearly the same moment.
    static pthread_barrier_t schranke;
    pthread_barrier_init(&schranke, nullptr, 2);
    auto laeufer = [] {
      // Threads of the engine have the guarantee; without it the report would run on whatever
      // alternate stack a sanitizer gave the thread, too small for it.
      unsigned long garantie = 0;
      win32::SetThreadStackGuarantee(&garantie);
      pthread_barrier_wait(&schranke);
      Ziele::RufeZiel(Ziele::SchreibeNullzeiger);
    };
    std::thread erster(laeufer), zweiter(laeufer);
    erster.join();
    zweiter.join();
  });
  EXPECT_TRUE(StirbtAn(ergebnis, SIGSEGV)) << "status " << ergebnis.status << (ergebnis.haengt ? " (hangs)" : "");
  // Only one of the two crashing threads may write a report and a dump.
  EXPECT_EQ(Anzahl(ergebnis.log, "!Exception code: "), 1u) << ergebnis.log;
  EXPECT_EQ(Anzahl(ergebnis.log, "Minidump created."), 1u);
  EXPECT_EQ(LiesMinidump(ergebnis.dump()).faeden.size(), 1u);
}

void SchreibeMarke() {
  const char marke[] = "VORHERIGER-HANDLER\n";
  // A direct write to fd 2 that may be used inside a signal handler. sizeof - 1 leaves out the
  // terminating NUL.
  ssize_t geschrieben [[maybe_unused]] = write(2, marke, sizeof(marke) - 1);
}

void SchreibeMarkeUndEnde(int) {
  SchreibeMarke();
  // _exit(42) gives an exit status the test can tell apart from death by a signal.
  _exit(42);
}

TEST(Absturz, HandsTheSignalToTheHandlerInstalledBefore) {
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    // The previous handler is installed while the filter is removed. Installing the filter again
    // afterwards leaves it in front, with the marker handler as the one installed before it.
    EntferneAbsturzFilter();
    std::signal(SIGSEGV, SchreibeMarkeUndEnde);
    InstalliereAbsturzFilter();
    Ziele::RufeZiel(Ziele::SchreibeNullzeiger);
  });
  ASSERT_FALSE(ergebnis.haengt);
  EXPECT_TRUE(WIFEXITED(ergebnis.status) && WEXITSTATUS(ergebnis.status) == 42) << "status " << ergebnis.status;
  size_t regel = ergebnis.fehlerStrom.find(REGEL);
  size_t dump = ergebnis.fehlerStrom.find("Minidump created.");
  size_t marke = ergebnis.fehlerStrom.find("VORHERIGER-HANDLER");
  ASSERT_NE(regel, std::string::npos) << ergebnis.fehlerStrom;
  // The order must be: rule, then the dump line, then the marker. The filter finishes its report
  // and dump before it hands the signal on.
  EXPECT_LT(regel, dump);
  EXPECT_NE(marke, std::string::npos);
  EXPECT_LT(dump, marke);
  EXPECT_TRUE(std::filesystem::exists(ergebnis.dump()));
}

void MarkeUndZurueck(int) { SchreibeMarke(); }
void MarkeUndAbbruch(int) {
  SchreibeMarke();
  abort();
}

// A handler that was installed before the filter. `signal` is the signal the child must finally
// die by.
struct VorherigerHandler {
  const char* name;
  void (*handler)(int);
  int signal;  // the child dies by it
};

// A handler that returns would meet the repeated fault again and again; one that crashes itself
// gets no second report.
const VorherigerHandler VORHERIGE_HANDLER[] = {
    {"KehrtZurueck", MarkeUndZurueck, SIGSEGV},
    {"BrichtAb", MarkeUndAbbruch, SIGABRT},
};

void PrintTo(const VorherigerHandler& fall, std::ostream* aus) { *aus << fall.name; }

class AbsturzVorherigerHandler : public testing::TestWithParam<VorherigerHandler> {};

TEST_P(AbsturzVorherigerHandler, OneReportThenDeathByTheSignal) {
  // Static, so the captureless lambda passed to FuehreAus can read the case's handler.
  static void (*handler)(int);
  handler = GetParam().handler;
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    EntferneAbsturzFilter();
    std::signal(SIGSEGV, handler);
    InstalliereAbsturzFilter();
    Ziele::RufeZiel(Ziele::SchreibeNullzeiger);
  });
  EXPECT_TRUE(StirbtAn(ergebnis, GetParam().signal)) << "status " << ergebnis.status << (ergebnis.haengt ? " (hangs)" : "");
  // The marker appears once: the previous handler runs only once, even when it returns into the
  // same faulting instruction.
  EXPECT_EQ(Anzahl(ergebnis.fehlerStrom, "VORHERIGER-HANDLER"), 1u) << ergebnis.fehlerStrom;
  EXPECT_EQ(Anzahl(ergebnis.log, "!Exception code: "), 1u) << ergebnis.log;
  EXPECT_EQ(Anzahl(ergebnis.log, "Minidump created."), 1u) << ergebnis.log;
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzVorherigerHandler, testing::ValuesIn(VORHERIGE_HANDLER),
                         [](const testing::TestParamInfo<VorherigerHandler>& info) { return std::string(info.param.name); });

TEST(Absturz, AfterRemovalACrashIsNotReported) {
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    EntferneAbsturzFilter();
    Ziele::RufeZiel(Ziele::SchreibeNullzeiger);
  });
  EXPECT_TRUE(StirbtAn(ergebnis, SIGSEGV));
  EXPECT_EQ(ergebnis.log.find(REGEL), std::string::npos) << ergebnis.log;
  // With the filter removed, no dump file may be written.
  EXPECT_FALSE(std::filesystem::exists(ergebnis.dump()));
}

// A way to make writing the dump fail, or to leave an old one in place, together with the last
// report line that is then expected.
struct DumpFehler {
  const char* name;
  void (*vorbereiten)(const std::filesystem::path& ordner);
  const char* meldung;  // the dump line
};

void OrdnerUnterDatei(const std::filesystem::path& ordner) {
  std::ofstream(ordner / "datei") << "x";
  // The user-data folder lies beneath a regular file, so it cannot be created there. The filter is
  // installed again after the change.
  g_System.benutzerDaten = ordner / "datei" / "unten";
  InstalliereAbsturzFilter();
}

// The dump path links to /dev/full, where every write fails because no space is left.
void DumpAufVollesGeraet(const std::filesystem::path& ordner) { std::filesystem::create_symlink("/dev/full", ordner / "MiniDump.dmp"); }

void AlterGroesserDump(const std::filesystem::path& ordner) {
  // A 4 MiB (4 << 20) file of 'Z' sits where the dump goes. The new, smaller dump must replace it
  // entirely.
  std::ofstream(ordner / "MiniDump.dmp", std::ios::binary) << std::string(4 << 20, 'Z');
}

const DumpFehler DUMP_FEHLER[] = {
    {"OrdnerUnterDatei", OrdnerUnterDatei, "MiniDump, CreateFile() failed with error: 20"},
    {"VollesGeraet", DumpAufVollesGeraet, "Minidump failed with error code 28"},
    {"AlterGroesserDump", AlterGroesserDump, "Minidump created."},
};

class AbsturzDumpFehler : public testing::TestWithParam<DumpFehler> {};

TEST_P(AbsturzDumpFehler, LeavesTheFullReport) {
  Gabel::Optionen optionen;
  optionen.vorbereiten = GetParam().vorbereiten;
  Ergebnis ergebnis = Gabel::FuehreAus([] { Ziele::RufeZiel(Ziele::SchreibeNullzeiger); }, optionen);
  EXPECT_TRUE(StirbtAn(ergebnis, SIGSEGV));
  std::vector<Zeile> bericht = Bericht(ergebnis.log);
  ASSERT_GE(bericht.size(), 5u) << ergebnis.log;
  EXPECT_EQ(bericht[1].text, "!Exception code: C0000005 ACCESS_VIOLATION");
  // bericht[3] is the first frame. Even when the dump fails, the report must still name the
  // faulting line.
  EXPECT_TRUE(EndetMit(bericht[3].text, MitZeile(Ziele::g_Orte.fehlerZeile, "Ziele::SchreibeNullzeiger()"))) << bericht[3].text;
  EXPECT_EQ(bericht.back().text, GetParam().meldung);
  // Only this case leaves a dump that can be read.
  if (std::string(GetParam().name) == "AlterGroesserDump") {
    GelesenerDump dump = LiesMinidump(ergebnis.dump());
    EXPECT_EQ(dump.fehler, "");
    // The file must end where its last stream ends, so nothing of the old 4 MiB file remains.
    EXPECT_EQ(dump.dateiGroesse, dump.hoechstesEnde) << "stale bytes of the old dump";
  }
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzDumpFehler, testing::ValuesIn(DUMP_FEHLER),
                         [](const testing::TestParamInfo<DumpFehler>& info) { return std::string(info.param.name); });

// --- the debugger ---

std::string Lldb(const std::filesystem::path& dump, const std::string& programm) {
  // lldb runs in batch mode without init files, loads the dump as a core with the program, and
  // runs "bt". The paths are single-quoted, and stderr is merged in so that error text shows up in
  // failure messages.
  std::string befehl = "PYTHONPATH=/usr/lib/llvm-14/lib/python3.11/dist-packages " LLDB_PROGRAMM " -b -x -o bt --core '" +
                       dump.string() + "' '" + programm + "' 2>&1";
  std::string ausgabe;
  FILE* rohr = popen(befehl.c_str(), "r");
  // If the pipe cannot be opened, the output stays empty and the later find calls fail the test.
  if (!rohr) return ausgabe;
  char puffer[4096];
  while (size_t gelesen = fread(puffer, 1, sizeof(puffer), rohr)) ausgabe.append(puffer, gelesen);
  pclose(rohr);
  return ausgabe;
}

struct DebuggerFall {
  const char* name;
  void (*ziel)();
  bool aufFaden;
  const char* halt;     // the stop reason
  bool ersterRahmen;    // the function is frame #0 (else among the frames)
};

const DebuggerFall DEBUGGER_FAELLE[] = {
    {"NullzeigerAufHauptfaden", Ziele::SchreibeNullzeiger, false, "stop reason = signal SIGSEGV", true},
    {"NullzeigerAufFaden", Ziele::SchreibeNullzeiger, true, "stop reason = signal SIGSEGV", true},
    {"Abort", Ziele::RufeAbort, false, "stop reason = signal SIGABRT", false},
    {"Ausnahme", Ziele::WirfGanzzahl, true, "stop reason = signal SIGABRT", false},
};

class AbsturzDebugger : public testing::TestWithParam<DebuggerFall> {};

TEST_P(AbsturzDebugger, ReadsTheDump) {
  const DebuggerFall& fall = GetParam();
  // The lambda captures `fall` by reference. That works because FuehreAus runs it before this test
  // function returns.
  Ergebnis ergebnis = Gabel::FuehreAus([&] { fall.aufFaden ? Ziele::AufFaden(fall.ziel) : Ziele::RufeZiel(fall.ziel); });
  ASSERT_TRUE(std::filesystem::exists(ergebnis.dump()));
  std::string ausgabe = Lldb(ergebnis.dump(), ProgrammPfad());
  EXPECT_NE(ausgabe.find(fall.halt), std::string::npos) << ausgabe;
  // lldb writes frames as "module`function". "Ziele::SchreibeNullzeiger()" becomes
  // "`Ziele::SchreibeNullzeiger" once everything from '(' on is cut.
  std::string funktion = std::string("`") + const_cast<const char*>(Ziele::g_Orte.funktion);
  funktion = funktion.substr(0, funktion.find('('));
  size_t rahmen0 = ausgabe.find("frame #0:");
  size_t gefunden = ausgabe.find(funktion);
  ASSERT_NE(rahmen0, std::string::npos) << ausgabe;
  ASSERT_NE(gefunden, std::string::npos) << ausgabe;
  if (fall.ersterRahmen) {
    // The next "frame #" after the match must be frame #1, so the function appears on frame #0's
    // line.
    EXPECT_EQ(ausgabe.find("frame #1:"), ausgabe.find("frame #", gefunden)) << ausgabe;
  }
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzDebugger, testing::ValuesIn(DEBUGGER_FAELLE),
                         [](const testing::TestParamInfo<DebuggerFall>& info) { return std::string(info.param.name); });

// --- the probe: the program's own static start-up installs the handler ---

struct ProbeFall {
  // `fall` is passed to the probe program as its argument and names the test. `ausnahme` must
  // begin the report's exception-code line.
  const char* fall;
  int signal;
  const char* ausnahme;
};

class AbsturzProbe : public testing::TestWithParam<ProbeFall> {};

TEST_P(AbsturzProbe, LeavesReportAndDump) {
  const ProbeFall& fall = GetParam();
  std::filesystem::path ordner = Gabel::NeuerOrdner();
  std::vector<std::string> umgebung{"XDG_DATA_HOME=" + ordner.string(),
                                    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0"};
  // XDG_DATA_HOME points at a fresh folder, so the probe's log and dump land in its MORVELUNT
  // subfolder.
  Ergebnis ergebnis = Gabel::StarteProgramm(ABSTURZPROBE_PFAD, {fall.fall}, umgebung, ordner);
  EXPECT_TRUE(StirbtAn(ergebnis, fall.signal)) << "status " << ergebnis.status << "\n" << ergebnis.fehlerStrom;
  std::string log = Gabel::LiesDatei(ordner / "MORVELUNT" / "spiel.log");
  std::vector<Zeile> bericht = Bericht(log);
  ASSERT_GE(bericht.size(), 5u) << log;
  EXPECT_TRUE(BeginntMit(bericht[1].text, std::string("!Exception code: ") + fall.ausnahme)) << bericht[1].text;
  EXPECT_EQ(bericht.back().text, "Minidump created.");
  std::string ausgabe = Lldb(ordner / "MORVELUNT" / "MiniDump.dmp", ABSTURZPROBE_PFAD);
  EXPECT_NE(ausgabe.find("frame #0:"), std::string::npos) << ausgabe;
  EXPECT_NE(ausgabe.find("absturzprobe`Ziele::"), std::string::npos) << ausgabe;

  // The next start keeps the report: the crashed run's log moves to spiel.log.alt whole.
  const Ergebnis neustart = Gabel::StarteProgramm(ABSTURZPROBE_PFAD, {fall.fall}, umgebung, ordner);
  EXPECT_TRUE(StirbtAn(neustart, fall.signal)) << "status " << neustart.status << "\n" << neustart.fehlerStrom;
  // The old log must come back byte for byte, with the report still in it.
  EXPECT_EQ(Gabel::LiesDatei(ordner / "MORVELUNT" / "spiel.log.alt"), log);
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzProbe,
                         testing::Values(ProbeFall{"nullzeiger", SIGSEGV, "C0000005 ACCESS_VIOLATION"},
                                         ProbeFall{"wurf", SIGABRT, "E06D7363 C++ exception std::runtime_error: kaputt"}),
                         [](const testing::TestParamInfo<ProbeFall>& info) { return std::string(info.param.fall); });

// --- the code table: signals sent to the own thread with the kernel's codes ---

struct SignalCode {
  // A signal together with the si_code the kernel would set, and the exception line expected for
  // that pair.
  const char* name;
  int signal;
  int siCode;
  const char* ausnahme;
};

const SignalCode SIGNAL_CODES[] = {
    {"BusAusrichtung", SIGBUS, BUS_ADRALN, "80000002 DATATYPE_MISALIGNMENT"},
    {"PrivilegierterBefehl", SIGILL, ILL_PRVOPC, "C0000096 PRIV_INSTRUCTION"},
    {"GanzzahlUeberlauf", SIGFPE, FPE_INTOVF, "C0000095 INT_OVERFLOW"},
    {"GleitkommaUeberlauf", SIGFPE, FPE_FLTOVF, "C0000091 FLT_OVERFLOW"},
    {"GleitkommaUnterlauf", SIGFPE, FPE_FLTUND, "C0000093 FLT_UNDERFLOW"},
    {"GleitkommaUngenau", SIGFPE, FPE_FLTRES, "C000008F FLT_INEXACT_RESULT"},
    {"GleitkommaUngueltig", SIGFPE, FPE_FLTINV, "C0000090 FLT_INVALID_OPERATION"},
    {"GleitkommaIndex", SIGFPE, FPE_FLTSUB, "C000008C ARRAY_BOUNDS_EXCEEDED"},
    {"Einzelschritt", SIGTRAP, TRAP_TRACE, "80000004 SINGLE_STEP"},
    {"Systemaufruf", SIGSYS, 1, "E000001F Bad system call"},
};

void PrintTo(const SignalCode& fall, std::ostream* aus) { *aus << fall.name; }

// Death by `signal` with a report whose exception line names `ausnahme`.
void PruefeTodUndCode(const Ergebnis& ergebnis, int signal, const char* ausnahme) {
  EXPECT_TRUE(StirbtAn(ergebnis, signal)) << "status " << ergebnis.status << (ergebnis.haengt ? " (hangs)" : "");
  std::vector<Zeile> bericht = Bericht(ergebnis.log);
  ASSERT_GE(bericht.size(), 2u) << ergebnis.log;
  EXPECT_EQ(bericht[1].text, std::string("!Exception code: ") + ausnahme);
}


class AbsturzSignalCode : public testing::TestWithParam<SignalCode> {};

TEST_P(AbsturzSignalCode, NamesTheException) {
  // Static, so the captureless lambda can read the current parameter.
  static SignalCode fall;
  fall = GetParam();
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    siginfo_t info{};
    info.si_signo = fall.signal;
    info.si_code = fall.siCode;
    // Queues the signal to this very thread with the chosen si_code. The handler sees that code
    // without a real fault having to be produced.
    syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), fall.signal, &info);
  });
  PruefeTodUndCode(ergebnis, fall.signal, fall.ausnahme);
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzSignalCode, testing::ValuesIn(SIGNAL_CODES),
                         [](const testing::TestParamInfo<SignalCode>& info) { return std::string(info.param.name); });

// A job's stack block may lie below the thread's own stack: a fault there is no overflow unless
// it hits the block's guard page. Type-1 jobs run on the thread inside MachSofort.
struct AuftragsFall {
  // The target runs as a job, and every case must end in SIGSEGV with its own exception line.
  const char* name;
  void (*ziel)();
  const char* ausnahme;
};

const AuftragsFall AUFTRAGS_FAELLE[] = {
    {"Nullzeiger", Ziele::SchreibeNullzeiger, "C0000005 ACCESS_VIOLATION"},
    {"Ueberlauf", Ziele::RekursiereEndlos, "C00000FD STACK_OVERFLOW"},
};

void PrintTo(const AuftragsFall& fall, std::ostream* aus) { *aus << fall.name; }

class AbsturzImAuftrag : public testing::TestWithParam<AuftragsFall> {};

TEST_P(AbsturzImAuftrag, NamesTheException) {
  static AuftragsFall fall;
  fall = GetParam();
  Ergebnis ergebnis = Gabel::FuehreAus([] {
    // The job is started with MachSofort and calls the target through RufeZiel. The child must die
    // with the report written for the job's fault.
    Zarvo_Parallel kern(1);
    kern.MachSofort([] { Ziele::RufeZiel(fall.ziel); });
  });
  PruefeTodUndCode(ergebnis, SIGSEGV, fall.ausnahme);
}

INSTANTIATE_TEST_SUITE_P(Faelle, AbsturzImAuftrag, testing::ValuesIn(AUFTRAGS_FAELLE),
                         [](const testing::TestParamInfo<AuftragsFall>& info) { return std::string(info.param.name); });

TEST(Absturz, ExceptionNamesOutsideTheTableComeFromTheSystemText) {
  // Codes that the report table names map to fixed names. A code formed as 0xE0000000 ORed with a
  // signal number yields that signal's text, as in the "E…" rows above. An unknown code yields an
  // empty string.
  EXPECT_STREQ(GibAusnahmeName(0xC0000005), "ACCESS_VIOLATION");
  EXPECT_STREQ(GibAusnahmeName(0xC00000FD), "STACK_OVERFLOW");
  EXPECT_STREQ(GibAusnahmeName(0xE0000000 | SIGSYS), "Bad system call");
  EXPECT_STREQ(GibAusnahmeName(0xE0000000 | SIGABRT), "Aborted");
  EXPECT_STREQ(GibAusnahmeName(0x12345678), "");
}

}  // namespace
