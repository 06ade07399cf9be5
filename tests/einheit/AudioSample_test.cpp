// Samples, sounds and effects of Zarvo_Audio on the scripted FMOD system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Zarvo_Audio.h"
#include "fmod_attrappe/FmodAttrappe.h"
#include "fmod_attrappe/LogMitschrift.h"

#include <memory>

using ::testing::ElementsAreArray;

namespace {

const std::string FEHLER_INTERN = "!  Fehler 33: An error occurred that wasn't supposed to.";

class AudioSample : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs a fresh scripted FMOD system before Zarvo_Audio exists, so Init and every later
    // call run against it.
    FmodAttrappe::Setze(FmodSkript());
    audio = std::make_unique<Zarvo_Audio>();
    ASSERT_TRUE(audio->Init());
    kanal = audio->ErzeugeKanal();
    ASSERT_NE(kanal, nullptr);
    // Drops the calls recorded by Init and channel creation, so each test's expectations see only
    // the calls it caused itself.
    FmodAttrappe::LeereAufrufe();
    log.zeilen.clear();
  }
  void TearDown() override {
    // The audio object goes first, while the scripted system is still installed, because its
    // teardown still makes FMOD calls such as Sound::release.
    audio.reset();
    FmodAttrappe::Entferne();
  }
  // The calls after loading: what playing and stopping did.
  std::vector<std::string> KanalAufrufe() {
    // Keeps only the calls that start with "playSound" or "Channel::", dropping createSound and
    // Sound:: calls; rfind with position 0 is a prefix test.
    std::vector<std::string> ergebnis;
    for (const std::string& aufruf : FmodAttrappe::Aufrufe())
      if (aufruf.rfind("playSound", 0) == 0 || aufruf.rfind("Channel::", 0) == 0) ergebnis.push_back(aufruf);
    return ergebnis;
  }

  // Collects the log lines written during a test; the fixture clears it after SetUp so tests
  // compare only their own messages.
  LogMitschrift log;
  std::unique_ptr<Zarvo_Audio> audio;
  // Created in SetUp and passed to SpieleAb; in the expected calls its group shows up as g1.
  Zarvo_AudioKanal* kanal = nullptr;
};

}  // namespace

// Slots are handed out in load order 0, 1, 2, and each flag combination reaches createSound as its
// own mode value.
TEST_F(AudioSample, LadenSetztModusUndNutzerdaten) {
  EXPECT_EQ(audio->LadeSample(L"Daten/effekt.ogg", false, false), 0);
  EXPECT_EQ(audio->LadeSample(L"Daten/musik.ogg", true, false), 1);
  EXPECT_EQ(audio->LadeSample(L"Daten/gepackt.ogg", false, true), 2);
  EXPECT_THAT(FmodAttrappe::Aufrufe("createSound"),
              ElementsAreArray(std::vector<std::string>{"createSound(Daten/effekt.ogg, 0x2000050, null)", "createSound(Daten/musik.ogg, 0x20000d0, null)",
                                "createSound(Daten/gepackt.ogg, 0x2000250, null)"}));
  Zarvo_AudioSample* sample = audio->GibSample(1);
  ASSERT_NE(sample, nullptr);
  void* daten = nullptr;
  // The sound's user data points back to the sample that owns it, so an FMOD handle leads back to
  // its Zarvo_AudioSample.
  sample->sound->getUserData(&daten);
  EXPECT_EQ(daten, sample);
  EXPECT_TRUE(sample->SetWiederholen());
  // Only s1, the second loaded sound, gets setMode, and it gets exactly one call.
  EXPECT_THAT(FmodAttrappe::Aufrufe("Sound::setMode"), ElementsAreArray(std::vector<std::string>{"Sound::setMode(s1, 2)"}));
}

