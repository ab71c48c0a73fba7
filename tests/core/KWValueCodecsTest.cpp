/*
 * Checks the text forms of the model's values: integers, semicolon-separated lists, bit strings,
 * note orders and flags. The readers report no errors. List readers carry on with 0 for a missing
 * or non-numeric token, while the bit set reader returns the fallback it was given. Numbers
 * outside the target range are narrowed, kept or dropped depending on the reader, so the same
 * token can give different results.
 */
#include <gtest/gtest.h>

#include "core/KWValueCodecs.h"

namespace KWValueCodecsTests
{
TEST (KWValueCodecs, ParseIntegerFollowsAtoi)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // Leading white space and one sign are accepted, and reading stops at the first other
    // character, so "- 5" gives 0. The two overlong numbers match a value held at the 64-bit
    // limits and cut to its low 32 bits: the maximum ends in all ones, which is -1, and the
    // minimum in zeros. The smallest int is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const Case cases[] = {
        { "", 0 },
        { "abc", 0 },
        { "42", 42 },
        { " \t\n60x", 60 },
        { "-7", -7 },
        { "+5", 5 },
        { "- 5", 0 },
        { "12;3", 12 },
        { "300", 300 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "99999999999999999999999", -1 },
        { "-99999999999999999999999", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseInteger (c.text), c.expected);
    }
}

TEST (KWValueCodecs, ListWritersJoinWithSemicolons)
{
    const std::array<KWChord::Inversion, 5> inversions { { { 1, 0 }, { 1, -1 }, { 1, 1 }, { 0, 0 }, { 0, 0 } } };
    EXPECT_EQ (inversionsToString (inversions), "1;0;1;-1;1;1;0;0;0;0");
    EXPECT_EQ (voiceBytesToString (KWChord().velocities), "100;100;100;100;100");
    // Bytes are written as unsigned numbers, so 255 must not come out as -1 or as a character.
    EXPECT_EQ (voiceBytesToString ({ { 255, 0, 12, 1, 127 } }), "255;0;12;1;127");
    EXPECT_EQ (inversionPairsToString ({ { { true, -1 }, { false, 2 }, { true, 0 }, { false, 0 }, { true, 1 } } }),
               "1;-1;0;2;1;0;0;0;1;1");
    EXPECT_EQ (voiceValuesToString ({ { -5, 0, 127, 300, 1 } }), "-5;0;127;300;1");
    EXPECT_EQ (intListToString (std::vector<int>()), "");
    EXPECT_EQ (intListToString (std::vector<int> { 7, 0, -2 }), "7;0;-2");
    EXPECT_EQ (intListToString (KWNoteProgression().order), "0;5;7");
}

