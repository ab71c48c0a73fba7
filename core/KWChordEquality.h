#pragma once

#include "core/KWChord.h"
#include "core/KWValueEquality.h"

/** Two chords never compare equal, so a KWValue holding a non-empty chord list or a
    std::pair<bool, KWChord> stores and notifies on every write; two empty lists are equal.
    Include this header wherever such a KWValue is declared.
*/
template <>
struct KWValueEquality<KWChord> : KWValueNeverEqual
{
};
