/*
 * Wraps one FMOD system. The constructor creates it, checks its version and records each output
 * driver. Init sets the speaker mode from driver 0, starts FMOD (falling back to stereo when the
 * output buffer cannot be made) and puts the master group into channel slot 0. Samples and channel
 * groups live in slot tables, effect paths are cached in effekte, and Beenden empties everything
 * before releasing FMOD.
 */
#include "Zarvo_Audio.h"

#include "Zarvo_Start.h"

#include <cstdio>
#include <cstring>
#include <memory>

void Zarvo_Audio::LogFehlerZeile(FMOD_RESULT code) { g_Log.Schreibe("!  Fehler %d: %s", int(code), FMOD_ErrorString(code)); }

void Zarvo_Audio::LogFehler(const char* text, FMOD_RESULT code) {
  g_Log.Schreibe("!%s", text);
  LogFehlerZeile(code);
}

Zarvo_Audio::Zarvo_Audio() {
  FMOD_RESULT ergebnis = FMOD_System_Create(&system);
  if (ergebnis != FMOD_OK) {
    LogFehler("!Zarvo_Audio::Zarvo_Audio(): FMOD-Interface konnte nicht erstellt werden.", ergebnis);
    system = nullptr;
    return;
  }
  unsigned version = 0;
  ergebnis = system->getVersion(&version);
  if (ergebnis != FMOD_OK) {
    LogFehler("!Zarvo_Audio::Zarvo_Audio(): Versionsabfrage gescheitert.", ergebnis);
    // Beenden releases and nulls the system, so a later Init returns false.
    Beenden();
    return;
  }
  if (version < MIN_VERSION) {
    LogFehler("!Zarvo_Audio::Zarvo_Audio(): Falsche FMOD-Version liegt neben der Exe.", FMOD_OK);
    Beenden();
    return;
  }
  int anzahl = 0;
  ergebnis = system->getNumDrivers(&anzahl);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Zarvo_Audio(): Verfügbare Audio-Treiber konnten nicht ermittelt werden", ergebnis);
    Beenden();
    return;
  }
  ListeTreiber(anzahl);
}

Zarvo_Audio::~Zarvo_Audio() { Beenden(); }

void Zarvo_Audio::ListeTreiber(int anzahl) {
  // With no driver, output is switched to no sound and treiber stays empty, which Init reads as
  // stereo.
  if (anzahl <= 0) {
    g_Log.Schreibe("!Zarvo_Audio::Zarvo_Audio(): Keine Audio-Treiber verfügbar.");
    if (system->setOutput(FMOD_OUTPUTTYPE_NOSOUND) != FMOD_OK)
      g_Log.Schreibe("! Zarvo_Audio::Zarvo_Audio(): Nicht einmal 'kein Sound' konnte initialisiert werden.");
    return;
  }
  for (int i = 0; i < anzahl; ++i) treiber.push_back(LiesTreiber(i));
}

Zarvo_Audio::Treiber Zarvo_Audio::LiesTreiber(int nummer) {
  char name[256] = {};
  FMOD_CAPS faehigkeiten = 0;
  int rate = 0;
  FMOD_SPEAKERMODE lautsprecher = FMOD_SPEAKERMODE_STEREO;
  FMOD_RESULT ergebnis = system->getDriverInfo(nummer, name, sizeof name, nullptr);
  if (ergebnis == FMOD_OK) ergebnis = system->getDriverCaps(nummer, &faehigkeiten, &rate, &lautsprecher);
  // strnlen keeps the name within 255 bytes even when the buffer holds no terminator.
  std::string gelesen(name, strnlen(name, sizeof name - 1));
  if (ergebnis == FMOD_OK) return {gelesen, faehigkeiten, uint32_t(rate), uint32_t(lautsprecher), true};
  char text[128];
  snprintf(text, sizeof text, "Zarvo_Audio::Zarvo_Audio(): Fähigkeiten-Prüfung bei Treiber %d fehlgeschlagen", nummer);
  LogFehler(text, ergebnis);
  // A driver whose caps could not be read is still listed, marked not gueltig, so its index in
  // treiber matches its driver number.
  return {gelesen, 0, 0, FMOD_SPEAKERMODE_STEREO, false};
}

void Zarvo_Audio::PruefeTreiberNull() {
  if (treiber.empty()) {
    g_Log.Schreibe("?Zarvo_Audio::Init(): Keine Audio-Treiber verfügbar, es gibt keinen Ton.");
    return;
  }
  // Only driver 0 is checked, the one whose speaker mode Init uses.
  if (treiber[0].faehigkeiten & FMOD_CAPS_HARDWARE_EMULATED) {
    g_Log.Schreibe("?Zarvo_Audio::Init(): Hardware-Beschleunigung abgeschaltet. Das wird echt mies klingen.");
    system->setDSPBufferSize(1024, 10);
  }
  if (treiber[0].name.find("SigmaTel") != std::string::npos) {
    g_Log.Schreibe("?Zarvo_Audio::Init(): FMOD sagt, dieser Audio-Treiber wäre verbugt. Mal schauen.");
    // A driver whose name contains the checked text gets a 48000 Hz float software format with
    // linear resampling. A failure is only logged and the start goes on.
    FMOD_RESULT ergebnis = system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR);
    if (ergebnis != FMOD_OK) LogFehler("? Zarvo_Audio::Init(): Initialisieren des Treiber-Bug-Workarounds gescheitert.", ergebnis);
  }
}

