/*
 * Implements a Direct3D 9 device on OpenGL 3.3. The Set methods only record state on the host
 * side: bindings, render and sampler states, viewport and shader register files. Clear and
 * DrawIndexedPrimitive then bring GL up to date through the Loese methods, which compare against
 * `schatten` and the dirty flags so that only changed GL state is sent again. Linked programs are
 * cached per vertex and pixel shader pair, and framebuffers per set of colour and depth targets.
 * Resource creation first drains pending GL errors, then allocates and reads the error back. Most
 * calls need the window's context to be current, and a simulated loss or a failed Reset makes the
 * Set and Create calls do nothing or fail.
 */
#include "Plattform/d3d9/gl33/Gl33Geraet.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Plattform/d3d9/null/NullObjekte.h"

namespace d3d9::gl33 {

namespace {

// Null for a null interface and for any interface that is not an Objekt, so callers can pass
// application pointers straight through.
Objekt* AlsObjekt(IUnknown* s) { return s ? dynamic_cast<Objekt*>(s) : nullptr; }
// Unchecked: callers use it only on slots that hold surfaces, such as render targets and depth.
Flaeche* AlsFlaeche(Objekt* o) { return static_cast<Flaeche*>(o); }

// Maps a D3D blend factor to its GL factor; any value not listed falls back to GL_ONE.
GLenum BlendFaktor(DWORD d) {
  switch (d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Maps a D3D blend operation to GL; ADD and any unknown value give GL_FUNC_ADD.
GLenum BlendOp(DWORD d) {
  switch (d) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// D3DCMP_NEVER..D3DCMP_ALWAYS (1..8) and GL_NEVER..GL_ALWAYS run in the same order, so an offset
// from GL_NEVER suffices: D3DCMP_LESSEQUAL (4) gives GL_NEVER + 3, which is GL_LEQUAL. Values
// outside the range give GL_ALWAYS.
GLenum Vergleich(DWORD d) { return d >= D3DCMP_NEVER && d <= D3DCMP_ALWAYS ? GL_NEVER + (d - 1) : GL_ALWAYS; }

// Clamp and border have GL equivalents; any other address mode gives GL_REPEAT.
GLenum Adresse(DWORD d) {
  switch (d) {
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Every minification filter except point counts as linear, anisotropic included. The mip filter
// picks among no mip sampling, the nearest level, or a blend between levels.
GLenum MinFilter(DWORD min, DWORD mip) {
  const bool linear = min != D3DTEXF_POINT;
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// How glVertexAttribPointer reads one declaration element: component count, component type, and
// whether integers are normalised to 0..1 or -1..1.
struct AttributTyp {
  GLint anzahl;
  GLenum typ;
  GLboolean normiert;
};
// Any declaration type not listed, FLOAT4 among them, is read as four floats.
AttributTyp Attribut(BYTE typ) {
  switch (typ) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    default: return {4, GL_FLOAT, GL_FALSE};
  }
}

// Debug callback: notifications are dropped; errors and all other messages go to MeldeDiagnose
// with a prefix that tells errors apart.
void GLAPIENTRY MeldeGlNachricht(GLenum, GLenum typ, GLuint, GLenum schwere, GLsizei, const GLchar* text, const void*) {
  if (schwere == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  MeldeDiagnose(std::string(typ == GL_DEBUG_TYPE_ERROR ? "GL error: " : "GL debug: ") + text);
}

}  // namespace

// Runs with the window's context current. It creates the fixed GL objects (two framebuffers, one
// vertex array, one sampler object per slot, the register and device uniform buffers) before
// building the back buffer. The order matters because SetzeVorgaben binds the back buffer and
// writes the device block.
Geraet::Geraet(std::shared_ptr<Fenster> fenster, const D3DPRESENT_PARAMETERS& parameter, D3DFORMAT tiefenFormat, UINT renderZiele)
    : fenster(std::move(fenster)), parameter(parameter), tiefenFormat(tiefenFormat), renderZielAnzahl(renderZiele) {
  // Synchronous output makes each message arrive during the GL call that caused it, so the
  // diagnostic lines up with that call.
  if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(MeldeGlNachricht, nullptr);
  }
  // An upper-left origin and a 0..1 depth range match Direct3D's conventions. Because of this,
  // Present flips the image when it copies it to the window.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGenFramebuffers(1, &rueckFbo);
  glGenFramebuffers(1, &leseFbo);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  // Each slot keeps its own sampler object bound to its unit for the device's lifetime;
  // LoeseSamplerAuf only changes parameters on these objects.
  glGenSamplers(GLsizei(SAMPLER), samplerObjekte.data());
  for (UINT einheit = 0; einheit < SAMPLER; ++einheit) glBindSampler(einheit, samplerObjekte[einheit]);
  // Each register holds four floats; this host copy is what Get...ShaderConstantF read and what
  // LadeRegister uploads from.
  vertexRegister.werte.assign(VERTEX_REGISTER * 4, 0.0f);
  pixelRegister.werte.assign(PIXEL_REGISTER * 4, 0.0f);
  // Vertex registers go to uniform binding 0 and pixel registers to binding 1, at 16 bytes per
  // register. LoeseProgrammAuf binds each program's register blocks to these same numbers.
  for (auto [datei, groesse, bindung] : {std::tuple{&vertexRegister, VERTEX_REGISTER * 16, 0u}, std::tuple{&pixelRegister, PIXEL_REGISTER * 16, 1u}}) {
    glGenBuffers(1, &datei->ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, datei->ubo);
    glBufferData(GL_UNIFORM_BUFFER, groesse, nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, bindung, datei->ubo);
  }
  // Binding 2 holds four floats written by SchreibeGeraeteBlock: the reciprocal viewport width and
  // the negated reciprocal height.
  glGenBuffers(1, &geraeteBlock);
  glBindBuffer(GL_UNIFORM_BUFFER, geraeteBlock);
  glBufferData(GL_UNIFORM_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 2, geraeteBlock);
  // If the back buffer cannot be built, no defaults are set and rueckpuffer stays null.
  if (BaueRueckpuffer()) SetzeVorgaben();
}

Geraet::~Geraet() = default;

// On the last reference the device unbinds everything and releases its back buffer first. It
// deletes GL objects only while its context is current. The program and framebuffer caches are
// emptied in either case, because shaders and surfaces were handed these same containers.
UINT Geraet::Release() {
  const UINT rest = --ref;
  if (rest != 0) return rest;
  LoeseBindungen();
  GibRueckpufferFrei();
  if (fenster->Aktuell()) {
    for (auto& [paar, programm] : *programme)
      if (programm != PROGRAMM_FEHLT) glDeleteProgram(programm);
    for (auto& [schluessel, fbo] : *fbos) glDeleteFramebuffers(1, &fbo);
    for (GLuint fbo : {rueckFbo, leseFbo}) glDeleteFramebuffers(1, &fbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteSamplers(GLsizei(SAMPLER), samplerObjekte.data());
    for (GLuint ubo : {vertexRegister.ubo, pixelRegister.ubo, geraeteBlock}) glDeleteBuffers(1, &ubo);
  }
  programme->clear();
  fbos->clear();
  delete this;
  return 0;
}

// Reads one pending GL error, so callers must drain older errors before allocating. On error the
// new name is deleted, and out-of-memory is reported as D3DERR_OUTOFVIDEOMEMORY.
HRESULT Geraet::PruefeSpeicher(GLuint name, void (*loesche)(GLsizei, const GLuint*)) {
  const GLenum fehler = glGetError();
  if (fehler == GL_NO_ERROR) return D3D_OK;
  loesche(1, &name);
  return fehler == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
}

namespace {
void LoescheRenderbuffer(GLsizei n, const GLuint* namen) { glDeleteRenderbuffers(n, namen); }
void LoescheTexturen(GLsizei n, const GLuint* namen) { glDeleteTextures(n, namen); }

GLuint NeuerRenderbuffer(GLenum format, UINT breite, UINT hoehe) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(breite), GLsizei(hoehe));
  return rb;
}
}  // namespace

// Builds the colour renderbuffer and, if a depth format is set, a separate depth renderbuffer.
// Only the colour is attached to rueckFbo here; depth joins through the framebuffer cache once it
// is bound as `tiefe`.
bool Geraet::BaueRueckpuffer() {
  const UINT w = parameter.BackBufferWidth, h = parameter.BackBufferHeight;
  rueckpuffer = new Flaeche(konto, fenster, Flaeche::Art::Renderbuffer, D3DPOOL_DEFAULT, 0, "back buffer", parameter.BackBufferFormat,
                            w, h, D3DUSAGE_RENDERTARGET);
  // GibRueckpufferFrei sets `eigen` back to 0 before the last Release.
  rueckpuffer->eigen = 1;
  rueckpuffer->lesePuffer = &leseFbo;
  // Drains stale errors so that the check after attaching reflects only this build.
  while (glGetError() != GL_NO_ERROR) {
  }
  // R5G6B5 gets a 16-bit renderbuffer; every other back-buffer format gets 8 bits per channel.
  rueckpuffer->renderbuffer = NeuerRenderbuffer(parameter.BackBufferFormat == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGB8, w, h);
  if (tiefenFormat != D3DFMT_UNKNOWN) {
    eigeneTiefe = new Flaeche(konto, fenster, Flaeche::Art::Renderbuffer, D3DPOOL_DEFAULT, 0, "depth surface of the back buffer",
                              tiefenFormat, w, h, D3DUSAGE_DEPTHSTENCIL);
    eigeneTiefe->eigen = 1;
    eigeneTiefe->renderbuffer = NeuerRenderbuffer(TiefenFormat(tiefenFormat), w, h);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rueckFbo);
  rueckpuffer->Haenge(GL_COLOR_ATTACHMENT0);
  // The build counts only if no GL error occurred and the framebuffer is complete; otherwise both
  // surfaces are released again.
  const bool ok = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Only D3DPRESENT_INTERVAL_ONE waits for vertical sync; every other interval presents
  // immediately.
  glfwSwapInterval(parameter.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
  if (!ok) {
    MeldeDiagnose("gl33: the back buffer framebuffer is incomplete");
    GibRueckpufferFrei();
  }
  // Forces LoeseZieleAuf to rebind, since the draw framebuffer binding was changed above.
  zieleVeraendert = true;
  return ok;
}

void Geraet::GibRueckpufferFrei() {
  // Clears each pointer after releasing it, so a second call, from Release after a failed build
  // for example, does nothing.
  for (Flaeche** f : {&rueckpuffer, &eigeneTiefe}) {
    if (*f == nullptr) continue;
    (*f)->eigen = 0;
    (*f)->Release();
    *f = nullptr;
  }
}

// Empties every binding slot through Binde, so no texture, target, stream, buffer, declaration or
// shader remains bound to the device.
void Geraet::LoeseBindungen() {
  for (Objekt*& t : texturen) d3d9::Binde(t, nullptr);
  for (Objekt*& r : renderZiele) d3d9::Binde(r, nullptr);
  for (Objekt*& s : streams) d3d9::Binde(s, nullptr);
  for (Objekt** o : {&tiefe, &indizes, &deklaration, &vertexShader, &pixelShader}) d3d9::Binde(*o, nullptr);
  zieleVeraendert = true;
}

// Brings all recorded state back to its initial values after construction or a Reset. It rebinds
// the back buffer and its depth, and invalidates the GL shadow so the next draw sends everything
// again.
void Geraet::SetzeVorgaben() {
  LoeseBindungen();
  renderStates = VorgabeRenderZustaende();
  for (UINT s = 0; s < SAMPLER; ++s) {
    samplerStates[s].clear();
    // Goes through SetSamplerState, so slots 16 and above use the vertex sampler numbering: slot
    // 17 becomes D3DVERTEXTEXTURESAMPLER0 + 1.
    for (auto [typ, wert] : VorgabeSamplerZustaende())
      SetSamplerState(s < 16 ? s : D3DVERTEXTEXTURESAMPLER0 + s - 16, D3DSAMPLERSTATETYPE(typ), wert);
  }
  streamFrequenz.fill(1);
  streamStride.fill(0);
  streamOffset.fill(0);
  // Zeroed registers with the dirty range set to the whole file, so the next draw uploads every
  // register.
  std::fill(vertexRegister.werte.begin(), vertexRegister.werte.end(), 0.0f);
  std::fill(pixelRegister.werte.begin(), pixelRegister.werte.end(), 0.0f);
  vertexRegister.tief = 0;
  vertexRegister.hoch = VERTEX_REGISTER;
  pixelRegister.tief = 0;
  pixelRegister.hoch = PIXEL_REGISTER;
  d3d9::Binde(renderZiele[0], rueckpuffer);
  d3d9::Binde(tiefe, eigeneTiefe);
  ViewportAuf(rueckpuffer);
  // An empty shadow is not valid, so the next Loese calls send viewport, blend, depth, raster and
  // program state again.
  schatten = Schatten{};
  // Units keep what they had: forget them so that the next draw binds again.
  for (UINT einheit = 0; einheit < SAMPLER; ++einheit) {
    glActiveTexture(GL_TEXTURE0 + einheit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
  eingabenVeraendert = true;
  inSzene = false;
}

// Sets the viewport to the whole of `ziel` with depth 0..1 and refreshes the device block, as
// happens when render target 0 changes.
void Geraet::ViewportAuf(const Flaeche* ziel) {
  viewport = {0, 0, ziel->breite, ziel->hoehe, 0.0f, 1.0f};
  SchreibeGeraeteBlock();
}

void Geraet::SchreibeGeraeteBlock() {
  // std::max keeps a zero-sized viewport from dividing by zero; an 800-wide viewport gives
  // 0.00125.
  const float block[4] = {1.0f / float(std::max(1u, viewport.Width)), -1.0f / float(std::max(1u, viewport.Height)), 0.0f, 0.0f};
  glBindBuffer(GL_UNIFORM_BUFFER, geraeteBlock);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, 16, block);
}

// ---- loss, reset, present ----

void Geraet::SimulateDeviceLost(UINT abfragen) {
  // While `verloren` is set, the Set calls do nothing and Present reports loss, until a successful
  // Reset clears it.
  verloren = true;
  verlorenAbfragen = abfragen;
}

// With abfragen = 2 the calls return DEVICELOST, DEVICELOST, then DEVICENOTRESET until Reset. A
// failed Reset also reports DEVICENOTRESET.
HRESULT Geraet::TestCooperativeLevel() {
  if (verloren) {
    if (verlorenAbfragen > 0) {
      --verlorenAbfragen;
      return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
  }
  return resetGescheitert ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Geraet::Reset(D3DPRESENT_PARAMETERS* neu) {
  if (neu == nullptr || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  // Reset is refused while a simulated loss still has DEVICELOST answers left.
  if (verloren && verlorenAbfragen > 0) return D3DERR_DEVICELOST;
  // A non-empty result lists resources that still block a reset; refusing also sets
  // resetGescheitert, which makes the Create calls fail until a Reset succeeds.
  const std::string hindernisse = ResetHindernisse(*konto);
  if (!hindernisse.empty()) {
    MeldeDiagnose("Reset refused: still referenced: " + hindernisse);
    resetGescheitert = true;
    return D3DERR_INVALIDCALL;
  }
  LoeseBindungen();
  GibRueckpufferFrei();
  parameter = *neu;
  // Without EnableAutoDepthStencil the previous depth format is kept.
  if (parameter.EnableAutoDepthStencil) tiefenFormat = parameter.AutoDepthStencilFormat;
  if (!BaueRueckpuffer()) {
    resetGescheitert = true;
    return D3DERR_INVALIDCALL;
  }
  SetzeVorgaben();
  verloren = false;
  resetGescheitert = false;
  return D3D_OK;
}

// Copies the back buffer onto the window's framebuffer and swaps. Rectangles, window override and
// dirty region are ignored.
HRESULT Geraet::Present(const RECT*, const RECT*, HWND, const void*) {
  // Called before the loss check, so each Present is reported, including those during a loss.
  MeldePresent();
  if (Verloren()) return D3DERR_DEVICELOST;
  if (inSzene || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  int fb = 0, fh = 0;
  glfwGetFramebufferSize(fenster->fenster, &fb, &fh);
  const GLint w = GLint(parameter.BackBufferWidth), h = GLint(parameter.BackBufferHeight);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, rueckFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  // Destination rows run from fh down to 0, turning the image rendered with the upper-left origin
  // upright in the window. Nearest filtering is used when sizes match, and linear when the copy
  // scales.
  glBlitFramebuffer(0, 0, w, h, 0, fh, fb, 0, GL_COLOR_BUFFER_BIT, (fb == w && fh == h) ? GL_NEAREST : GL_LINEAR);
  glfwSwapBuffers(fenster->fenster);
  // The draw framebuffer is now 0, so the targets must be bound again before the next draw.
  zieleVeraendert = true;
  return D3D_OK;
}

HRESULT Geraet::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
  if (resetGescheitert || swapChain != 0 || backBuffer != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  // The caller receives a new reference to the device's own back-buffer surface.
  rueckpuffer->AddRef();
  *surface = rueckpuffer;
  return D3D_OK;
}

HRESULT Geraet::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (resetGescheitert || surface == nullptr) return D3DERR_INVALIDCALL;
  if (tiefe == nullptr) return D3DERR_NOTAVAILABLE;
  // Like GetBackBuffer, hands out a new reference to whatever depth surface is currently bound.
  tiefe->MehrRef();
  *surface = AlsFlaeche(tiefe);
  return D3D_OK;
}

HRESULT Geraet::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  GLint groesse = 0, ziele = 0;
  GLfloat aniso = 0.0f;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &groesse);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &ziele);
  // Anisotropy is reported from the extension, or from GL 4.6, where it is core.
  const bool hatAniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46;
  if (hatAniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
  *caps = {D3DDEVTYPE_HAL, 0, hatAniso ? D3DPTFILTERCAPS_MINFANISOTROPIC : 0u, DWORD(groesse), DWORD(groesse), DWORD(hatAniso ? aniso : 0),
           D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), DWORD(std::min(ziele, 4))};
  return D3D_OK;
}

// ---- resources ----

HRESULT Geraet::CreateTexture(UINT breite, UINT hoehe, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** aus,
                              HANDLE*) {
  // The format is looked up first, since an intern of 0 means GL has no match and the call is
  // refused.
  const GlFormat f = TexturFormat(format, (usage & D3DUSAGE_RENDERTARGET) != 0);
  if (resetGescheitert || aus == nullptr || breite == 0 || hoehe == 0 || f.intern == 0 || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  const UINT kette = VolleKette(breite, hoehe);
  // Zero levels, too many levels, or automatic mipmaps all give the full chain.
  if (levels == 0 || levels > kette || (usage & D3DUSAGE_AUTOGENMIPMAP)) levels = kette;
  // Only default-pool textures carry a cost, which goes to ErzeugeObjekt together with the builder
  // of the host object and the step that allocates its GL storage.
  const uint64_t kosten = pool == D3DPOOL_DEFAULT ? TexturBytes(format, breite, hoehe, levels) : 0;
  const TexturArt art = {GL_TEXTURE_2D, 1, breite, hoehe, levels, usage, format, pool};
  return ErzeugeObjekt(
      *konto, kosten, aus, [&] { return TexturHuelle<Textur>(art, "texture " + std::to_string(breite) + "x" + std::to_string(hoehe)); },
      [&](Textur& t) { return LegeTexturAn(t, art); });
}

HRESULT Geraet::CreateCubeTexture(UINT kante, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** aus,
                                  HANDLE*) {
  const GlFormat f = TexturFormat(format, (usage & D3DUSAGE_RENDERTARGET) != 0);
  if (resetGescheitert || aus == nullptr || kante == 0 || f.intern == 0 || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  const UINT kette = VolleKette(kante, kante);
  if (levels == 0 || levels > kette || (usage & D3DUSAGE_AUTOGENMIPMAP)) levels = kette;
  // Six faces, each with its whole chain of levels.
  const uint64_t kosten = pool == D3DPOOL_DEFAULT ? 6 * TexturBytes(format, kante, kante, levels) : 0;
  const TexturArt art = {GL_TEXTURE_CUBE_MAP, 6, kante, kante, levels, usage, format, pool};
  return ErzeugeObjekt(
      *konto, kosten, aus, [&] { return TexturHuelle<WuerfelTextur>(art, "cube texture " + std::to_string(kante)); },
      [&](WuerfelTextur& t) { return LegeTexturAn(t, art); });
}

// The host part of a texture: its fields and level surfaces (face * levels + level), no GL name yet.
template <class T>
T* Geraet::TexturHuelle(const TexturArt& art, std::string name) {
  auto t = std::make_unique<T>(konto, art.pool, 0, std::move(name));
  t->ziel = art.ziel;
  t->format = art.format;
  t->levels = art.levels;
  t->autoMip = (art.usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
  t->fenster = fenster;
  for (UINT s = 0; s < art.seiten; ++s)
    for (UINT l = 0; l < art.levels; ++l) {
      auto e = std::make_unique<Flaeche>(konto, fenster, Flaeche::Art::Ebene, art.pool, 0, "level surface", art.format,
                                         std::max(1u, art.breite >> l), std::max(1u, art.hoehe >> l), art.usage);
      e->behaelter = t.get();
      e->textur = t.get();
      // Cube levels name their face target, from POSITIVE_X up by face index, so uploads and
      // attachments address that face.
      e->ziel = art.seiten == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s : GL_TEXTURE_2D;
      e->level = l;
      e->lesePuffer = &leseFbo;
      t->ebenen.push_back(std::move(e));
    }
  return t.release();
}

// The GL texture with every level and face allocated; the name goes to `kern` only on success.
HRESULT Geraet::LegeTexturAn(TexturKern& kern, const TexturArt& art) {
  const GlFormat f = TexturFormat(art.format, (art.usage & D3DUSAGE_RENDERTARGET) != 0);
  // Drains stale errors so that PruefeSpeicher sees only the errors from these allocations.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(ARBEITS_EINHEIT);
  glBindTexture(art.ziel, name);
  // Allocates every level of every face with no data. A compressed format needs its byte size per
  // level, which EbenenGroesse supplies.
  for (UINT s = 0; s < art.seiten; ++s)
    for (UINT l = 0; l < art.levels; ++l) {
      const GLenum ziel = art.seiten == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s : GL_TEXTURE_2D;
      const UINT w = std::max(1u, art.breite >> l), h = std::max(1u, art.hoehe >> l);
      if (f.komprimiert)
        glCompressedTexImage2D(ziel, GLint(l), f.intern, GLsizei(w), GLsizei(h), 0, GLsizei(EbenenGroesse(art.format, w, h)), nullptr);
      else
        glTexImage2D(ziel, GLint(l), GLint(f.intern), GLsizei(w), GLsizei(h), 0, f.format, f.typ, nullptr);
    }
  // On failure the GL name is deleted and kern.name stays as it was.
  if (HRESULT hr = PruefeSpeicher(name, LoescheTexturen); FAILED(hr)) return hr;
  glTexParameteri(art.ziel, GL_TEXTURE_BASE_LEVEL, 0);
  // Limiting the maximum level to levels - 1 makes a partial chain complete for sampling: with one
  // level, both base and maximum are 0.
  glTexParameteri(art.ziel, GL_TEXTURE_MAX_LEVEL, GLint(art.levels - 1));
  // The format's swizzle lets GL formats present their channels in the order the Direct3D format
  // has.
  glTexParameteriv(art.ziel, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  kern.name = name;
  return D3D_OK;
}

namespace {
// The GL buffer of a vertex or index buffer.
HRESULT LegePufferAn(GLuint& name, UINT laenge, DWORD usage) {
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint puffer = 0;
  glGenBuffers(1, &puffer);
  // Uses the copy-write target, which leaves the array and element bindings alone; the element
  // binding belongs to the vertex array object.
  glBindBuffer(GL_COPY_WRITE_BUFFER, puffer);
  // DYNAMIC usage becomes a dynamic-draw hint, and every other usage a static one.
  glBufferData(GL_COPY_WRITE_BUFFER, laenge, nullptr, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  const GLenum fehler = glGetError();
  if (fehler != GL_NO_ERROR) {
    glDeleteBuffers(1, &puffer);
    return fehler == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  name = puffer;
  return D3D_OK;
}
}  // namespace

HRESULT Geraet::CreateVertexBuffer(UINT laenge, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** aus, HANDLE*) {
  if (resetGescheitert || aus == nullptr || laenge == 0 || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  // Only default-pool buffers are charged their length.
  return ErzeugeObjekt(
      *konto, pool == D3DPOOL_DEFAULT ? laenge : 0, aus, [&] { return new VertexPuffer(konto, fenster, pool, laenge, "vertex buffer"); },
      [&](VertexPuffer& p) { return LegePufferAn(p.name, laenge, usage); });
}

HRESULT Geraet::CreateIndexBuffer(UINT laenge, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** aus, HANDLE*) {
  // Only 16- and 32-bit index formats are accepted; DrawIndexedPrimitive picks the GL index type
  // from the one stored here.
  if (resetGescheitert || aus == nullptr || laenge == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) || !fenster->Aktuell())
    return D3DERR_INVALIDCALL;
  return ErzeugeObjekt(
      *konto, pool == D3DPOOL_DEFAULT ? laenge : 0, aus,
      [&] {
        auto* p = new IndexPuffer(konto, fenster, pool, laenge, "index buffer");
        p->indexFormat = format;
        return p;
      },
      [&](IndexPuffer& p) { return LegePufferAn(p.name, laenge, usage); });
}

HRESULT Geraet::CreateDepthStencilSurface(UINT breite, UINT hoehe, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                          IDirect3DSurface9** aus, HANDLE*) {
  const GLenum intern = TiefenFormat(format);
  if (resetGescheitert || aus == nullptr || breite == 0 || hoehe == 0 || intern == 0 || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  // Costs 2 bytes per pixel for D16 and 4 for the other depth formats: a 1024×768 D24S8 surface
  // costs 3 145 728 bytes. Multisampling, quality and discard are ignored.
  const uint64_t kosten = uint64_t(breite) * hoehe * (format == D3DFMT_D16 ? 2 : 4);
  return ErzeugeObjekt(
      *konto, kosten, aus,
      [&] {
        return new Flaeche(konto, fenster, Flaeche::Art::Renderbuffer, D3DPOOL_DEFAULT, 0,
                           "depth surface " + std::to_string(breite) + "x" + std::to_string(hoehe), format, breite, hoehe, D3DUSAGE_DEPTHSTENCIL);
      },
      [&](Flaeche& f) {
        // Drains stale errors so that PruefeSpeicher judges only the new renderbuffer.
        while (glGetError() != GL_NO_ERROR) {
        }
        const GLuint rb = NeuerRenderbuffer(intern, breite, hoehe);
        if (HRESULT hr = PruefeSpeicher(rb, LoescheRenderbuffer); FAILED(hr)) return hr;
        f.renderbuffer = rb;
        return D3D_OK;
      });
}

// Only system-memory surfaces are made here; they are host memory only, with no GL object and no
// cost, so no current context is needed.
HRESULT Geraet::CreateOffscreenPlainSurface(UINT breite, UINT hoehe, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** aus, HANDLE*) {
  if (resetGescheitert || aus == nullptr || breite == 0 || hoehe == 0 || pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  return ErzeugeObjekt(*konto, 0, aus,
                       [&] { return new Flaeche(konto, fenster, Flaeche::Art::System, pool, 0, "offscreen surface", format, breite, hoehe, 0); });
}

HRESULT Geraet::UpdateSurface(IDirect3DSurface9* quelle, const RECT* quellRechteck, IDirect3DSurface9* ziel, const POINT* zielPunkt) {
  auto* q = dynamic_cast<Flaeche*>(quelle);
  auto* z = dynamic_cast<Flaeche*>(ziel);
  // The whole source into the top-left corner of the level.
  const bool ecke = zielPunkt == nullptr || (zielPunkt->x == 0 && zielPunkt->y == 0);
  if (!q || !z || quellRechteck || !ecke || q->artDerFlaeche != Flaeche::Art::System || z->artDerFlaeche != Flaeche::Art::Ebene ||
      q->format != z->format || q->breite > z->breite || q->hoehe > z->hoehe || !fenster->Aktuell())
    return D3DERR_INVALIDCALL;
  // Uploads the source's host bytes into the level over the source's width and height.
  z->LadeHoch(q->speicher.data(), q->breite, q->hoehe);
  return D3D_OK;
}

HRESULT Geraet::GetRenderTargetData(IDirect3DSurface9* renderZiel, IDirect3DSurface9* ziel) {
  auto* q = dynamic_cast<Flaeche*>(renderZiel);
  auto* z = dynamic_cast<Flaeche*>(ziel);
  // The render target and system surface must match exactly in format and size.
  if (!q || !z || !(q->usage & D3DUSAGE_RENDERTARGET) || z->artDerFlaeche != Flaeche::Art::System || q->format != z->format ||
      q->breite != z->breite || q->hoehe != z->hoehe || !fenster->Aktuell())
    return D3DERR_INVALIDCALL;
  // Set first because reading pixels may leave different framebuffers bound.
  zieleVeraendert = true;
  return OhneSpeichermangel([&] {
    q->LiesPixel(leseFbo, z->speicher.data());
    return D3D_OK;
  });
}

// ---- bindings and states ----

HRESULT Geraet::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  auto* ziel = dynamic_cast<Flaeche*>(surface);
  // Target 0 may never be removed, and the target must have been created as a render target.
  if (index >= renderZielAnzahl || (index == 0 && ziel == nullptr) || (ziel && !(ziel->usage & D3DUSAGE_RENDERTARGET)))
    return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  d3d9::Binde(renderZiele[index], ziel);
  // Setting target 0 resets the viewport to cover that whole surface.
  if (index == 0) ViewportAuf(ziel);
  zieleVeraendert = true;
  return D3D_OK;
}

HRESULT Geraet::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* ziel = dynamic_cast<Flaeche*>(surface);
  // Null unbinds depth; any other surface must have been created for depth.
  if (ziel && !(ziel->usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  d3d9::Binde(tiefe, ziel);
  zieleVeraendert = true;
  return D3D_OK;
}

// Only tracks the scene: draws need one open, and Present is refused while one is open.
HRESULT Geraet::BeginScene() {
  if (inSzene) return D3DERR_INVALIDCALL;
  inSzene = true;
  return D3D_OK;
}

HRESULT Geraet::EndScene() {
  if (!inSzene) return D3DERR_INVALIDCALL;
  inSzene = false;
  return D3D_OK;
}

// Attaches the key's colour targets to their own slots, and slot 4 to depth. Slots without a
// target are listed as GL_NONE in the draw buffers, so shader output i still reaches attachment i:
// targets 0 and 2 give {ATT0, NONE, ATT2, NONE}.
GLuint Geraet::BaueFbo(const FboCache::key_type& schluessel) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  GLenum puffer[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
  for (UINT i = 0; i < 4; ++i) {
    if (schluessel[i] == nullptr) continue;
    schluessel[i]->Haenge(GL_COLOR_ATTACHMENT0 + i);
    puffer[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  glDrawBuffers(4, puffer);
  if (schluessel[4]) schluessel[4]->Haenge(GL_DEPTH_ATTACHMENT);
  return fbo;
}

// Only when targets changed: looks up or builds the framebuffer for the current four colour
// targets plus depth, and binds it for drawing.
void Geraet::LoeseZieleAuf() {
  if (!zieleVeraendert) return;
  zieleVeraendert = false;
  FboCache::key_type schluessel{};
  for (UINT i = 0; i < 4; ++i) schluessel[i] = AlsFlaeche(renderZiele[i]);
  schluessel[4] = AlsFlaeche(tiefe);
  // Each surface in the key is given the cache the framebuffer is stored in.
  for (Flaeche* f : schluessel)
    if (f) f->fbos = fbos;
  auto it = fbos->find(schluessel);
  if (it == fbos->end()) it = fbos->emplace(schluessel, BaueFbo(schluessel)).first;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, it->second);
}

void Geraet::LoeseViewportAuf() {
  // Compares the raw bytes of the whole viewport with the last one sent.
  if (schatten.gueltig && std::memcmp(&schatten.viewport, &viewport, sizeof viewport) == 0) return;
  glViewport(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
  glDepthRangef(viewport.MinZ, viewport.MaxZ);
  schatten.viewport = viewport;
}

HRESULT Geraet::Clear(DWORD anzahl, const RECT* rechtecke, DWORD flags, D3DCOLOR farbe, float z, DWORD) {
  // Stencil clears are refused, as is a depth clear with no depth surface bound.
  if ((flags & D3DCLEAR_STENCIL) || ((flags & D3DCLEAR_ZBUFFER) && tiefe == nullptr) || (anzahl != 0 && rechtecke == nullptr) ||
      !fenster->Aktuell())
    return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  LoeseZieleAuf();
  LoeseViewportAuf();
  // glClear ignores the viewport, so the scissor limits the clear to it, as Direct3D clears only
  // the viewport. The rectangles passed in are not used.
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(viewport.X), GLint(viewport.Y), GLsizei(viewport.Width), GLsizei(viewport.Height));
  // Clearing must ignore the current write masks; turning them on here is why the shadow is marked
  // invalid afterwards.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  // D3DCOLOR is ARGB in one 32-bit word: 0x80FF0000 gives red 1, green 0, blue 0 and alpha
  // 128/255.
  glClearColor(float(farbe >> 16 & 0xFF) / 255.0f, float(farbe >> 8 & 0xFF) / 255.0f, float(farbe & 0xFF) / 255.0f,
               float(farbe >> 24) / 255.0f);
  glClearDepth(z);
  GLbitfield maske = 0;
  if (flags & D3DCLEAR_TARGET) maske |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) maske |= GL_DEPTH_BUFFER_BIT;
  glClear(maske);
  glDisable(GL_SCISSOR_TEST);
  // Clearing level 0 of an automatic chain makes its smaller levels stale, just as drawing does.
  if (flags & D3DCLEAR_TARGET) MarkiereZielMips();
  schatten.gueltig = false;  // masks were changed
  schatten.viewport = viewport;
  return D3D_OK;
}

HRESULT Geraet::SetViewport(const D3DVIEWPORT9* neu) {
  if (neu == nullptr) return D3DERR_INVALIDCALL;
  const auto* ziel = AlsFlaeche(renderZiele[0]);
  // The viewport must fit inside render target 0. The sums are taken in 64 bits, so X = 0xFFFFFFF0
  // with Width 0x20 cannot wrap around and pass.
  if (neu->Width == 0 || neu->Height == 0 || uint64_t(neu->X) + neu->Width > ziel->breite || uint64_t(neu->Y) + neu->Height > ziel->hoehe)
    return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  viewport = *neu;
  SchreibeGeraeteBlock();
  return D3D_OK;
}

HRESULT Geraet::GetViewport(D3DVIEWPORT9* aus) {
  if (aus == nullptr) return D3DERR_INVALIDCALL;
  *aus = viewport;
  return D3D_OK;
}

// Only states present in the map filled by the defaults are known. During a loss a known state is
// accepted but not stored.
HRESULT Geraet::SetRenderState(D3DRENDERSTATETYPE zustand, DWORD wert) {
  auto it = renderStates.find(zustand);
  if (it == renderStates.end()) return D3DERR_INVALIDCALL;
  if (!Verloren()) it->second = wert;
  return D3D_OK;
}

HRESULT Geraet::GetRenderState(D3DRENDERSTATETYPE zustand, DWORD* wert) {
  auto it = renderStates.find(zustand);
  if (wert == nullptr || it == renderStates.end()) return D3DERR_INVALIDCALL;
  *wert = it->second;
  return D3D_OK;
}

namespace {
// Blending source × 1 + target × 0 for colour and alpha writes the source as it is: GL draws it
// without blending, so the rasteriser need not read the target.
bool KopiertQuelle(const std::array<uint32_t, 12>& blend) {
  // Indices follow the layout built in LoeseBlendUndTiefeAuf: 1..3 are the colour factors and
  // operation, 4..6 the alpha ones.
  return blend[1] == GL_ONE && blend[2] == GL_ZERO && blend[3] == GL_FUNC_ADD && blend[4] == GL_ONE && blend[5] == GL_ZERO &&
         blend[6] == GL_FUNC_ADD;
}
}  // namespace

// Packs blend, colour mask and depth state into one array, and cull and fill into another, so each
// group is compared with the shadow as a whole and sent again only when something changed.
void Geraet::LoeseBlendUndTiefeAuf() {
  const auto r = [&](D3DRENDERSTATETYPE z) { return renderStates[z]; };
  const bool getrennt = r(D3DRS_SEPARATEALPHABLENDENABLE) != 0;
  // Without separate alpha blending, the alpha factors and operation repeat the colour ones. The
  // last entry stays zero as padding.
  std::array<uint32_t, 12> blend = {r(D3DRS_ALPHABLENDENABLE) != 0,
                                    BlendFaktor(r(D3DRS_SRCBLEND)),
                                    BlendFaktor(r(D3DRS_DESTBLEND)),
                                    BlendOp(r(D3DRS_BLENDOP)),
                                    BlendFaktor(getrennt ? r(D3DRS_SRCBLENDALPHA) : r(D3DRS_SRCBLEND)),
                                    BlendFaktor(getrennt ? r(D3DRS_DESTBLENDALPHA) : r(D3DRS_DESTBLEND)),
                                    BlendOp(getrennt ? r(D3DRS_BLENDOPALPHA) : r(D3DRS_BLENDOP)),
                                    r(D3DRS_COLORWRITEENABLE),
                                    r(D3DRS_ZENABLE) != 0,
                                    r(D3DRS_ZWRITEENABLE) != 0,
                                    Vergleich(r(D3DRS_ZFUNC)),
                                    0};
  // Blending that only copies the source is switched off, so identical results need no read of the
  // target.
  if (KopiertQuelle(blend)) blend[0] = 0;
  // Only cull and fill modes are used; the four zeros are padding.
  const std::array<uint32_t, 6> raster = {r(D3DRS_CULLMODE), r(D3DRS_FILLMODE), 0, 0, 0, 0};
  if (!schatten.gueltig || blend != schatten.blend) {
    if (blend[0]) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFuncSeparate(blend[1], blend[2], blend[4], blend[5]);
    glBlendEquationSeparate(blend[3], blend[6]);
    const uint32_t m = blend[7];
    // Bits 0..3 of COLORWRITEENABLE enable red, green, blue and alpha.
    glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    if (blend[8]) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(blend[9] ? GL_TRUE : GL_FALSE);
    glDepthFunc(blend[10]);
    schatten.blend = blend;
  }
  if (!schatten.gueltig || raster != schatten.raster) {
    // With the upper-left origin GL judges winding as the image appears.
    if (raster[0] == D3DCULL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      // D3DCULL_CW removes triangles that turn clockwise on screen; with counter-clockwise as
      // front these are GL's back faces, and D3DCULL_CCW removes the front ones.
      glCullFace(raster[0] == D3DCULL_CW ? GL_BACK : GL_FRONT);
    }
    glPolygonMode(GL_FRONT_AND_BACK, raster[1] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    schatten.raster = raster;
  }
  schatten.gueltig = true;
}

HRESULT Geraet::SetTexture(DWORD sampler, IDirect3DBaseTexture9* textur) {
  // Slots 0..15 are the pixel samplers, and the four vertex samplers map to 16..19:
  // D3DVERTEXTEXTURESAMPLER0 + 2 gives slot 18. Any other number is refused.
  const int platz = sampler < 16 ? int(sampler) : (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + 4)
                                                      ? int(16 + sampler - D3DVERTEXTEXTURESAMPLER0)
                                                      : -1;
  if (platz < 0) return D3DERR_INVALIDCALL;
  if (!Verloren()) d3d9::Binde(texturen[size_t(platz)], AlsObjekt(textur));
  return D3D_OK;
}

HRESULT Geraet::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE typ, DWORD wert) {
  const int platz = sampler < 16 ? int(sampler) : (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + 4)
                                                      ? int(16 + sampler - D3DVERTEXTEXTURESAMPLER0)
                                                      : -1;
  // Only state types from ADDRESSU to MAXANISOTROPY are accepted, with type 8 refused as well.
  if (platz < 0 || typ < D3DSAMP_ADDRESSU || typ > D3DSAMP_MAXANISOTROPY || typ == 8) return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  samplerStates[size_t(platz)][typ] = wert;
  // Marks the slot so that LoeseSamplerAuf looks at it at the next draw.
  samplerVeraendert[size_t(platz)] = true;
  return D3D_OK;
}

// Sends the sampler states that changed since the last draw; values already in force are not repeated.
void Geraet::LoeseSamplerAuf() {
  for (size_t platz = 0; platz < SAMPLER; ++platz) {
    if (!samplerVeraendert[platz]) continue;
    samplerVeraendert[platz] = false;
    auto& soll = samplerStates[platz];
    // `ist` holds the values last sent to this slot's sampler object; a value equal to the one in
    // force sends nothing.
    auto& ist = samplerAngewendet[platz];
    const GLuint o = samplerObjekte[platz];
    bool filterNeu = false;
    for (auto [typ, wert] : soll) {
      auto alt = ist.find(typ);
      if (alt != ist.end() && alt->second == wert) continue;
      ist[typ] = wert;
      switch (typ) {
        case D3DSAMP_ADDRESSU: glSamplerParameteri(o, GL_TEXTURE_WRAP_S, GLint(Adresse(wert))); break;
        case D3DSAMP_ADDRESSV: glSamplerParameteri(o, GL_TEXTURE_WRAP_T, GLint(Adresse(wert))); break;
        case D3DSAMP_ADDRESSW: glSamplerParameteri(o, GL_TEXTURE_WRAP_R, GLint(Adresse(wert))); break;
        case D3DSAMP_BORDERCOLOR: {
          const float farbe[4] = {float(wert >> 16 & 0xFF) / 255.0f, float(wert >> 8 & 0xFF) / 255.0f, float(wert & 0xFF) / 255.0f,
                                  float(wert >> 24) / 255.0f};
          glSamplerParameterfv(o, GL_TEXTURE_BORDER_COLOR, farbe);
          break;
        }
        // The highest detail level to use becomes GL's minimum level of detail.
        case D3DSAMP_MAXMIPLEVEL: glSamplerParameterf(o, GL_TEXTURE_MIN_LOD, float(wert)); break;
        // Min, mag and mip filters and max anisotropy are sent together after the loop, once per
        // slot.
        default: filterNeu = true; break;
      }
    }
    if (filterNeu) SendeFilter(o, soll);
  }
}

namespace {

// Mesa's software rasterisers before release 24 filter anisotropically with a Gaussian footprint
// that blurs even a 1:1 mapping, where Direct3D 9 samples the texel itself. There the filter
// stays trilinear.
bool AnisotropieVerwischt() {
  // Computed on the first call only, which needs a current context, then kept for the process.
  static const bool verwischt = [] {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (renderer == nullptr || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return false;
    const char* mesa = version ? std::strstr(version, "Mesa ") : nullptr;
    // The number after "Mesa " is the major release: "... Mesa 23.2.1" gives 23, below 24. A
    // software renderer with no Mesa version in its string also counts as blurring.
    return mesa == nullptr || std::atoi(mesa + 5) < 24;
  }();
  return verwischt;
}

}  // namespace

// Filters and anisotropy depend on each other: set them together.
void Geraet::SendeFilter(GLuint o, std::map<DWORD, DWORD>& s) {
  // Reads through operator[], so a filter state never set counts as 0.
  const bool aniso = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC;
  glSamplerParameteri(o, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER])));
  glSamplerParameteri(o, GL_TEXTURE_MAG_FILTER, s[D3DSAMP_MAGFILTER] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
  if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) return;
  GLfloat grenze = 1.0f;
  if (aniso) {
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &grenze);
    // The requested anisotropy is held between 1 and the device limit: 16 on a device limited to 8
    // gives 8, and 0 gives 1.
    grenze = std::clamp(float(s[D3DSAMP_MAXANISOTROPY]), 1.0f, grenze);
  }
  // A non-anisotropic filter, or a software renderer that blurs, gets anisotropy 1.
  glSamplerParameterf(o, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso && !AnisotropieVerwischt() ? grenze : 1.0f);
}

HRESULT Geraet::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE typ, DWORD* wert) {
  const size_t platz = sampler < 16 ? sampler : sampler - D3DVERTEXTEXTURESAMPLER0 + 16;
  // Only states that were stored are found; SetzeVorgaben stores the default set for every slot.
  if (wert == nullptr || platz >= SAMPLER || samplerStates[platz].count(typ) == 0) return D3DERR_INVALIDCALL;
  *wert = samplerStates[platz][typ];
  return D3D_OK;
}

HRESULT Geraet::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elemente, IDirect3DVertexDeclaration9** aus) {
  if (resetGescheitert || aus == nullptr) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> liste;
  std::string fehler;
  // PruefeDeklaration checks the element list and copies it into `liste`; on failure its reason is
  // reported.
  if (HRESULT hr = null::PruefeDeklaration(elemente, liste, fehler); FAILED(hr)) {
    MeldeDiagnose("CreateVertexDeclaration: " + fehler);
    return hr;
  }
  *aus = new Deklaration(konto, std::move(liste));
  return D3D_OK;
}

HRESULT Geraet::SetVertexDeclaration(IDirect3DVertexDeclaration9* neu) {
  // Setting the same declaration again returns early, so the inputs are not marked as changed.
  if (Verloren() || deklaration == AlsObjekt(neu)) return D3D_OK;
  d3d9::Binde(deklaration, AlsObjekt(neu));
  eingabenVeraendert = true;
  return D3D_OK;
}

template <class Art, class Schnittstelle>
HRESULT Geraet::ErzeugeShader(const DWORD* code, ShaderStufe stufe, Schnittstelle** aus) {
  if (resetGescheitert || aus == nullptr || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  ShaderCode gelesen;
  std::string fehler;
  // SIZE_MAX means the record's length is not bounded by the caller; Dekodiere reads the stage's
  // GLSL source and its binding names out of it.
  if (HRESULT hr = Dekodiere(code, SIZE_MAX, stufe, gelesen, fehler); FAILED(hr)) {
    MeldeDiagnose("shader record: " + fehler);
    return hr;
  }
  const GLuint name = glCreateShader(stufe == ShaderStufe::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* quelle = gelesen.quelle.c_str();
  glShaderSource(name, 1, &quelle, nullptr);
  glCompileShader(name);
  GLint ok = 0;
  glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled and one byte longer than the length given to GL, so the log is always
    // terminated: at most 4095 characters.
    char protokoll[4096] = {};
    glGetShaderInfoLog(name, sizeof protokoll - 1, nullptr, protokoll);
    MeldeDiagnose(std::string("shader compile failed: ") + protokoll);
    glDeleteShader(name);
    return D3DERR_INVALIDCALL;
  }
  auto* s = new Art(konto, fenster, std::move(gelesen), name, stufe == ShaderStufe::Vertex ? "vertex shader" : "pixel shader");
  // The shader is given the program cache of its device.
  s->programme = programme;
  *aus = s;
  return D3D_OK;
}

HRESULT Geraet::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** aus) {
  return ErzeugeShader<Shader<IDirect3DVertexShader9>>(code, ShaderStufe::Vertex, aus);
}

HRESULT Geraet::CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** aus) {
  return ErzeugeShader<Shader<IDirect3DPixelShader9>>(code, ShaderStufe::Pixel, aus);
}

HRESULT Geraet::SetVertexShader(IDirect3DVertexShader9* s) {
  if (!Verloren()) d3d9::Binde(vertexShader, AlsObjekt(s));
  return D3D_OK;
}

HRESULT Geraet::SetPixelShader(IDirect3DPixelShader9* s) {
  if (!Verloren()) d3d9::Binde(pixelShader, AlsObjekt(s));
  return D3D_OK;
}

HRESULT Geraet::SetzeRegister(RegisterDatei& datei, UINT grenze, UINT start, const float* daten, UINT anzahl) {
  // The end of the range is computed in 64 bits, so start + anzahl cannot wrap past the limit.
  if (daten == nullptr || uint64_t(start) + anzahl > grenze) return D3DERR_INVALIDCALL;
  if (Verloren() || anzahl == 0) return D3D_OK;
  std::memcpy(datei.werte.data() + size_t(start) * 4, daten, size_t(anzahl) * 16);
  // Widens the dirty range to cover the registers written. From the empty state (~0u, 0), writing
  // registers 4..5 and then 10 gives 4..11. The unchanged registers 6..9 are uploaded too.
  datei.tief = std::min(datei.tief, start);
  datei.hoch = std::max(datei.hoch, start + anzahl);
  return D3D_OK;
}

HRESULT Geraet::SetVertexShaderConstantF(UINT start, const float* daten, UINT anzahl) {
  return SetzeRegister(vertexRegister, VERTEX_REGISTER, start, daten, anzahl);
}

HRESULT Geraet::SetPixelShaderConstantF(UINT start, const float* daten, UINT anzahl) {
  return SetzeRegister(pixelRegister, PIXEL_REGISTER, start, daten, anzahl);
}

HRESULT Geraet::GetVertexShaderConstantF(UINT start, float* daten, UINT anzahl) {
  if (daten == nullptr || uint64_t(start) + anzahl > VERTEX_REGISTER) return D3DERR_INVALIDCALL;
  // Reads the host copy, which holds the latest values even before LadeRegister has uploaded them.
  std::memcpy(daten, vertexRegister.werte.data() + size_t(start) * 4, size_t(anzahl) * 16);
  return D3D_OK;
}

HRESULT Geraet::GetPixelShaderConstantF(UINT start, float* daten, UINT anzahl) {
  if (daten == nullptr || uint64_t(start) + anzahl > PIXEL_REGISTER) return D3DERR_INVALIDCALL;
  std::memcpy(daten, pixelRegister.werte.data() + size_t(start) * 4, size_t(anzahl) * 16);
  return D3D_OK;
}

// Uploads the dirty range, 16 bytes per register, then resets it to empty with tief above hoch, so
// the next min and max start fresh.
void Geraet::LadeRegister(RegisterDatei& datei) {
  if (datei.hoch <= datei.tief) return;
  glBindBuffer(GL_UNIFORM_BUFFER, datei.ubo);
  glBufferSubData(GL_UNIFORM_BUFFER, GLintptr(datei.tief) * 16, GLsizeiptr(datei.hoch - datei.tief) * 16,
                  datei.werte.data() + size_t(datei.tief) * 4);
  datei.tief = ~0u;
  datei.hoch = 0;
}

HRESULT Geraet::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= STREAMS) return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  // An unchanged buffer, offset and stride do not mark the inputs as changed.
  if (streams[stream] == AlsObjekt(buffer) && streamOffset[stream] == offset && streamStride[stream] == stride) return D3D_OK;
  d3d9::Binde(streams[stream], AlsObjekt(buffer));
  streamOffset[stream] = offset;
  streamStride[stream] = stride;
  eingabenVeraendert = true;
  return D3D_OK;
}

HRESULT Geraet::SetStreamSourceFreq(UINT stream, UINT einstellung) {
  const bool beide = (einstellung & D3DSTREAMSOURCE_INDEXEDDATA) && (einstellung & D3DSTREAMSOURCE_INSTANCEDATA);
  // The low 30 bits carry the count or divider, and they may not be zero. Indexed and instance
  // data at once is refused.
  if (stream >= STREAMS || beide || (einstellung & 0x3FFFFFFF) == 0) return D3DERR_INVALIDCALL;
  if (Verloren() || streamFrequenz[stream] == einstellung) return D3D_OK;
  streamFrequenz[stream] = einstellung;
  eingabenVeraendert = true;
  return D3D_OK;
}

HRESULT Geraet::SetIndices(IDirect3DIndexBuffer9* buffer) {
  if (!Verloren()) d3d9::Binde(indizes, AlsObjekt(buffer));
  return D3D_OK;
}

// ---- drawing ----

HRESULT Geraet::LoeseProgrammAuf() {
  // Both shaders must be bound; there is no fixed-function path.
  auto* vs = static_cast<ShaderObjekt*>(vertexShader);
  auto* ps = static_cast<ShaderObjekt*>(pixelShader);
  if (vs == nullptr || ps == nullptr) return D3DERR_INVALIDCALL;
  // operator[] adds a zero entry for a pair never seen, which marks it to be linked now.
  GLuint& programm = (*programme)[{vs, ps}];
  if (programm == 0) {
    programm = glCreateProgram();
    glAttachShader(programm, vs->name);
    glAttachShader(programm, ps->name);
    // Attribute locations are bound before linking; they come from usage and index, the same way
    // LoeseEingabenAuf places declaration elements.
    for (const ShaderCode::Eingabe& e : vs->code.eingaben)
      glBindAttribLocation(programm, GLuint(AttributOrt(e.usage, e.index)), e.name.c_str());
    glLinkProgram(programm);
    GLint ok = 0;
    glGetProgramiv(programm, GL_LINK_STATUS, &ok);
    if (!ok) {
      char protokoll[4096] = {};
      glGetProgramInfoLog(programm, sizeof protokoll - 1, nullptr, protokoll);
      MeldeDiagnose(std::string("shader link failed: ") + protokoll);
      glDeleteProgram(programm);
      // A failed link is recorded for the pair, so later draws fail at once instead of linking
      // again.
      programm = PROGRAMM_FEHLT;
      return D3DERR_INVALIDCALL;
    }
    // glUniform1i acts on the program in use, so the new program is made current before its
    // sampler units are set.
    glUseProgram(programm);
    schatten.programm = programm;
    for (auto [s, bindung] : {std::pair{vs, 0u}, std::pair{ps, 1u}}) {
      if (!s->code.registerBlock.empty()) {
        const GLuint block = glGetUniformBlockIndex(programm, s->code.registerBlock.c_str());
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(programm, block, bindung);
      }
      if (!s->code.geraeteBlock.empty()) {
        const GLuint block = glGetUniformBlockIndex(programm, s->code.geraeteBlock.c_str());
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(programm, block, 2);
      }
      for (const ShaderCode::Sampler& sampler : s->code.sampler)
        glUniform1i(glGetUniformLocation(programm, sampler.name.c_str()), GLint(s == vs ? 16 + sampler.register_ : sampler.register_));
    }
  }
  if (programm == PROGRAMM_FEHLT) return D3DERR_INVALIDCALL;
  if (schatten.programm != programm) glUseProgram(programm);
  schatten.programm = programm;
  return D3D_OK;
}

void Geraet::LoeseTexturenAuf() {
  for (UINT einheit = 0; einheit < SAMPLER; ++einheit) {
    auto* kern = texturen[einheit] ? dynamic_cast<TexturKern*>(texturen[einheit]) : nullptr;
    // Stale automatic levels are rebuilt before the texture is sampled.
    if (kern && kern->mipsVeraltet) kern->ErneuereMips();
    const std::pair<GLenum, GLuint> soll = kern ? std::pair{kern->ziel, kern->name} : std::pair{GLenum(0), GLuint(0)};
    auto& ist = schatten.texturen[einheit];
    if (ist == soll) continue;
    glActiveTexture(GL_TEXTURE0 + einheit);
    // A unit keeps one binding per target, so a unit switching between a 2D and a cube texture
    // first clears the old target.
    if (ist.first && ist.first != soll.first) glBindTexture(ist.first, 0);
    if (soll.first) glBindTexture(soll.first, soll.second);
    ist = soll;
  }
}

// Only stream 0 holding INDEXEDDATA turns on instancing; D3DSTREAMSOURCE_INDEXEDDATA | 3 gives 3
// instances, and 0 means a plain draw.
UINT Geraet::Instanzen() const {
  return (streamFrequenz[0] & D3DSTREAMSOURCE_INDEXEDDATA) ? (streamFrequenz[0] & 0x3FFFFFFF) : 0;
}

// Points each declaration element's attribute location at its stream's buffer, using the stream
// offset plus the element offset. It runs again only when inputs changed or the instance count
// differs from the last draw.
HRESULT Geraet::LoeseEingabenAuf(UINT instanzen) {
  auto* dekl = static_cast<Deklaration*>(deklaration);
  if (dekl == nullptr) return D3DERR_INVALIDCALL;
  if (!eingabenVeraendert && instanzen == schatten.instanzen) return D3D_OK;
  uint32_t benutzt = 0;
  for (const D3DVERTEXELEMENT9& e : dekl->elemente) {
    auto* vb = static_cast<VertexPuffer*>(streams[e.Stream]);
    if (e.Stream >= STREAMS || vb == nullptr) return D3DERR_INVALIDCALL;
    const GLuint ort = GLuint(AttributOrt(e.Usage, e.UsageIndex));
    const AttributTyp a = Attribut(e.Type);
    glBindBuffer(GL_ARRAY_BUFFER, vb->name);
    const UINT frequenz = streamFrequenz[e.Stream];
    // A stream with INSTANCEDATA advances once every `teiler` instances. Without instancing, every
    // attribute advances per vertex.
    const UINT teiler = (instanzen && (frequenz & D3DSTREAMSOURCE_INSTANCEDATA)) ? (frequenz & 0x3FFFFFFF) : 0;
    glVertexAttribPointer(ort, a.anzahl, a.typ, a.normiert, GLsizei(streamStride[e.Stream]),
                          reinterpret_cast<const void*>(uintptr_t(streamOffset[e.Stream] + e.Offset)));
    glVertexAttribDivisor(ort, teiler);
    glEnableVertexAttribArray(ort);
    benutzt |= 1u << ort;
  }
  // Locations not used by the declaration are disabled, so arrays left on from an earlier
  // declaration are not read.
  for (GLuint ort = 0; ort < 16; ++ort)
    if (!(benutzt & (1u << ort))) glDisableVertexAttribArray(ort);
  eingabenVeraendert = false;
  schatten.instanzen = instanzen;
  return D3D_OK;
}

// Only triangle lists are drawn. The minimum index and vertex count are not used.
HRESULT Geraet::DrawIndexedPrimitive(D3DPRIMITIVETYPE typ, INT basisVertex, UINT, UINT, UINT startIndex, UINT anzahlPrimitive) {
  if (!inSzene || typ != D3DPT_TRIANGLELIST || !fenster->Aktuell()) return D3DERR_INVALIDCALL;
  if (Verloren()) return D3D_OK;
  auto* ib = static_cast<IndexPuffer*>(indizes);
  if (ib == nullptr) return D3DERR_INVALIDCALL;
  // Program, inputs, targets, viewport, blend and depth, samplers, textures and registers are all
  // brought up to date before the draw call.
  if (HRESULT hr = LoeseProgrammAuf(); FAILED(hr)) return hr;
  const UINT instanzen = Instanzen();
  if (HRESULT hr = LoeseEingabenAuf(instanzen); FAILED(hr)) return hr;
  LoeseZieleAuf();
  LoeseViewportAuf();
  LoeseBlendUndTiefeAuf();
  LoeseSamplerAuf();
  LoeseTexturenAuf();
  LadeRegister(vertexRegister);
  LadeRegister(pixelRegister);
  // The element buffer binding is part of the vertex array object, so it is set on every draw.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
  const GLenum indexTyp = ib->indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  // The start index becomes a byte offset into the index buffer: index 30 of a 16-bit buffer is
  // byte 60.
  const auto* start = reinterpret_cast<const void*>(uintptr_t(startIndex) * (indexTyp == GL_UNSIGNED_INT ? 4 : 2));
  const GLsizei anzahl = GLsizei(anzahlPrimitive * 3);
  if (instanzen) glDrawElementsInstancedBaseVertex(GL_TRIANGLES, anzahl, indexTyp, start, GLsizei(instanzen), basisVertex);
  else glDrawElementsBaseVertex(GL_TRIANGLES, anzahl, indexTyp, start, basisVertex);
  MarkiereZielMips();
  return D3D_OK;
}

// Level 0 of an automatic chain was drawn into or cleared: its smaller levels follow before the next sampling.
void Geraet::MarkiereZielMips() {
  // Marks only render targets that are level 0 of a texture with automatic mipmaps.
  for (Objekt* z : renderZiele)
    if (z && AlsFlaeche(z)->textur && AlsFlaeche(z)->level == 0 && AlsFlaeche(z)->textur->autoMip) AlsFlaeche(z)->textur->mipsVeraltet = true;
}

}  // namespace d3d9::gl33