// The sound is started paused, moved into the channel's group and given its volume, and only then
// unpaused, so it never plays before its group and volume are set.
TEST_F(AudioSample, SpieleAbInDieserReihenfolge) {
  Zarvo_AudioSample* sample = audio->GibSample(audio->LadeSample(L"a.ogg", false, false));
  ASSERT_NE(sample, nullptr);
  Zarvo_AudioSound sound = sample->SpieleAb(kanal);
  EXPECT_FALSE(sound.IstNull());
  EXPECT_THAT(KanalAufrufe(), ElementsAreArray(std::vector<std::string>{"playSound(-1, s0, true)", "Channel::setChannelGroup(c0, g1)",
                                                "Channel::setVolume(c0, 0.50)", "Channel::setPaused(c0, false)"}));
  EXPECT_TRUE(log.zeilen.empty());
  EXPECT_TRUE(sound.Stopp());
  // The copy names the same channel, which has ended now.
  Zarvo_AudioSound kopie = sound;
  EXPECT_FALSE(kopie.Stopp());
}

TEST_F(AudioSample, FehlerJeSchritt) {
  struct Fall {
    const char* operation;
    std::string meldung;
    bool spielt;
    std::vector<std::string> aufrufe;
  };
  const std::vector<Fall> faelle = {
      {"playSound", "!Zarvo_AudioSample::SpieleAb(): Abspielen eines Sounds gescheitert.", false, {"playSound(-1, s0, true)"}},
      {"Channel::setChannelGroup", "!Zarvo_AudioSample::SpieleAb(): Kanalzuweisung eines Sounds gescheitert.", false,
       {"playSound(-1, s0, true)", "Channel::setChannelGroup(c0, g1)", "Channel::stop(c0)"}},
      {"Channel::setVolume", "!Zarvo_AudioSample::SpieleAb(): Setzen der Lautstärke eines Sounds gescheitert.", true,
       {"playSound(-1, s0, true)", "Channel::setChannelGroup(c0, g1)", "Channel::setVolume(c0, 0.50)", "Channel::setPaused(c0, false)"}},
      {"Channel::setPaused", "!Zarvo_AudioSample::SpieleAb(): Anhalten/Fortsetzen eines Sounds gescheitert.", false,
       {"playSound(-1, s0, true)", "Channel::setChannelGroup(c0, g1)", "Channel::setVolume(c0, 0.50)", "Channel::setPaused(c0, false)",
        "Channel::stop(c0)"}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.operation);
    // Rebuilding the fixture for each case gives fresh handles, so every case sees the same names
    // s0, c0 and g1, and empty logs.
    TearDown();
    SetUp();
    Zarvo_AudioSample* sample = audio->GibSample(audio->LadeSample(L"a.ogg", false, false));
    ASSERT_NE(sample, nullptr);
    // Makes just the named FMOD operation answer FMOD_ERR_INTERNAL, so each case breaks exactly
    // one step of SpieleAb.
    FmodAttrappe::Skripte(fall.operation, {FMOD_ERR_INTERNAL});
    Zarvo_AudioSound sound = sample->SpieleAb(kanal);
    // Only a failed setVolume leaves the sound playing. A failed playSound yields nothing, and a
    // failed group assignment or unpause stops channel c0 and returns a null sound.
    EXPECT_EQ(!sound.IstNull(), fall.spielt);
    // Each failure writes two lines: the step's own message, then FMOD's error text.
    EXPECT_THAT(log.zeilen, ElementsAreArray(std::vector<std::string>{fall.meldung, FEHLER_INTERN}));
    EXPECT_THAT(KanalAufrufe(), ElementsAreArray(fall.aufrufe));
  }
}

TEST_F(AudioSample, UngueltigesSampleRuftNichtsAuf) {
  // Constructing the sample directly loads a sound; forcing gueltig to false then makes every
  // later method return early.
  Zarvo_AudioSample ungueltig(audio->GibSystem(), L"x.ogg", false, false);
  ungueltig.gueltig = false;
  // Clears the createSound call from the constructor, so the check at the end covers only
  // SpieleAb, Stopp and SetWiederholen.
  FmodAttrappe::LeereAufrufe();
  Zarvo_AudioSound sound = ungueltig.SpieleAb(kanal);
  EXPECT_TRUE(sound.IstNull());
  EXPECT_FALSE(sound.Stopp());
  EXPECT_FALSE(ungueltig.SetWiederholen());
  EXPECT_TRUE(FmodAttrappe::Aufrufe().empty());
}

