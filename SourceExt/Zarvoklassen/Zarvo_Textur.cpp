/*
 * Implements the Direct3D 9 side of a 2D texture. The base class runs the build in Baue and calls
 * these overrides to check the size, create the device texture, lock and unlock levels, fetch
 * level surfaces and log problems. The face argument of the overrides is unused here. SperreStufe
 * and EntsperreStufe give dynamic textures direct write access to one level. A free function
 * builds a plain or cube texture from a loaded image.
 */
#include "Zarvo_Textur.h"

#include "TBereich.h"
#include "Zarvo_Ausnahme.h"
#include "Zarvo_Bild.h"
#include "Zarvo_Start.h"
#include "Zarvo_WuerfelTextur.h"
#include "Zarvo_ZeichenKontext.h"

using namespace d3d9;

Zarvo_Textur::Zarvo_Textur(Zarvo_ZeichenKontext& kontext, uint64_t breite, uint64_t hoehe, uint64_t mipAnzahl, uint32_t flags,
                           const Zarvo_TexturVorgabe& vorgabe)
    : Zarvo_TexturBasis(kontext, 1, flags) {
  this->breite = breite;  // the log lines of the steps name the size as asked
  this->hoehe = hoehe;
  Baue(breite, hoehe, mipAnzahl, &vorgabe.stufen, vorgabe.besitz);
}

Zarvo_Textur::~Zarvo_Textur() { GibGeraeteTexturFrei(); }

void Zarvo_Textur::Melde(Meldung meldung, uint64_t, uint64_t stufe) {
  // Narrowed to int to match the %d and 0x%x conversions of the log formats; the level count
  // logged is the one asked for, not the one built.
  const int w = int(breite), h = int(hoehe), m = int(wunschMips);
  switch (meldung) {
    case Meldung::FORMAT:
      g_Log.Schreibe("?Zarvo_Textur::Zarvo_Textur( %d, %d, %d, 0x%x, ...): Ungültiges Texturformat", w, h, m, wunschFlags);
      ZARVO_PRUEFE("Ungültiges Texturformat");
      break;
    case Meldung::ZUVIELE_STUFEN:
      g_Log.DebugAusgabe("?Zarvo_Textur::Zarvo_Textur( %d, %d, %d, %d): Zuviele MipMap-Stufen angegeben.", w, h, m, int(wunschFlags));
      break;
    case Meldung::FLUECHTIG:
      g_Log.DebugAusgabe("?Zarvo_Textur::Zarvo_Textur( %d, %d, %d, 0x%x): Renderziel-Texturen sind immer flüchtig.", w, h, m, wunschFlags);
      break;
    case Meldung::DXT_STUFEN:
      g_Log.Schreibe("?Zarvo_Textur::Zarvo_Textur( %d, %d, %d, 0x%x, ...): Keine automatischen MipMaps für komprimierte "
                     "Texturformate. Ich vermute manuelle MipMaps.", w, h, m, wunschFlags);
      break;
    case Meldung::OHNE_INHALT:
      g_Log.Schreibe("!Zarvo_Textur::ZarvoTextur( %d, %d, ...): Textur ohne Initialinhalt muss dynamisch sein", w, h);
      break;
    case Meldung::VORGABE:
      g_Log.Schreibe("!Zarvo_Textur::ZarvoTextur( %d, %d, ...): Vorgabegrafik für Mip-Stufe %d ist ungültig", w, h, int(stufe));
      ZARVO_PRUEFE("Ungültige Vorgabedaten");
      break;
    case Meldung::GROESSE:
      g_Log.Schreibe("!Zarvo_Textur::ZarvoTextur( %d, %d, ...): Ungültige Texturgröße.", w, h);
      ZARVO_PRUEFE("Ungültige Texturgröße.");
      break;
  }
}

bool Zarvo_Textur::PruefeGroesse() const {
  // Entries 0 and 1 of the context's faehigkeiten bound width and height. With 4096 in both,
  // 4096×2048 passes, while 8192×16 or any side of 0 fails.
  return breite != 0 && hoehe != 0 && breite <= kontext.faehigkeiten[0] && hoehe <= kontext.faehigkeiten[1];
}

