// Layouts, style values and anchored pages of the widget toolkit.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Abstand.h"
#include "Button.h"
#include "GuiAufzeichner.h"
#include "GuiHilfen.h"
#include "Renderer.h"
#include "Seite.h"
#include "Stil.h"
#include "Text.h"
#include "Verankerung.h"

using namespace guihilfen;

namespace {

// A leaf whose style size comes from its own properties ("klotz.groesse.x/y").
class Klotz : public Gui::Basis {
 public:
  // The sizes go into the widget's own properties, so StilWert finds them before any surface
  // style; the Stil test empties them to read the surface instead.
  Klotz(float breite, float hoehe) {
    Gui::SetzeStil(eigenschaften, "klotz.groesse.x", breite);
    Gui::SetzeStil(eigenschaften, "klotz.groesse.y", hoehe);
  }
  void Zeichne(Gui::Renderer& r) override { r.ZeichneHintergrund(*this); }
  std::string GetTyp() const override { return "klotz"; }
};

enum class Art { KLOTZ, FEST, ABSTAND, TEXT, BUTTON };

struct KindVorgabe {
  Art art;
  BVektor3<float> groesse;  // KLOTZ: style size, FEST: stored size set with automatisch false
  BVektor3<float> dehnung;  // KLOTZ only
  bool sichtbar = true;
  bool festePosition = false;  // placed at (1, 2) with automatisch false
};

struct Erwartet {
  BVektor3<float> position;
  BVektor3<float> groesse;
};

struct LayoutFall {
  const char* name;
  uint32_t art;
  float ausrichtungX, ausrichtungY;
  float abstandX, abstandY;
  BVektor3<float> container;
  std::vector<KindVorgabe> kinder;
  std::vector<Erwartet> erwartet;
};

// Each KindVorgabe becomes one widget. The pointer is passed to the container through FuegeHinzu,
// and the test never deletes it. FEST uses SetGroesse with automatisch false, which the Groesse
// test shows turns off auto size and clears the stretch.
Gui::Basis* BaueKind(const KindVorgabe& v) {
  Gui::Basis* kind = nullptr;
  switch (v.art) {
    case Art::KLOTZ: {
      kind = new Klotz(v.groesse.x, v.groesse.y);
      kind->dehnung = v.dehnung;
      break;
    }
    case Art::FEST:
      kind = new Klotz(1, 1);
      kind->SetGroesse(v.groesse, false);
      break;
    case Art::ABSTAND: kind = new Gui::Abstand(); break;
    case Art::TEXT: kind = new Gui::Text("Pause", 0); break;
    case Art::BUTTON: kind = new Gui::Button("Weiter"); break;
  }
  // A position set with automatisch false stays put. The Spalte_unten and Zeile_mitte cases expect
  // (1, 2) to survive the layout, while the other children are still advanced past this one.
  if (v.festePosition) kind->SetPosition({1, 2, 0}, false);
  return kind;
}

// Derived from the first case: 360 minus the column's 8 + 5 * 8 + 36 + 44 + 44 = 172 leaves 188.
// The expected sizes show it split equally among the two spacers and the text.
const float K = 188.0f / 3.0f;  // the anchor case's stretch share

// Worked numbers: the row case leaves 400 - (10 + 70 + 50) = 270 free, split 1 : 3 into 67.5 and
// 202.5 added to the widths. The child stretched in y fills 200 - 2 * 5 = 190 from y 5, and the
// other sits at (200 - 20) * 0.5 = 90. The shrinking column is 40 short and takes 20 from each
// child. The bottom-aligned column sums 5 + (5 + 30) + (5 + 20) = 65, counting the fixed-position
// child, so the first child lands at 135 + 5 = 140.
const LayoutFall LAYOUT_FAELLE[] = {
    {"Anker_Spalte_mit_Abstaenden_Text_und_Buttons", 1, 0.5f, 0.5f, 8, 8, {640, 360, 0},
     {{Art::ABSTAND, {}, {}}, {Art::TEXT, {}, {}}, {Art::BUTTON, {}, {}}, {Art::BUTTON, {}, {}}, {Art::ABSTAND, {}, {}}},
     {{{320, 8, 0}, {0, K, 0}},
      {{8, 8 + K + 8, 0}, {624, 36 + K, 0}},
      {{210, 185.33333f, 0}, {220, 44, 0}},
      {{210, 237.33333f, 0}, {220, 44, 0}},
      {{320, 289.33333f, 0}, {0, K, 0}}}},
    {"Zeile_teilt_freie_Breite_nach_Dehnung_und_fuellt_die_Hoehe", 0, 0, 0.5f, 10, 5, {400, 200, 0},
     {{Art::KLOTZ, {60, 20, 0}, {1, 0, 0}}, {Art::KLOTZ, {40, 30, 0}, {3, 1, 0}}},
     {{{10, 90, 0}, {127.5f, 20, 0}}, {{147.5f, 5, 0}, {242.5f, 190, 0}}}},
    {"Zeile_rechts_mit_verstecktem_Index_0_endet_bei_Breite_minus_2ax", 0, 1, 0, 10, 5, {400, 200, 0},
     {{Art::KLOTZ, {50, 20, 0}, {}, false}, {Art::KLOTZ, {60, 20, 0}, {}}, {Art::KLOTZ, {40, 20, 0}, {}}},
     {{{0, 0, 0}, {100, 50, 0}}, {{270, 5, 0}, {60, 20, 0}}, {{340, 5, 0}, {40, 20, 0}}}},
    {"Spalte_mit_negativem_Platz_schrumpft_die_Kinder", 1, 0, 0, 0, 0, {100, 100, 0},
     {{Art::KLOTZ, {50, 80, 0}, {0, 1, 0}}, {Art::KLOTZ, {50, 60, 0}, {0, 1, 0}}},
     {{{0, 0, 0}, {50, 60, 0}}, {{0, 60, 0}, {50, 40, 0}}}},
    {"Spalte_unten_feste_Groesse_und_feste_Position_bleiben", 1, 0.5f, 1, 10, 5, {400, 200, 0},
     {{Art::FEST, {80, 30, 0}, {}}, {Art::KLOTZ, {60, 20, 0}, {}, true, true}},
     {{{160, 140, 0}, {80, 30, 0}}, {{1, 2, 0}, {60, 20, 0}}}},
    {"Zeile_mitte_feste_Position_zaehlt_beim_Vorruecken", 0, 0.5f, 0, 0, 0, {300, 100, 0},
     {{Art::KLOTZ, {50, 10, 0}, {}, true, true}, {Art::KLOTZ, {50, 10, 0}, {}}},
     {{{1, 2, 0}, {50, 10, 0}}, {{150, 0, 0}, {50, 10, 0}}}},
};

class Layout : public GuiTest, public ::testing::WithParamInterface<LayoutFall> {};

TEST_P(Layout, PositionenUndGespeicherteGroessen) {
  const LayoutFall& fall = GetParam();
  TEigenschaften stil;
  // Surface-wide style sizes give every Text 220 x 36 and every Button 220 x 44, the inputs to the
  // anchor case's arithmetic.
  Gui::SetzeStil(stil, "text.groesse.x", 220);
  Gui::SetzeStil(stil, "text.groesse.y", 36);
  Gui::SetzeStil(stil, "button.groesse.x", 220);
  Gui::SetzeStil(stil, "button.groesse.y", 44);
  auto oberflaeche = NeueOberflaeche(1000, 1000, stil);
  auto* container = new Gui::VaterBasis();
  // In these tests art 0 lays out a row and 1 a column. The two floats are the alignment along x
  // and y, from 0 (start) to 1 (end).
  container->SetLayout(new Gui::Anordnung{fall.art, fall.ausrichtungX, fall.ausrichtungY});
  container->SetGroesse(fall.container, false);
  Gui::SetzeStil(container->eigenschaften, "elmAbstand.x", fall.abstandX);
  Gui::SetzeStil(container->eigenschaften, "elmAbstand.y", fall.abstandY);
  oberflaeche->FuegeHinzu(container);
  std::vector<Gui::Basis*> kinder;
  for (const KindVorgabe& v : fall.kinder) {
    kinder.push_back(BaueKind(v));
    container->FuegeHinzu(kinder.back());
    // Visibility is set after the child is added. The hidden child in the right-aligned row keeps
    // (0, 0) and 100 x 50 untouched.
    kinder.back()->SetSichtbar(v.sichtbar);
  }
  // The layout only runs on a tick, so positions and stored sizes are read after it.
  EinTick();
  ASSERT_EQ(kinder.size(), fall.erwartet.size());
  for (size_t i = 0; i < kinder.size(); ++i) {
    SCOPED_TRACE("Kind " + std::to_string(i));
    const Erwartet& e = fall.erwartet[i];
    EXPECT_NEAR(kinder[i]->Position().x, e.position.x, 1e-3);
    EXPECT_NEAR(kinder[i]->Position().y, e.position.y, 1e-3);
    // Stored size is compared, not GetGroesse, because an auto-sized widget keeps reporting its
    // style size after a layout stretches it.
    EXPECT_NEAR(kinder[i]->GespeicherteGroesse().x, e.groesse.x, 1e-3);
    EXPECT_NEAR(kinder[i]->GespeicherteGroesse().y, e.groesse.y, 1e-3);
  }
}

// The case name becomes the test name, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(Faelle, Layout, ::testing::ValuesIn(LAYOUT_FAELLE),
                         [](const auto& info) { return std::string(info.param.name); });