TEST_F(AudioSample, ScheiterndesStoppWirdGemeldet) {
  Zarvo_AudioSound sound = audio->GibSample(audio->LadeSample(L"a.ogg", false, false))->SpieleAb(kanal);
  FmodAttrappe::Skripte("Channel::stop", {FMOD_ERR_INTERNAL});
  // The log is cleared after playing so that only Stopp's own messages are compared.
  log.zeilen.clear();
  EXPECT_FALSE(sound.Stopp());
  EXPECT_THAT(log.zeilen, ElementsAreArray(std::vector<std::string>{"!Zarvo_AudioSound::Stopp(): Stoppen eines Sounds gescheitert.", FEHLER_INTERN}));
}

TEST_F(AudioSample, FehlerBeiSchleifeUndFreigabe) {
  int64_t slot = audio->LadeSample(L"a.ogg", false, false);
  FmodAttrappe::Skripte("Sound::setMode", {FMOD_ERR_INTERNAL});
  EXPECT_FALSE(audio->GibSample(slot)->SetWiederholen());
  FmodAttrappe::Skripte("Sound::release", {FMOD_ERR_INTERNAL});
  // Beenden logs that audio is closing, then each sample's destructor reports its failed release;
  // here that report is a single line, without FMOD's error text.
  audio->Beenden();
  EXPECT_THAT(log.zeilen, ElementsAreArray(std::vector<std::string>{"!Zarvo_AudioSample::SetWiederholen(): Loop-Einstellung setzen eines Sounds gescheitert.",
                                            FEHLER_INTERN, "Audio wird geschlossen.",
                                            "!Zarvo_AudioSample::~Zarvo_AudioSample(): Freigeben des Audio-Samples fehlgeschlagen"}));
}

TEST_F(AudioSample, LadenVorInitGibtNull) {
  FmodAttrappe::Setze(FmodSkript());
  Zarvo_Audio ohneInit;
  // Without Init, LadeSample still returns 0 but makes no createSound call and fills no slot, so
  // GibSample(0) is null.
  EXPECT_EQ(ohneInit.LadeSample(L"a.ogg", false, false), 0);
  EXPECT_EQ(ohneInit.GibSample(0), nullptr);
  EXPECT_TRUE(FmodAttrappe::Aufrufe("createSound").empty());
}

TEST_F(AudioSample, FehlendeDateiGibtMinusEinsOhneSlot) {
  FmodAttrappe::Skripte("createSound", {FMOD_ERR_FILE_NOTFOUND});
  // A failed load returns -1 and takes no slot, so the next successful load still gets slot 0.
  EXPECT_EQ(audio->LadeSample(L"Daten/fehlt.ogg", false, false), -1);
  EXPECT_THAT(log.zeilen, ElementsAreArray(std::vector<std::string>{"!Zarvo_AudioSample::Zarvo_AudioSample(): Erstellen des Samples aus Datei Daten/fehlt.ogg fehlgeschlagen",
                                            "!  Fehler 23: File not found."}));
  EXPECT_EQ(audio->GibSample(-1), nullptr);
  EXPECT_EQ(audio->LadeSample(L"Daten/da.ogg", false, false), 0);
}

TEST_F(AudioSample, PfadOhneUtf8FormScheitertAlsFehlendeDatei) {
  std::wstring pfad = L"Daten/a";
  pfad += wchar_t(0xD800);  // a lone surrogate has no UTF-8 form
  pfad += L"ä.ogg";
  // A path that cannot be turned into UTF-8 is reported as file-not-found before createSound is
  // reached; the logged name is still a converted form of the path.
  EXPECT_EQ(audio->LadeSample(pfad, false, false), -1);
  EXPECT_TRUE(FmodAttrappe::Aufrufe("createSound").empty());
  EXPECT_THAT(log.zeilen, ElementsAreArray(std::vector<std::string>{"!Zarvo_AudioSample::Zarvo_AudioSample(): Erstellen des Samples aus Datei Daten/a\xEF\xBF\xBD\xC3\xA4.ogg fehlgeschlagen",
                                            "!  Fehler 23: File not found."}));
  // A code point outside the Basic Multilingual Plane converts normally and reaches createSound as
  // its four UTF-8 bytes.
  EXPECT_EQ(audio->LadeSample(L"Daten/\U0001F600.ogg", false, false), 0);
  EXPECT_THAT(FmodAttrappe::Aufrufe("createSound"), ElementsAreArray(std::vector<std::string>{"createSound(Daten/\xF0\x9F\x98\x80.ogg, 0x2000050, null)"}));
}

