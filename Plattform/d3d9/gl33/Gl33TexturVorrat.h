#pragma once
// GL textures of dynamic Direct3D textures, given back and kept for the next texture of the same
// kind: a new texture costs the driver an allocation it clears (llvmpipe: a pass over every level),
// while a dynamic texture's contents are the caller's to write before use anyway.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace d3d9::gl33 {

class TexturVorrat {
 public:
  // What makes two textures interchangeable.
  struct Art {
    GLenum ziel;
    GLint intern;
    GLuint breite, hoehe, levels;
    bool operator==(const Art&) const = default;
  };

  // Keeps at most `grenze` bytes; the oldest go first.
  explicit TexturVorrat(uint64_t grenze) : grenze(grenze) {}

  // A kept texture of that kind, taken out of the reserve, or 0.
  GLuint Nimm(const Art& art);
  // Keeps `name` (of `bytes` bytes); deletes the oldest kept past the bound. The context is current.
  void Behalte(const Art& art, GLuint name, uint64_t bytes) noexcept;
  // Deletes every kept texture. The context is current.
  void Leere();
  uint64_t BytesImVorrat() const { return bytes; }

 private:
  struct Eintrag {
    Art art;
    GLuint name;
    uint64_t bytes;
  };
  const uint64_t grenze;
  std::vector<Eintrag> eintraege;  // oldest first
  uint64_t bytes = 0;
};

}  // namespace d3d9::gl33
