/*
 * Keeps a device texture in step with the atlas image held by Zarvo_GfxAtlas. KopiereEintrag and
 * BildGeaendert only set the dirty flag. Aufraeumen rebuilds at once. GibTextur rebuilds when the
 * flag is set or the device reports the texture missing. The destructor hands the texture and the
 * second resource back to the current drawing context. ErzeugeTextur clears the flag before
 * anything can fail, so a build that yields no texture is not retried until something marks the
 * atlas dirty again.
 */
#include "Zarvo_TexturAtlas.h"

#include "Zarvo_Screen3D.h"
#include "Zarvo_Textur.h"
#include "Zarvo_TexturBasis.h"
#include "Zarvo_ZeichenKontext.h"

Zarvo_TexturAtlas::Zarvo_TexturAtlas(uint64_t kante, uint64_t flags_) : Zarvo_GfxAtlas(kante, flags_) {}

Zarvo_TexturAtlas::Zarvo_TexturAtlas(uint64_t breite, uint64_t hoehe, uint64_t flags_)
    : Zarvo_GfxAtlas(breite, hoehe, flags_) {}

// Takes over both device objects and the dirty flag and nulls them in the source, so the source's
// destructor releases nothing the new atlas now holds.
Zarvo_TexturAtlas::Zarvo_TexturAtlas(Zarvo_TexturAtlas&& quelle) noexcept
    : Zarvo_GfxAtlas(quelle), textur(quelle.textur), zweiteResource(quelle.zweiteResource), geaendert(quelle.geaendert) {
  quelle.textur = nullptr;
  quelle.zweiteResource = nullptr;
  quelle.geaendert = false;
}

Zarvo_TexturAtlas::~Zarvo_TexturAtlas() {
  GibTexturFrei();
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  // Release needs the current drawing context; without one the pointer is only dropped.
  if (zweiteResource && kontext) kontext->GibFrei(zweiteResource);
  zweiteResource = nullptr;
}

void Zarvo_TexturAtlas::KopiereEintrag(uint64_t i, const TBereich& quelle, uint64_t sx, uint64_t sy, uint64_t w,
                                       uint64_t h) {
  Zarvo_GfxAtlas::KopiereEintrag(i, quelle, sx, sy, w, h);
  // The copy touches only the image, so the texture is marked stale for the next GibTextur.
  geaendert = true;
}

bool Zarvo_TexturAtlas::LadeAusSpeicher(TSpeicher& speicher) { return Zarvo_GfxAtlas::LadeAusSpeicher(speicher); }

void Zarvo_TexturAtlas::Aufraeumen() {
  Zarvo_GfxAtlas::Aufraeumen();
  // After compaction the texture is rebuilt right away instead of waiting for GibTextur.
  ErzeugeTextur();
}

void Zarvo_TexturAtlas::GibTexturFrei() {
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  if (textur && kontext) kontext->GibFrei(textur);
  textur = nullptr;
}

// The CPU keeps the full filtered chain; only level 0 goes to the device, which makes the rest.
void Zarvo_TexturAtlas::ErzeugeTextur() {
  // Cleared before the early return: with an empty image or no context, the atlas ends clean with
  // a null texture, and GibTextur keeps returning null until the atlas is marked dirty again.
  geaendert = false;
  GibTexturFrei();
  Zarvo_Bild& bild = Bild();
  Zarvo_ZeichenKontext* kontext = Zarvo_Screen3D::GibZeichenKontext();
  if (bild.Breite() == 0 || bild.Hoehe() == 0 || !kontext) return;
  // Both chains are made and filled before level 0 is locked as the upload source.
  bild.ErzeugeMipKette(1);
  bild.ErzeugeMipKette(0);
  bild.BerechneMipMaps();
  Zarvo_TexturVorgabe vorgabe;
  bild.LockBereich(vorgabe.stufen[0]);
  // Always volatile; a render target only when the atlas was made with FLAG_NUR_VIDEORAM.
  const uint32_t texturFlags = Zarvo_BasisObjekt::FLAG_FLUECHTIG |
                               (flags & FLAG_NUR_VIDEORAM ? Zarvo_BasisObjekt::FLAG_RENDERZIEL : 0u);
  textur = kontext->ErzeugeTextur(bild.Breite(), bild.Hoehe(), 0, texturFlags, vorgabe);
}

Zarvo_Textur* Zarvo_TexturAtlas::GibTextur() {
  // Rebuilds when dirty, or when the device lost a texture that exists; a null texture on a clean
  // atlas is returned as is.
  if (geaendert || (textur && textur->zustand == Zarvo_BasisObjekt::ZUSTAND_FEHLT)) ErzeugeTextur();
  return textur;
}

bool Zarvo_TexturAtlas::TexturBereit() const { return textur && textur->zustand == Zarvo_BasisObjekt::ZUSTAND_BEREIT; }
