#pragma once

#include "core/KWChord.h"
#include "core/KWValueEquality.h"

/** Two chords never compare equal, so every write of a non-empty chord list (or of a value that
    holds a chord) stores and, with the notify flag, notifies.
*/
template <>
struct KWValueEquality<KWChord> : KWValueNeverEqual
{
};