TEST_F(AudioSample, SlotTabelleWaechstInVielfachenVon64) {
  // 65 loads fill slots 0 to 64, one past the first block of 64.
  for (int64_t i = 0; i < 65; ++i) ASSERT_EQ(audio->LadeSample(L"a.ogg", false, false), i);
  for (int64_t n : {int64_t(0), int64_t(63), int64_t(64)}) EXPECT_NE(audio->GibSample(n), nullptr) << n;
  // Slots past the last load, including 127 and 128, return null just like negative ones.
  for (int64_t n : {int64_t(-1), int64_t(65), int64_t(127), int64_t(128)}) EXPECT_EQ(audio->GibSample(n), nullptr) << n;
}

namespace {
// A table entry that counts its destructions.
struct Eintrag {
  explicit Eintrag(int* zaehler) : zaehler(zaehler) {}
  // The destructor bumps the shared counter, so a test can see exactly when and how often the
  // table destroys an entry.
  ~Eintrag() { ++*zaehler; }
  int* zaehler;
};
}  // namespace

TEST(TSlotTabelle, WachstumUndFreigabe) {
  int zerstoert = 0;
  TSlotTabelle<Eintrag> tabelle;
  // An empty table has no capacity, yet Gib on it returns null rather than failing.
  EXPECT_EQ(tabelle.Kapazitaet(), 0u);
  EXPECT_EQ(tabelle.Gib(0), nullptr);
  for (int64_t i = 0; i < 129; ++i) ASSERT_EQ(tabelle.Fuege(std::make_unique<Eintrag>(&zerstoert)), i);
  // After 129 inserts the table has grown to a capacity of 256.
  EXPECT_EQ(tabelle.Kapazitaet(), 256u);
  EXPECT_EQ(zerstoert, 0);
  // Leere destroys all 129 entries, keeps the capacity of 256 and starts numbering again at 0.
  tabelle.Leere();
  EXPECT_EQ(zerstoert, 129);
  EXPECT_EQ(tabelle.Gib(0), nullptr);
  EXPECT_EQ(tabelle.Fuege(std::make_unique<Eintrag>(&zerstoert)), 0);
  EXPECT_EQ(tabelle.Kapazitaet(), 256u);
}

// One entry freed on its own: destroyed once, its slot is free and taken again by the next entry;
// freeing a free slot or one outside the table does nothing.
TEST(TSlotTabelle, EinzelnFreigeben) {
  int zerstoert = 0;
  TSlotTabelle<Eintrag> tabelle;
  for (int64_t i = 0; i < 3; ++i) ASSERT_EQ(tabelle.Fuege(std::make_unique<Eintrag>(&zerstoert)), i);
  tabelle.Entferne(1);
  EXPECT_EQ(zerstoert, 1);
  EXPECT_EQ(tabelle.Gib(1), nullptr);
  EXPECT_NE(tabelle.Gib(2), nullptr);
  EXPECT_EQ(tabelle.Benutzt(), 2u);
  // None of these frees destroys anything or changes the count: slot 1 is already free, -1 is
  // negative, and 64 and 1000 are outside the table.
  for (int64_t n : {int64_t(1), int64_t(-1), int64_t(64), int64_t(1000)}) tabelle.Entferne(n);
  EXPECT_EQ(zerstoert, 1);
  EXPECT_EQ(tabelle.Benutzt(), 2u);
  // The freed slot 1 is reused before the never-used slot 3.
  EXPECT_EQ(tabelle.Fuege(std::make_unique<Eintrag>(&zerstoert)), 1);
  EXPECT_EQ(tabelle.Benutzt(), 3u);
}

