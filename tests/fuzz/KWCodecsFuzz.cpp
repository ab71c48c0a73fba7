// The value codecs' readers with arbitrary text: every reader gives a value its writer writes
// back to text that reads as the same value again.

#include "FuzzSupport.h"

#include "core/KWValueCodecs.h"

namespace
{
// Reads, writes, reads and writes again, then compares the two written texts. The input is left
// out of the comparison because arbitrary text need not be in the writer's form; only the writer's
// own output has to be stable.
template <typename Value, typename Read, typename Write>
void expectRoundTrip (const char* name, const juce::String& text, Read read, Write write)
{
    const Value value = read (text);
    const auto written = write (value);
    const Value again = read (written);
    const auto writtenAgain = write (again);

    // Compared as written text: the values' own types need no equality for this.
    if (writtenAgain != written)
        FuzzSupport::fail (name, "text: " + text + "\nwritten: " + written + "\nwritten again: " + writtenAgain);
}

template <std::size_t N>
void checkBitset (const juce::String& text)
{
    // A bitset keeps only the bits that fit: for N = 12 this fallback becomes 0xa5a, while for 42
    // and 52 the upper bits are zero.
    const std::bitset<N> fallback (0x5a5a5a5a);
    const auto bits = bitsetFromString<N> (text, fallback);
    const auto written = bitsetToString (bits);

    // The written text must have one character per bit. The second reading gets an all-zero
    // fallback instead of the first one, so a reader that fell back on its own writer's text would
    // be noticed unless the bits were all zero.
    if (written.length() != (int) N || bitsetFromString<N> (written, {}) != bits)
        FuzzSupport::fail ("bit set does not read back", text);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = FuzzSupport::textFromBytes (data, size);

    const auto number = parseInteger (text);
    // Compares numbers, not texts: a result of -123 is written as "-123" and must read as -123
    // again, whatever the input looked like.
    if (parseInteger (juce::String (number)) != number)
        FuzzSupport::fail ("integer does not read back", text);

    // The result is dropped; the call only has to get through arbitrary text without crashing.
    parseFlag (text);

    expectRoundTrip<std::array<KWChord::Inversion, KWChord::numVoices>> (
        "inversions do not read back", text, [] (const juce::String& t)
        { return inversionsFromString (t); },
        [] (const std::array<KWChord::Inversion, KWChord::numVoices>& v)
        { return inversionsToString (v); });

    expectRoundTrip<std::array<std::uint8_t, KWChord::numVoices>> (
        "voice bytes do not read back", text, [] (const juce::String& t)
        { return voiceBytesFromString (t); },
        [] (const std::array<std::uint8_t, KWChord::numVoices>& v)
        { return voiceBytesToString (v); });

    expectRoundTrip<std::array<std::pair<bool, int>, 5>> (
        "inversion pairs do not read back", text, [] (const juce::String& t)
        { return inversionPairsFromString (t); },
        [] (const std::array<std::pair<bool, int>, 5>& v)
        { return inversionPairsToString (v); });

    expectRoundTrip<std::array<int, 5>> (
        "voice values do not read back", text, [] (const juce::String& t)
        { return voiceValuesFromString (t); },
        [] (const std::array<int, 5>& v)
        { return voiceValuesToString (v); });

    // Unlike the fixed arrays above, the length here depends on the input, so the number of
    // entries has to survive the round trip as well.
    expectRoundTrip<std::vector<int>> (
        "integer list does not read back", text, [] (const juce::String& t)
        { return intListFromString (t); },
        [] (const std::vector<int>& v)
        { return intListToString (v); });

    // Range is checked separately, since a key outside 0..11 could still pass the round trip below
    // by being written and read back unchanged.
    const auto order = noteOrderFromString (text);
    for (auto key : order)
        if (key < 0 || key > 11)
            FuzzSupport::fail ("note order holds a key outside 0..11", text);

    expectRoundTrip<KWNoteProgression::Order> (
        "note order does not read back", text, [] (const juce::String& t)
        { return noteOrderFromString (t); },
        [] (const KWNoteProgression::Order& v)
        { return intListToString (v); });

    KWNoteProgression progression;
    // Passes the bits read from the input to the progression, with its current notes as the
    // fallback. No result is compared; the call only has to complete for whatever set of notes
    // comes out.
    progression.setNotes (bitsetFromString<12> (text, progression.notes));

    // The same text is read at three widths, so an input with the right length for one is too long
    // or too short for the others.
    checkBitset<12> (text);
    checkBitset<42> (text);
    checkBitset<52> (text);
    return 0;
}
