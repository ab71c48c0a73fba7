#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/KWChord.h"

// The text forms in which values are saved as XML attributes. Numbers are decimal, lists are
// joined with ";" and bit sets are '0'/'1' strings with the highest bit first. Readers never fail:
// anything that is not a number reads as 0 and missing list entries read as 0.
// Any thread; the writers and intListFromString allocate, the other readers do not.

/** The C library's atoi rules: leading white space, an optional sign and the digits up to the
    first other character; no digits read as 0. Overflow gives the same value as on Linux
    (the long value saturates, then keeps its low 32 bits) without undefined behaviour.
*/
int parseInteger (const juce::String& text) noexcept;

/** A saved flag: true when the first character after leading white space is '1', 't', 'T', 'y'
    or 'Y'.
*/
bool parseFlag (const juce::String& text) noexcept;

/** "1;0;1;-1;..." : per voice the enabled flag (0/1) and the signed octave. */
juce::String inversionsToString (const std::array<KWChord::Inversion, KWChord::numVoices>& inversions);
/** Reads 10 tokens; an enabled flag is 1 when its number is not 0, an octave keeps its low 8 bits
    as a signed byte.
*/
std::array<KWChord::Inversion, KWChord::numVoices> inversionsFromString (const juce::String& text) noexcept;

/** Five unsigned bytes: velocities, timings or sync timings. */
juce::String voiceBytesToString (const std::array<std::uint8_t, KWChord::numVoices>& bytes);
/** Reads 5 tokens, each cut to its low 8 bits. */
std::array<std::uint8_t, KWChord::numVoices> voiceBytesFromString (const juce::String& text) noexcept;

/** Per voice the flag (0/1) and the signed int. */
juce::String inversionPairsToString (const std::array<std::pair<bool, int>, 5>& pairs);
std::array<std::pair<bool, int>, 5> inversionPairsFromString (const juce::String& text) noexcept;

/** Five signed ints. */
juce::String voiceValuesToString (const std::array<int, 5>& values);
std::array<int, 5> voiceValuesFromString (const juce::String& text) noexcept;

/** One decimal per element; the empty list is the empty text. */
juce::String intListToString (const std::vector<int>& values);
juce::String intListToString (const KWNoteProgression::Order& values);
/** One element per token, empty tokens as 0; the empty text is the empty list. */
std::vector<int> intListFromString (const juce::String& text);

/** A saved play order of a note progression: only the keys 0..11 are kept, in their order, and at
    most KWNoteProgression::maxOrderSize of them, so the result always suits
    KWNoteProgression::setNotes. Never allocates.
*/
KWNoteProgression::Order noteOrderFromString (const juce::String& text) noexcept;

namespace KWCodecDetail
{
bool isBitText (const juce::String& text) noexcept;
} // namespace KWCodecDetail

/** Exactly N characters, bit N - 1 first and bit 0 last. */
template <std::size_t N>
juce::String bitsetToString (const std::bitset<N>& bits)
{
    return juce::String (bits.to_string());
}

/** Reads a bit set of N bits (12, 42 or 52 in saved states): of a text of length L the first
    min (N, L) characters are the bits, the last of them bit 0; the empty text is the empty set.
    Text holding any character other than '0' and '1' is rejected and `fallback` returned.
    Never throws.
*/
template <std::size_t N>
std::bitset<N> bitsetFromString (const juce::String& text, const std::bitset<N>& fallback) noexcept
{
    if (! KWCodecDetail::isBitText (text))
        return fallback;

    const auto length = (std::size_t) text.length();
    const auto used = length < N ? length : N;

    std::bitset<N> bits;
    auto chars = text.getCharPointer();
    for (std::size_t i = 0; i < used; ++i)
        if (chars.getAndAdvance() == '1')
            bits.set (used - 1 - i);

    return bits;
}