bool Zarvo_Audio::StarteStereo() {
  g_Log.Schreibe("?Zarvo_Audio::Init(): Vom Benutzer eingestellte Lautsprecherkonfiguration wird von der Hardware nicht unterstützt.");
  g_Log.Schreibe("? Zarvo_Audio::Init(): Zurückfallen auf langweiliges Stereo.");
  // This runs only when init failed with FMOD_ERR_OUTPUT_CREATEBUFFER: the speaker mode is set to
  // stereo and init is tried once more.
  FMOD_RESULT ergebnis = system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Init(): Festlegen der Lautsprecherkonfiguration gescheitert.", ergebnis);
    return false;
  }
  ergebnis = system->init(MAX_KANAELE, FMOD_INIT_NORMAL, nullptr);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Init(): Neu-Initialisierung gescheitert.", ergebnis);
    return false;
  }
  return true;
}

bool Zarvo_Audio::StarteSystem() {
  FMOD_RESULT ergebnis = system->init(MAX_KANAELE, FMOD_INIT_NORMAL, nullptr);
  if (ergebnis == FMOD_ERR_OUTPUT_CREATEBUFFER) return StarteStereo();
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Init(): Initialisieren von FMOD::System gescheitert!", ergebnis);
    return false;
  }
  return true;
}

bool Zarvo_Audio::Init() {
  // A second Init, or one after a failed constructor or after Beenden, does nothing and returns
  // false.
  if (!system || initialisiert) return false;
  g_Log.DebugAusgabe("Audio wird initialisiert.");
  // With no listed driver the mode is stereo. Otherwise it is driver 0's mode as LiesTreiber read
  // it, which is stereo for an unreadable driver.
  FMOD_SPEAKERMODE modus = treiber.empty() ? FMOD_SPEAKERMODE_STEREO : FMOD_SPEAKERMODE(treiber[0].lautsprecher);
  FMOD_RESULT ergebnis = system->setSpeakerMode(modus);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Init(): Lautsprechermodus konnte nicht gesetzt werden!", ergebnis);
    return false;
  }
  // This runs before StarteSystem so its buffer and format settings are in place when FMOD starts.
  PruefeTreiberNull();
  if (!StarteSystem()) return false;
  FMOD::ChannelGroup* master = nullptr;
  ergebnis = system->getMasterChannelGroup(&master);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::Init(): Erstellen des Master-Kanals schlug fehl.", ergebnis);
    return false;
  }
  // The table is still empty, so the first Fuege grows it to 64 slots and the master group takes
  // slot 0, the slot GibMasterKanal reads.
  kanaele.Fuege(std::make_unique<Zarvo_AudioKanal>(system, master));
  system->set3DSettings(1.0f, 1.0f, 0.5f);
  // The flag is set last, so a failure above leaves the other methods returning null or doing
  // nothing.
  initialisiert = true;
  return true;
}

void Zarvo_Audio::Arbeiten() {
  if (!initialisiert) return;
  FMOD_RESULT ergebnis = system->update();
  if (ergebnis != FMOD_OK) LogFehler("Zarvo_Audio::Arbeiten(): FMOD::System::update() schlug fehl.", ergebnis);
}

void Zarvo_Audio::Beenden() {
  if (!system) return;
  g_Log.DebugAusgabe("Audio wird geschlossen.");
  // Samples and channel groups are destroyed while the FMOD system they came from still exists.
  samples.Leere();
  kanaele.Leere();
  // effekte is cleared with the samples so no cached slot outlives its table entry.
  effekte.clear();
  FMOD_RESULT ergebnis = system->release();
  if (ergebnis != FMOD_OK) LogFehler("Zarvo_Audio::Beenden(): Schliessen von FMOD schlug fehl.", ergebnis);
  // The pointer is nulled so a second Beenden, such as the destructor's after an explicit call,
  // returns at once.
  system = nullptr;
  initialisiert = false;
}

Zarvo_AudioKanal* Zarvo_Audio::ErzeugeKanal() {
  if (!initialisiert) return nullptr;
  FMOD::ChannelGroup* gruppe = nullptr;
  FMOD_RESULT ergebnis = system->createChannelGroup(nullptr, &gruppe);
  if (ergebnis != FMOD_OK) {
    LogFehler("Zarvo_Audio::ErzeugeKanal(): Erzeugen eines Kanals fehlgeschlagen.", ergebnis);
    return nullptr;
  }
  int64_t slot = kanaele.Fuege(std::make_unique<Zarvo_AudioKanal>(system, gruppe));
  return kanaele.Gib(slot);
}

Zarvo_AudioKanal* Zarvo_Audio::GibMasterKanal() { return initialisiert ? kanaele.Gib(0) : nullptr; }

int64_t Zarvo_Audio::LadeSample(const std::wstring& pfad, bool strom, bool komprimiert) {
  if (!initialisiert) return 0;
  auto sample = std::make_unique<Zarvo_AudioSample>(system, pfad, strom, komprimiert);
  // A sample whose sound did not load is destroyed here and never takes a slot.
  if (!sample->sound) return -1;
  return samples.Fuege(std::move(sample));
}

Zarvo_AudioSample* Zarvo_Audio::GibSample(int64_t n) { return samples.Gib(n); }

void Zarvo_Audio::GibSampleFrei(int64_t n) { samples.Entferne(n); }

Zarvo_AudioSound Zarvo_Audio::SpieleEffekt(const std::wstring& pfad, Zarvo_AudioKanal* kanal) {
  if (!initialisiert || !kanal) return Zarvo_AudioSound();
  auto eintrag = effekte.find(pfad);
  // The load result is cached even when it is -1, so a failing file is not loaded again.
  // GibSample(-1) then gives null.
  if (eintrag == effekte.end()) eintrag = effekte.emplace(pfad, LadeSample(pfad, false, false)).first;
  Zarvo_AudioSample* sample = GibSample(eintrag->second);
  return sample ? sample->SpieleAb(kanal) : Zarvo_AudioSound();
}