TEST_F(AudioSample, FreigegebenesSampleGibtSeinenKlangFrei) {
  const int64_t a = audio->LadeSample(L"a.ogg", true, false), b = audio->LadeSample(L"b.ogg", false, false);
  ASSERT_EQ(audio->AnzahlSamples(), 2u);
  FmodAttrappe::LeereAufrufe();
  audio->GibSampleFrei(a);
  // The second free finds slot a already empty, so Sound::release runs only once for s0.
  audio->GibSampleFrei(a);
  EXPECT_EQ(FmodAttrappe::Aufrufe("Sound::release"), (std::vector<std::string>{"Sound::release(s0)"}));
  EXPECT_EQ(audio->GibSample(a), nullptr);
  EXPECT_NE(audio->GibSample(b), nullptr);
  EXPECT_EQ(audio->AnzahlSamples(), 1u);
  // The freed slot is taken again because it is the lowest free one.
  EXPECT_EQ(audio->LadeSample(L"c.ogg", false, false), a) << "the slot is taken again";
}

TEST_F(AudioSample, EffektWirdEinmalGeladen) {
  // Effects are cached by path: repeating a path plays the loaded sample again without another
  // createSound.
  EXPECT_FALSE(audio->SpieleEffekt(L"Daten/schalter.ogg", kanal).IstNull());
  EXPECT_FALSE(audio->SpieleEffekt(L"Daten/schalter.ogg", kanal).IstNull());
  EXPECT_EQ(FmodAttrappe::Aufrufe("createSound").size(), 1u);
  EXPECT_EQ(FmodAttrappe::Aufrufe("playSound").size(), 2u);
  EXPECT_FALSE(audio->SpieleEffekt(L"Daten/gitter_auf.ogg", kanal).IstNull());
  EXPECT_EQ(FmodAttrappe::Aufrufe("createSound").size(), 2u);
}

TEST_F(AudioSample, FehlenderEffektWirdEinmalGemeldet) {
  FmodAttrappe::Skripte("createSound", {FMOD_ERR_FILE_NOTFOUND});
  // A failed effect load is remembered too, so the second call neither retries createSound nor
  // logs again; the two log lines both come from the first failure.
  EXPECT_TRUE(audio->SpieleEffekt(L"fehlt.ogg", kanal).IstNull());
  EXPECT_TRUE(audio->SpieleEffekt(L"fehlt.ogg", kanal).IstNull());
  EXPECT_EQ(FmodAttrappe::Aufrufe("createSound").size(), 1u);
  EXPECT_TRUE(FmodAttrappe::Aufrufe("playSound").empty());
  EXPECT_EQ(log.zeilen.size(), 2u);
}

TEST_F(AudioSample, EffektOhneKanalOderOhneAudioRuftNichtsAuf) {
  // With no channel, SpieleEffekt returns a null sound before any FMOD call or load.
  EXPECT_TRUE(audio->SpieleEffekt(L"a.ogg", nullptr).IstNull());
  EXPECT_TRUE(FmodAttrappe::Aufrufe().empty());
  audio->Beenden();
  FmodAttrappe::LeereAufrufe();
  log.zeilen.clear();
  // After Beenden, the call does nothing at all: no FMOD calls and no log lines.
  EXPECT_TRUE(audio->SpieleEffekt(L"a.ogg", kanal).IstNull());
  EXPECT_TRUE(FmodAttrappe::Aufrufe().empty());
  EXPECT_TRUE(log.zeilen.empty());
}

TEST_F(AudioSample, BeendenLeertDenEffektSpeicher) {
  FmodAttrappe::Setze(FmodSkript());
  Zarvo_Audio zweites;
  ASSERT_TRUE(zweites.Init());
  Zarvo_AudioKanal* master = zweites.GibMasterKanal();
  zweites.SpieleEffekt(L"a.ogg", master);
  zweites.Beenden();
  // A fresh start must load the effect again rather than use a slot of the old system.
  FmodAttrappe::Setze(FmodSkript());
  Zarvo_Audio drittes;
  ASSERT_TRUE(drittes.Init());
  drittes.SpieleEffekt(L"a.ogg", drittes.GibMasterKanal());
  // Setze starts a new script, so this count covers only drittes, and it shows the effect was
  // loaded again after Beenden.
  EXPECT_EQ(FmodAttrappe::Aufrufe("createSound").size(), 1u);
}
