/*
 * Turns arrays, pairs and lists into text and back, and reads single numbers and flags. Writers
 * flatten their data into integers that joinIntegers joins. List readers hand a small function to
 * forEachToken, which cuts the text at each ";", parses the piece with parseRange and passes on
 * its position and value; that function decides where the value goes or drops it. No state is
 * shared, so calls may come in any order.
 */
#include "core/KWValueCodecs.h"

#include <climits>

namespace
{
// The null character is not in the set, which is what stops the skipping loop in parseFlag at the
// end of the text.
bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** atoi over the characters [start, end), with the end also at a null character. */
int parseRange (juce::String::CharPointerType start, juce::String::CharPointerType end) noexcept
{
    auto p = start;
    while (p != end && isSpace (*p))
        ++p;

    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulated as strtol does on a 64-bit long: saturating at its limits.
    constexpr juce::uint64 positiveLimit = (juce::uint64) LLONG_MAX;
    // The negative side reaches one further, to 2^63, the magnitude of the lowest 64-bit value.
    constexpr juce::uint64 negativeLimit = positiveLimit + 1;
    const auto limit = negative ? negativeLimit : positiveLimit;

    juce::uint64 magnitude = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');
        // Tested before multiplying, so the product cannot wrap. At 922337203685477580 a digit 7
        // still fits the positive limit exactly, while an 8 saturates; once there, further digits
        // leave it at the limit.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }

    // Negating unsigned wraps without undefined behaviour, and the low 32 bits still give the
    // right int: -5 stays -5. Twenty nines saturate and read as -1, with a minus sign as 0.
    const auto asLong = negative ? (juce::uint64) 0 - magnitude : magnitude;
    return (int) (juce::int32) (juce::uint32) asLong;
}

/** Calls f (index, value) for every ";"-separated token of the text, in order. */
template <typename Function>
void forEachToken (const juce::String& text, Function&& f) noexcept
{
    // Without this the loop would report one token of value 0, and an empty list would come back
    // with one element.
    if (text.isEmpty())
        return;

    auto tokenStart = text.getCharPointer();
    int index = 0;

    for (auto p = tokenStart;; ++p)
    {
        const auto c = *p;
        if (c == ';' || c == 0)
        {
            // The terminating null ends a token too, so the last one is reported before returning:
            // "1;;3" gives 1, 0, 3 and "5;" gives 5, 0.
            f (index++, parseRange (tokenStart, p));
            if (c == 0)
                return;
            tokenStart = p + 1;
        }
    }
}

template <typename Container>
juce::String joinIntegers (const Container& values)
{
    juce::String text;
    bool first = true;
    for (const auto v : values)
    {
        if (! first)
            text << ';';
        // Widened to int so that bytes and ints alike are written as decimal numbers.
        text << juce::String ((int) v);
        first = false;
    }
    return text;
}
} // namespace

int parseInteger (const juce::String& text) noexcept
{
    const auto start = text.getCharPointer();
    return parseRange (start, start.findTerminatingNull());
}

bool parseFlag (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    while (isSpace (*p))
        ++p;

    // This character alone decides: "1x" is true, but "01", "-1" and empty text are false.
    const auto c = *p;
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

juce::String inversionsToString (const std::array<KWChord::Inversion, KWChord::numVoices>& inversions)
{
    // Voice v takes tokens 2v and 2v + 1, the layout inversionsFromString divides by 2 to undo.
    std::array<int, 2 * KWChord::numVoices> tokens {};
    for (std::size_t v = 0; v < inversions.size(); ++v)
    {
        tokens[2 * v] = inversions[v].enabled;
        tokens[2 * v + 1] = inversions[v].octave;
    }
    return joinIntegers (tokens);
}

std::array<KWChord::Inversion, KWChord::numVoices> inversionsFromString (const juce::String& text) noexcept
{
    std::array<KWChord::Inversion, KWChord::numVoices> inversions {};
    forEachToken (text,
                  [&inversions] (int index, int value)
                  {
                      // Surplus tokens must be dropped before the index reaches the array.
                      if (index >= 2 * KWChord::numVoices)
                          return;

                      // Token 7 is the octave of voice 3; a value of 255 is kept as -1, and 300 as
                      // 44.
                      auto& inversion = inversions[(std::size_t) index / 2];
                      if (index % 2 == 0)
                          inversion.enabled = value != 0 ? 1 : 0;
                      else
                          inversion.octave = (std::int8_t) (std::uint8_t) (value & 0xff);
                  });
    return inversions;
}

juce::String voiceBytesToString (const std::array<std::uint8_t, KWChord::numVoices>& bytes)
{
    return joinIntegers (bytes);
}

std::array<std::uint8_t, KWChord::numVoices> voiceBytesFromString (const juce::String& text) noexcept
{
    std::array<std::uint8_t, KWChord::numVoices> bytes {};
    forEachToken (text,
                  [&bytes] (int index, int value)
                  {
                      // A value of 256 is stored as 0 and -1 as 255.
                      if (index < KWChord::numVoices)
                          bytes[(std::size_t) index] = (std::uint8_t) (value & 0xff);
                  });
    return bytes;
}

juce::String inversionPairsToString (const std::array<std::pair<bool, int>, 5>& pairs)
{
    std::array<int, 10> tokens {};
    for (std::size_t v = 0; v < pairs.size(); ++v)
    {
        tokens[2 * v] = pairs[v].first ? 1 : 0;
        tokens[2 * v + 1] = pairs[v].second;
    }
    return joinIntegers (tokens);
}

std::array<std::pair<bool, int>, 5> inversionPairsFromString (const juce::String& text) noexcept
{
    std::array<std::pair<bool, int>, 5> pairs {};
    forEachToken (text,
                  [&pairs] (int index, int value)
                  {
                      if (index >= 10)
                          return;

                      // Same layout as the inversions, but the second number keeps its full int
                      // range.
                      auto& pair = pairs[(std::size_t) index / 2];
                      if (index % 2 == 0)
                          pair.first = value != 0;
                      else
                          pair.second = value;
                  });
    return pairs;
}

juce::String voiceValuesToString (const std::array<int, 5>& values)
{
    return joinIntegers (values);
}

std::array<int, 5> voiceValuesFromString (const juce::String& text) noexcept
{
    std::array<int, 5> values {};
    forEachToken (text,
                  [&values] (int index, int value)
                  {
                      if (index < 5)
                          values[(std::size_t) index] = value;
                  });
    return values;
}

juce::String intListToString (const std::vector<int>& values)
{
    return joinIntegers (values);
}

juce::String intListToString (const KWNoteProgression::Order& values)
{
    return joinIntegers (values);
}

std::vector<int> intListFromString (const juce::String& text)
{
    std::vector<int> values;
    forEachToken (text, [&values] (int, int value)
                  { values.push_back (value); });
    return values;
}

KWNoteProgression::Order noteOrderFromString (const juce::String& text) noexcept
{
    KWNoteProgression::Order order;
    forEachToken (text,
                  [&order] (int, int value)
                  {
                      // Rejected keys take up no room and repeated ones stay: "3;12;5;3" gives 3,
                      // 5, 3. A token that is not a number counts as key 0.
                      if (value >= 0 && value < 12 && order.size() < order.capacity())
                          order.push_back (value);
                  });
    return order;
}

namespace KWCodecDetail
{
// Empty text passes, so bitsetFromString returns an empty set for it and not the fallback.
// Characters beyond the set's size are checked as well.
bool isBitText (const juce::String& text) noexcept
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != '0' && *p != '1')
            return false;

    return true;
}
} // namespace KWCodecDetail
