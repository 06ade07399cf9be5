#pragma once
// Work split into numbered pieces, done by the calling thread together with parallel jobs of the
// core beside it: a parallel for that never waits for a helper to start.
//
// Zarvo_TeileArbeit(anzahl, helfer, stueck) runs stueck(i) once for every i below `anzahl` and
// returns when every piece is done. It starts up to `helfer` parallel jobs (never more than
// anzahl - 1, and none without a core) and then takes pieces itself, one after the other, until
// none is left; a helper that starts late finds nothing to do and ends without touching `stueck`.
// So the call finishes even when no worker is free, and no piece runs after it returns.
//
// Pieces run on several threads at once and must not suspend (wait on a job, a fiber lock or a
// wait counter): the caller waits for the pieces in flight by spinning on its thread, which a
// suspended piece may need to resume. Pieces that touch the same data are the caller's to keep
// apart.
#include <cstdint>
#include <functional>

void Zarvo_TeileArbeit(uint32_t anzahl, uint32_t helfer, const std::function<void(uint32_t)>& stueck);