using LayoutGroesse = GuiTest;

// The layout size counts hidden children; other arts give (0, 0, 0); no layout gives 100 x 40.
TEST_F(LayoutGroesse, ZeileSpalteAndereArtUndOhneLayout) {
  // Scale 2 doubles the spacings to 6 and 8 and the blocks to 20 x 40 and 60 x 10, the numbers in
  // the case comments below.
  auto oberflaeche = NeueOberflaeche(800, 600);
  oberflaeche->SetGuiSkalierung(2);
  auto* c = new Gui::VaterBasis();
  Gui::SetzeStil(c->eigenschaften, "elmAbstand.x", 3);
  Gui::SetzeStil(c->eigenschaften, "elmAbstand.y", 4);
  oberflaeche->FuegeHinzu(c);
  EXPECT_EQ(c->GetGroesse(), (BVektor3<float>{100, 40, 0})) << "no layout: unscaled default";
  auto* a = new Klotz(10, 20);
  auto* b = new Klotz(30, 5);
  c->FuegeHinzu(a);
  c->FuegeHinzu(b);
  b->SetSichtbar(false);

  struct Fall {
    uint32_t art;
    BVektor3<float> groesse;
  } faelle[] = {
      // Row: ax + sum(ax + w) = 6 + (6 + 20) + (6 + 60); height 2 ay + max h = 16 + 40.
      {0, {98, 56, 0}},
      // Column: width 2 ax + max w = 12 + 60; height ay + sum(ay + h) = 8 + (8 + 40) + (8 + 10).
      {1, {72, 74, 0}},
      {2, {0, 0, 0}},
  };
  for (const Fall& f : faelle) {
    // Each pass installs a new Anordnung, and the size is read at once, with no tick, so
    // GetGroesse computes it on demand.
    c->SetLayout(new Gui::Anordnung{f.art, 0, 0});
    EXPECT_EQ(c->GetGroesse(), f.groesse) << "art " << f.art;
  }
  EinTick();
}

