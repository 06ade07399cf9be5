/*
 * Keeps returned GL textures for reuse, oldest first, within a byte limit `grenze`; Nimm takes
 * back a match by kind, and Behalte adds one and evicts from the front.
 */
#include "Plattform/d3d9/gl33/Gl33TexturVorrat.h"

#include <new>

namespace d3d9::gl33 {

GLuint TexturVorrat::Nimm(const Art& art) {
  for (size_t i = eintraege.size(); i-- > 0;)  // the newest first: its memory is the warmest
    if (eintraege[i].art == art) {
      const GLuint name = eintraege[i].name;
      bytes -= eintraege[i].bytes;
      eintraege.erase(eintraege.begin() + ptrdiff_t(i));
      return name;
    }
  return 0;
}

void TexturVorrat::Behalte(const Art& art, GLuint name, uint64_t groesse) noexcept {
  try {
    eintraege.push_back({art, name, groesse});
  } catch (const std::bad_alloc&) {
    glDeleteTextures(1, &name);
    return;
  }
  bytes += groesse;
  size_t alte = 0;
  // Evicts oldest first: with a limit of 100 and kept sizes 60 and 30, adding 50 makes 140, so the
  // 60 goes and 80 remains.
  for (; bytes > grenze; ++alte) {
    glDeleteTextures(1, &eintraege[alte].name);
    bytes -= eintraege[alte].bytes;
  }
  eintraege.erase(eintraege.begin(), eintraege.begin() + ptrdiff_t(alte));
}

void TexturVorrat::Leere() {
  for (const Eintrag& e : eintraege) glDeleteTextures(1, &e.name);
  eintraege.clear();
  bytes = 0;
}

}  // namespace d3d9::gl33