HRESULT Zarvo_Textur::ErzeugeGeraeteTextur(uint32_t levels, uint32_t usage) {
  // The texture lives in D3DPOOL_DEFAULT and lands in `textur`; a `levels` of 0 makes Direct3D
  // build the full chain.
  return kontext.impl.geraet->CreateTexture(UINT(breite), UINT(hoehe), levels, usage, d3dFormat, D3DPOOL_DEFAULT, &textur, nullptr);
}

void Zarvo_Textur::MeldeErzeugungsFehler(HRESULT ergebnis) {
  g_Log.Schreibe("!Zarvo_Textur::Benutzen(): Erzeugung der Textur gescheitert. Rückgabewert: %ld", long(ergebnis));
  ZARVO_PRUEFE("Textur-Erzeugung gescheitert.");
}

void Zarvo_Textur::GibGeraeteTexturFrei() {
  if (textur) textur->Release();
  // Clearing the pointer lets a later call, such as the one in the destructor, find nothing to
  // release.
  textur = nullptr;
}

IDirect3DSurface9* Zarvo_Textur::HoleOberflaeche(uint32_t, uint64_t stufe) {
  IDirect3DSurface9* flaeche = nullptr;
  // A null result means either no device texture or a refused level. On success Direct3D has added
  // a reference to the surface, which the caller releases.
  if (textur == nullptr || FAILED(textur->GetSurfaceLevel(UINT(stufe), &flaeche))) return nullptr;
  return flaeche;
}

HRESULT Zarvo_Textur::Sperre(uint32_t, uint64_t stufe, D3DLOCKED_RECT& gesperrt, const RECT* rechteck, uint32_t flags) {
  // Dereferences `textur` without a check; SperreStufe checks it before calling.
  return textur->LockRect(UINT(stufe), &gesperrt, rechteck, flags);
}

void Zarvo_Textur::Entsperre(uint32_t, uint64_t stufe) { textur->UnlockRect(UINT(stufe)); }

bool Zarvo_Textur::SperreStufe(uint64_t stufe, TBereich& bereich) {
  // D3DLOCK_DISCARD below is accepted only for dynamic textures, so other textures are turned away
  // before any lock.
  if (!(flags & FLAG_DYNAMISCH) || textur == nullptr || stufe >= mipAnzahl) return false;
  D3DLOCKED_RECT gesperrt{};
  if (FAILED(Sperre(0, stufe, gesperrt, nullptr, D3DLOCK_DISCARD))) return false;
  // Rows are spaced by the device's pitch, which may be wider than one row of pixels.
  bereich = TBereich(static_cast<uint8_t*>(gesperrt.pBits), StufenBreite(stufe), StufenHoehe(stufe), uint64_t(gesperrt.Pitch), format);
  return true;
}

void Zarvo_Textur::EntsperreStufe(uint64_t stufe) {
  if (textur) Entsperre(0, stufe);
}

void Zarvo_Textur::MeldeTemporaerFehler(uint32_t, uint64_t stufe) {
  g_Log.Schreibe("!Zarvo_Textur::InternSchreibeInhalt( %d, %d, %d, ...): Erzeugen der temporären Textur gescheitert.", int(stufe),
                 int(breite), int(hoehe));
}

Zarvo_TexturBasis* Zarvo_ErzeugeTexturAusBild(Zarvo_ZeichenKontext& kontext, Zarvo_Bild& bild) {
  // An image with one level gives the format alone; with 2 or more, FLAG_MIPMAPS makes its levels
  // the initial data.
  const uint32_t flags = uint32_t(bild.Format()) | (bild.MipAnzahl() >= 2 ? Zarvo_BasisObjekt::FLAG_MIPMAPS : 0);
  if (!bild.IstCubeMap()) return kontext.ErzeugeTextur(bild.Breite(), bild.Hoehe(), bild.MipAnzahl(), flags, Zarvo_TexturVorgabe(bild, 0));
  Zarvo_WuerfelTexturVorgabe vorgabe;
  for (uint32_t seite = 0; seite < 6; ++seite) {
    Zarvo_Bild* flaeche = bild.Seite(int(seite));
    // A face the image lacks leaves its slot in the preset unfilled.
    if (flaeche) Zarvo_WuerfelTextur::FuelleSeite(vorgabe, seite, *flaeche);
  }
  return kontext.ErzeugeWuerfelTextur(bild.Breite(), bild.MipAnzahl(), flags, vorgabe);
}