using Stil = GuiTest;

TEST_F(Stil, WertTabelle) {
  TEigenschaften stil;
  Gui::SetzeStil(stil, "klotz.groesse.x", 120);
  Gui::SetzeStil(stil, "global", 7);
  Gui::SetzeStil(stil, "beide", 1);
  // These nodes are written directly with Setze to hold int, unsigned and string values for the
  // lookups below.
  stil.kinder["ganz"].Setze(int32_t(-3));
  stil.kinder["vorzeichenlos"].Setze(uint32_t(9));
  stil.kinder["wort"].Setze(std::string("12"));
  auto oberflaeche = NeueOberflaeche(800, 600, stil);
  auto* k = new Klotz(0, 0);
  k->eigenschaften = {};  // style sizes from the surface only
  Gui::SetzeStil(k->eigenschaften, "beide", 2);
  oberflaeche->FuegeHinzu(k);

  struct Fall {
    const char* schluessel;
    float erwartet;
  } faelle[] = {
      {"beide", 2},           // own properties beat the surface
      {"global", 7},          // the surface beats the default
      {"fehlt", -1},          // the default
      {"ganz", -3},           // an int node is read
      {"vorzeichenlos", 9},   // an unsigned int too
      {"wort", -1},           // a string node counts as absent
      {"klotz", -1},          // a node without a value too
      {"klotz.groesse.x.", 120},  // an empty rest is the node itself
  };
  // The lookup order is the widget's own properties, then the surface style, then the given
  // default of -1.
  for (const Fall& f : faelle) EXPECT_EQ(k->StilWert(f.schluessel, -1), f.erwartet) << f.schluessel;
  EXPECT_EQ(k->EigenerStilWert("global", -1), -1) << "own properties only";
  EXPECT_EQ(k->EigenerStilWert("beide", -1), 2);

  // 120 at scale 1.5 gives 180; no key gives 100 x 40 times the scale.
  oberflaeche->SetGuiSkalierung(1.5f);
  EXPECT_EQ(k->GetGroesse(), (BVektor3<float>{180, 60, 0}));
  auto* ohne = new Gui::Button("ohne");
  oberflaeche->FuegeHinzu(ohne);
  EXPECT_EQ(ohne->GetGroesse(), (BVektor3<float>{150, 60, 0}));
  EinTick();
}