TEST (KWValueCodecs, InversionsReadMissingTokensAsZeroAndOctavesAsSignedBytes)
{
    struct Case
    {
        const char* text;
        std::array<int, 10> expected;
    };

    // Tokens alternate between enabled and octave. In the third row 5 becomes 1, 255 read as a
    // signed byte becomes -1, and the empty fifth token counts as 0 without moving the one after
    // it. Tokens past the tenth are ignored.
    const Case cases[] = {
        { "1;-1;1", { 1, -1, 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "5;255;0;1;;-1", { 1, -1, 0, 1, 0, -1, 0, 0, 0, 0 } },
        { "1;0;1;0;1;0;1;0;1;0;1;1", { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto inversions = inversionsFromString (c.text);
        for (size_t v = 0; v < 5; ++v)
        {
            EXPECT_EQ (inversions[v].enabled, c.expected[2 * v]);
            EXPECT_EQ (inversions[v].octave, c.expected[2 * v + 1]);
        }
    }

    const auto pairs = inversionPairsFromString ("3;-1;0;300");
    EXPECT_EQ (pairs[0], std::make_pair (true, -1));
    // Unlike the octaves above, the second half of a pair is a full int, so 300 is kept.
    EXPECT_EQ (pairs[1], std::make_pair (false, 300));
    EXPECT_EQ (pairs[4], std::make_pair (false, 0));
}

TEST (KWValueCodecs, VoiceListsReadFiveTokens)
{
    using Bytes = std::array<std::uint8_t, 5>;
    EXPECT_EQ (voiceBytesFromString ("127;abc;;64"), (Bytes { { 127, 0, 0, 64, 0 } }));
    // Bytes keep the value modulo 256: 300 becomes 44 and -1 becomes 255. The int reader below
    // leaves both as they are.
    EXPECT_EQ (voiceBytesFromString ("300;-1;1;2;3;4;5"), (Bytes { { 44, 255, 1, 2, 3 } }));
    EXPECT_EQ (voiceValuesFromString ("300;-1"), (std::array<int, 5> { { 300, -1, 0, 0, 0 } }));
}

TEST (KWValueCodecs, IntegerListKeepsEveryToken)
{
    struct Case
    {
        const char* text;
        std::vector<int> expected;
    };

    // Empty text gives an empty list, but a single separator already makes two tokens, so "5;"
    // reads as 5 and 0.
    const Case cases[] = {
        { "", {} },
        { "5;", { 5, 0 } },
        { ";", { 0, 0 } },
        { "0;5;7", { 0, 5, 7 } },
        { "3;;x;-4", { 3, 0, 0, -4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (intListFromString (c.text), c.expected);
    }
}

TEST (KWValueCodecs, BitSetsWriteHighestBitFirst)
{
    std::bitset<12> set;
    set.set (0).set (5).set (7);
    // Bit 11 is written first and bit 0 last, which puts bit 7 at the fifth character.
    EXPECT_EQ (bitsetToString (set), "000010100001");
    EXPECT_EQ (bitsetToString (std::bitset<12>().set (11)), "100000000000");
    EXPECT_EQ (bitsetToString (std::bitset<42>()).length(), 42);
    EXPECT_EQ (bitsetToString (std::bitset<52>().set()), juce::String::repeatedString ("1", 52));
}

TEST (KWValueCodecs, BitSetReaderTakesTheFirstNCharacters)
{
    const std::bitset<12> fallback (0xabc);

    struct Case
    {
        const char* text;
        unsigned long expected;
    };

    // The last character read is bit 0, so short text fills the low bits: "101" is 4 + 1 = 5.
    const Case cases[] = {
        { "000010100001", 161 },
        { "1", 1 },
        { "101", 5 },
        { "", 0 },
        { "100000000000", 2048 },
        { "0000101000011111", 161 }, // past the twelfth character nothing counts
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (bitsetFromString<12> (c.text, fallback).to_ulong(), c.expected);
    }

    std::bitset<52> all;
    all.set();
    EXPECT_EQ (bitsetFromString<52> (juce::String::repeatedString ("1", 52), {}), all);
    EXPECT_EQ (bitsetFromString<42> ("11", {}).to_ullong(), 3u);
}

TEST (KWValueCodecs, BitSetTextWithOtherCharactersKeepsTheFallback)
{
    const std::bitset<12> fallback (161);
    // The whole text is checked, not just the part that is used: the sixth entry begins with
    // twelve ones, yet the x after them brings back the fallback. The last entry ends in a
    // two-byte UTF-8 character, which is why the texts are decoded with fromUTF8.
    const char* const bad[] = { "0102", "abc", " 1", "1 ", "-1", "111111111111x", "00001010000\xc3\xa9" };

    for (const auto* text : bad)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (bitsetFromString<12> (juce::String::fromUTF8 (text), fallback), fallback);
        EXPECT_EQ (bitsetFromString<42> (juce::String::fromUTF8 (text), std::bitset<42> (7)), std::bitset<42> (7));
        EXPECT_EQ (bitsetFromString<52> (juce::String::fromUTF8 (text), std::bitset<52>()), std::bitset<52>());
    }
}

TEST (KWValueCodecs, NoteOrderKeepsOnlyKeysOfOneOctaveUpToCapacity)
{
    struct Case
    {
        const char* name;
        juce::String text;
        KWNoteProgression::Order expected;
    };

    // The range test comes after parsing, so x turns into 0, a valid key, and stays in the list.
    // In the last case the first 32 fours fill the order and the 9 is never stored.
    const Case cases[] = {
        { "plain", "7;0;5", { 7, 0, 5 } },
        { "repeats stay", "0;0;5", { 0, 0, 5 } },
        { "empty", "", {} },
        { "keys outside 0..11 leave", "12;-1;3;200;11;x", { 3, 11, 0 } },
        { "more than 32 entries", juce::String::repeatedString ("4;", 40) + "9", KWNoteProgression::Order (32, 4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (noteOrderFromString (c.text), c.expected);
    }
}

TEST (KWValueCodecs, FlagTextIsTrueForOneTrueOrYes)
{
    struct Case
    {
        const char* text;
        bool expected;
    };

    // The letters T and Y are enough, and a leading space is skipped. Being nonzero is not: 2
    // reads as false here, whereas the enabled token of an inversion accepts 5.
    const Case cases[] = { { "1", true }, { "true", true }, { "T", true }, { " yes", true }, { "Y", true }, { "0", false }, { "no", false }, { "", false }, { "2", false }, { "false", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parseFlag (c.text), c.expected);
    }
}

} // namespace KWValueCodecsTests
