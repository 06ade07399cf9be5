#pragma once
// The patch generator's tile pipeline: how the images of the records one take-over placed reach
// their pages (Generator::UebernimmFertigePatches places them, then calls ZeichneKacheln).
//  - Plan (Generator::PlaneKacheln, no device): T is the smallest width placed; each record is cut
//    into T x T tiles, row by row, and the tiles in order fill staging pairs of at most
//    (4096 / T)² tiles, each n tiles wide ceil(n / rows)·T and high rows·T, rows = ceil(n·T / 4096).
//  - Staging: per pair two one-level dynamic textures (colour, normal), each locked once; the copy
//    of the tiles into their slots is split among free workers (Zarvo_TeileArbeit); slots no tile
//    takes are cleared.
//  - Draw: per page, the pair's tiles on it as sprites at their place, copied unchanged (the blend
//    state 0, 1, 0 and the batch's copy program) into the colour and then the normal target.
//  - Failure: a pair whose textures the device cannot make or lock, or whose draw cannot be made
//    (a texture lost before it, no instance buffer), leaves its tiles undrawn. ZeichneKacheln tells
//    the caller which records that hit, and the caller counts only the others as drawn.
// The passes are members of Spiel::Generator (GeneratorKacheln.cpp); this header holds the plan.
#include <cstdint>
#include <vector>

namespace Spiel::GeneratorKacheln {

// One placed record: its size and its rectangle's page and corner.
struct Eingabe {
  uint32_t breite, hoehe, seite, x, y;
};

// The tiles of one call.
struct Plan {
  struct Paar {  // one staging texture pair
    uint32_t breite = 0, hoehe = 0;
    uint32_t ersteKachel = 0, anzahl = 0;
  };
  struct Kachel {
    uint32_t datensatz;       // index into the input
    uint32_t quellX, quellY;  // (i·T, j·T) in the record's images
    uint32_t eintrag;         // slot number in its pair's staging textures
    uint32_t paar;
    uint32_t seite;
    uint32_t zielX, zielY;  // (x + i·T, y + j·T) in the page
  };
  uint32_t T = 0;
  std::vector<Paar> paare;
  std::vector<Kachel> kacheln;
};

}  // namespace Spiel::GeneratorKacheln