// The path is strict: a vector stored on "elmAbstand" is not "elmAbstand.x".
TEST_F(Stil, VektorAufElmAbstandWirdNichtGelesen) {
  auto oberflaeche = NeueOberflaeche(800, 600);
  auto* c = new Gui::VaterBasis();
  c->eigenschaften.kinder["elmAbstand"].Setze(TVektor{5, 5, 5});
  c->SetLayout(new Gui::Anordnung{0, 0, 0});
  oberflaeche->FuegeHinzu(c);
  c->FuegeHinzu(new Klotz(10, 10));
  // Without an elmAbstand.x node the spacing is 0, so the row is just the 10 x 10 child. With x =
  // 5 it grows to 5 + (5 + 10) = 20.
  EXPECT_EQ(c->GetGroesse(), (BVektor3<float>{10, 10, 0}));
  Gui::SetzeStil(c->eigenschaften, "elmAbstand.x", 5);
  EXPECT_EQ(c->GetGroesse(), (BVektor3<float>{20, 10, 0}));
  EinTick();
}

TEST_F(Stil, SetzeStilLegtDieKnotenEntlangDesPfadsAn) {
  TEigenschaften wurzel;
  Gui::SetzeStil(wurzel, "a.b.c", 2.5f);
  // Giving a.b a value after a.b.c exists keeps the child c, as the lookups below confirm.
  Gui::SetzeStil(wurzel, "a.b", 1);
  const TEigenschaften* c = Gui::SucheStil(wurzel, "a.b.c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "c");
  EXPECT_EQ(Gui::LiesStilZahl(wurzel, "a.b.c"), 2.5f);
  EXPECT_EQ(Gui::LiesStilZahl(wurzel, "a.b"), 1.0f);
  // a exists only as a node on the path and holds no value.
  EXPECT_EQ(Gui::LiesStilZahl(wurzel, "a"), std::nullopt);
  EXPECT_EQ(Gui::SucheStil(wurzel, "a.x"), nullptr);
  // An empty path returns the root itself.
  EXPECT_EQ(Gui::SucheStil(wurzel, ""), &wurzel);
}

using Groesse = GuiTest;

// Within 0.001 (squared) nothing changes, not even the flag; outside it the flag is taken and
// a fixed size clears the stretch. The style size stays what an auto-sized widget reports.
TEST_F(Groesse, TotzoneUndStilgroesseNachDehnung) {
  auto oberflaeche = NeueOberflaeche(400, 100);
  // The surface carries the row layout, so the stretched block fills the whole 400 x 100.
  oberflaeche->SetLayout(new Gui::Anordnung{0, 0, 0});
  auto* k = new Klotz(50, 20);
  k->dehnung = {1, 1, 0};
  oberflaeche->FuegeHinzu(k);
  EinTick();
  EXPECT_EQ(k->GespeicherteGroesse(), (BVektor3<float>{400, 100, 0})) << "stretched by the layout";
  EXPECT_EQ(k->GetGroesse(), (BVektor3<float>{50, 20, 0})) << "still the style size";
  EXPECT_TRUE(k->IstAutoGroesse());

  // 0.02² + 0.02² = 0.0008 stays under 0.001, so the flag, the stretch and the pending-layout
  // state all stay unchanged.
  k->SetGroesse({400.02f, 100.02f, 0}, false);
  EXPECT_TRUE(k->IstAutoGroesse()) << "inside the dead band";
  EXPECT_EQ(k->dehnung, (BVektor3<float>{1, 1, 0}));
  EXPECT_FALSE(oberflaeche->HatLayoutAusstehend());

  // This change is far outside the band, so it is taken as a fixed size.
  k->SetGroesse({30, 30, 0}, false);
  EXPECT_FALSE(k->IstAutoGroesse());
  EXPECT_EQ(k->dehnung, (BVektor3<float>{0, 0, 0}));
  EXPECT_EQ(k->GetGroesse(), (BVektor3<float>{30, 30, 0}));
  EXPECT_TRUE(oberflaeche->HatLayoutAusstehend()) << "a fixed size asks for a layout";
  EinTick();
}

using SeiteDehnung = GuiTest;

TEST_F(SeiteDehnung, FolgtDenKindern) {
  auto oberflaeche = NeueOberflaeche(400, 300);
  // The arguments are the layout art and an initial stretch. The asserts show the page gets a
  // column with ausrichtungX 0.5.
  auto* seite = new Gui::Seite(1, {0.2f, 0.3f, 0.4f});
  oberflaeche->FuegeHinzu(seite);
  EXPECT_EQ(seite->dehnung, (BVektor3<float>{0.2f, 0.3f, 0.4f})) << "the constructor's value until a child arrives";
  ASSERT_NE(seite->GibAnordnung(), nullptr);
  EXPECT_EQ(seite->GibAnordnung()->art, 1u);
  EXPECT_EQ(seite->GibAnordnung()->ausrichtungX, 0.5f);
  auto* a = new Klotz(1, 1);
  a->dehnung = {0.5f, 0, 0};
  auto* b = new Klotz(1, 1);
  b->dehnung = {0, 1, 0};
  seite->FuegeHinzu(a);
  seite->FuegeHinzu(b);
  // With children present, the page's stretch is recomputed from theirs: (0.5, 0, 0) and (0, 1, 0)
  // give (0.5, 1, 0).
  EXPECT_EQ(seite->dehnung, (BVektor3<float>{0.5f, 1, 0}));
  seite->Entferne(b);
  EXPECT_EQ(seite->dehnung, (BVektor3<float>{0.5f, 0, 0}));
  delete b;
  Klotz fremd(1, 1);
  // The stretch is overwritten first, so the removal of a non-child visibly triggers a recompute.
  seite->dehnung = {9, 9, 9};
  seite->Entferne(&fremd);
  EXPECT_EQ(seite->dehnung, (BVektor3<float>{0.5f, 0, 0})) << "recomputed after a stranger's removal too";
  EinTick();
}

// ---- anchored pages follow the surface's size ----

struct AnkerFall {
  const char* name;
  std::optional<Gui::Verankerung> anker;  // none: placed once, by its position
  bool verankertNachDemEinfuegen;         // anchored while it is on the surface already
  bool automatisch;                       // the flags of its size and position
  Erwartet vorher;                        // as set; on a 1280 x 720 surface
  Erwartet bei1280, bei800;               // after it is added; after the surface became 800 x 600
};

// The three Verankerung members act as a screen share, an anchor point and an offset. A 222-wide
// page anchored right with offset -20 lands at 1280 - 222 - 20 = 1038, then 800 - 222 - 20 = 558.
// A centered 200 x 100 page lands at (1280 - 200) / 2 = 540. A share of 0.9 x 0.5 gives 1152 x 360
// at (64, 180), then 720 x 300 at (40, 150).
const AnkerFall ANKER_FAELLE[] = {
    {"OhneAnkerBleibt", std::nullopt, false, false, {{20, 20, 0}, {291, 321, 0}},
     {{20, 20, 0}, {291, 321, 0}}, {{20, 20, 0}, {291, 321, 0}}},
    {"LinksObenBleibt", Gui::Verankerung{{}, {0, 0, 0}, {20, 20, 0}}, false, false, {{0, 0, 0}, {291, 321, 0}},
     {{20, 20, 0}, {291, 321, 0}}, {{20, 20, 0}, {291, 321, 0}}},
    {"RechterRandBehaeltSeinenAbstand", Gui::Verankerung{{}, {1, 0, 0}, {-20, 20, 0}}, false, false,
     {{0, 0, 0}, {222, 163, 0}}, {{1038, 20, 0}, {222, 163, 0}}, {{558, 20, 0}, {222, 163, 0}}},
    {"RechterRandNachDemEinfuegenVerankert", Gui::Verankerung{{}, {1, 0, 0}, {-20, 20, 0}}, true, false,
     {{0, 0, 0}, {222, 163, 0}}, {{1038, 20, 0}, {222, 163, 0}}, {{558, 20, 0}, {222, 163, 0}}},
    {"MitteMitEigenerGroesse", Gui::Verankerung{{}, {0.5f, 0.5f, 0}, {}}, false, true, {{0, 0, 0}, {200, 100, 0}},
     {{540, 310, 0}, {200, 100, 0}}, {{300, 250, 0}, {200, 100, 0}}},
    {"MitteMitAnteilAmSchirm", Gui::Verankerung{{0.9f, 0.5f, 0}, {0.5f, 0.5f, 0}, {}}, false, true,
     {{0, 0, 0}, {100, 50, 0}}, {{64, 180, 0}, {1152, 360, 0}}, {{40, 150, 0}, {720, 300, 0}}},
};

// gtest uses this overload to print a parameter, so failures show the case name rather than raw
// bytes.
void PrintTo(const AnkerFall& fall, std::ostream* aus) { *aus << fall.name; }

// Like the layout test, this compares the stored size, which is what the anchor and the layout
// write.
void PruefePlatz(const Gui::Basis& w, const Erwartet& e) {
  EXPECT_NEAR(w.Position().x, e.position.x, 1e-3);
  EXPECT_NEAR(w.Position().y, e.position.y, 1e-3);
  EXPECT_NEAR(w.GespeicherteGroesse().x, e.groesse.x, 1e-3);
  EXPECT_NEAR(w.GespeicherteGroesse().y, e.groesse.y, 1e-3);
}

class Anker : public GuiTest, public ::testing::WithParamInterface<AnkerFall> {};

// A page with a button, the surface made narrower and lower, then drawn: the page lies where its
// anchor puts it in the clip of the new size, and its button was laid out again in its middle.
TEST_P(Anker, SeiteFolgtDerGroessenAenderung) {
  const AnkerFall& fall = GetParam();
  auto oberflaeche = NeueOberflaeche(1280, 720);
  auto* seite = new Gui::Seite(Gui::Anordnung::SPALTE, {});
  auto* knopf = new Gui::Button("Weiter");
  seite->FuegeHinzu(knopf);
  // Size and position take the case's flag, and the last two checks expect it to survive the
  // resize.
  seite->SetGroesse(fall.vorher.groesse, fall.automatisch);
  seite->SetPosition(fall.vorher.position, fall.automatisch);
  // The anchor is applied either before or after the page is on the surface. Both right-edge cases
  // must end in the same place.
  if (fall.anker && !fall.verankertNachDemEinfuegen) seite->Verankere(*fall.anker);
  oberflaeche->FuegeHinzu(seite);
  if (fall.anker && fall.verankertNachDemEinfuegen) seite->Verankere(*fall.anker);
  EinTick();
  {
    SCOPED_TRACE("1280 x 720");
    PruefePlatz(*seite, fall.bei1280);
  }

  // The surface shrinks with a fixed size, and the next tick must move and resize the anchored
  // page again.
  oberflaeche->SetGroesse({800, 600, 0}, false);
  EinTick();
  GuiAufzeichner aufzeichner;
  // The recorder collects each draw call with its slot, component and clip size.
  Gui::ZeichneOberflaeche(*oberflaeche, aufzeichner);
  const BVektor3<float> schirm{800, 600, 0};
  size_t seiten = 0, knoepfe = 0;
  for (const GuiAufzeichner::Aufruf& a : aufzeichner.aufrufe) {
    // Only the page's call in slot 12 and the button's in slot 13 are checked. Each must occur
    // exactly once, and the page is drawn with the clip of the new 800 x 600 surface.
    if (a.slot == 12 && a.komponente == seite) {
      ++seiten;
      EXPECT_EQ(a.clipGroesse, schirm);
      SCOPED_TRACE("800 x 600");
      PruefePlatz(*seite, fall.bei800);
    }
    if (a.slot == 13 && a.komponente == knopf) {
      ++knoepfe;
      // The button is compared with the page's centre at draw time, so the page's column must have
      // laid it out again after the resize.
      EXPECT_NEAR(Mitte(*knopf).x, Mitte(*seite).x, 1e-3);
      EXPECT_NEAR(Mitte(*knopf).y, Mitte(*seite).y, 1e-3);
    }
  }
  EXPECT_EQ(seiten, 1u);
  EXPECT_EQ(knoepfe, 1u);
  // The resize and anchoring must not change the automatic flags set before the page was added.
  EXPECT_EQ(seite->IstAutoGroesse(), fall.automatisch);
  EXPECT_EQ(seite->IstAutoPosition(), fall.automatisch);
}

INSTANTIATE_TEST_SUITE_P(Faelle, Anker, ::testing::ValuesIn(ANKER_FAELLE),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
