/*
 * Checks how the change number in the merged attribute of a Presets root tag is parsed, read and
 * written. The strict digit parser is tested alone, then the reader that takes a whole text, and
 * last the writer, whose output goes back through the reader. The two report bad input
 * differently: the parser answers -1, the reader 0, so a bad record looks the same as none.
 */
#include <string>

#include <gtest/gtest.h>

#include "processor/presets/KWPresetsXml.h"

namespace KWPresetsXmlTests
{
// Both boundary texts are derived from maxNumber, so the rows that use them follow when the limit
// moves.
const auto largest = std::to_string (KWPresetsXml::maxNumber);
const auto oneAbove = std::to_string (KWPresetsXml::maxNumber + 1);

TEST (PresetsXml, AChangeNumberIsDecimalDigitsAloneUpToTheLargest)
{
    // The last two rows differ in kind: 9223372036854775807 still fits a signed 64-bit integer and
    // is refused for being above the limit, while the 26-digit text fits no such integer.
    const struct
    {
        std::string digits;
        juce::int64 number;
    } cases[] = {
        { "0", 0 },
        { "42", 42 },
        { "007", 7 },
        { largest, KWPresetsXml::maxNumber },
        { "", -1 },
        { "+1", -1 },
        { "-1", -1 },
        { " 1", -1 },
        { "1 ", -1 },
        { "1a", -1 },
        { "0x10", -1 },
        { oneAbove, -1 },
        { "9223372036854775807", -1 },
        { "99999999999999999999999999", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KWPresetsXml::numberIn (c.digits), c.number) << '"' << c.digits << '"';
}

TEST (PresetsXml, TheRecordIsReadFromTheRootsTagAloneAndIsZeroWhenItIsNoNumber)
{
    // A number without its closing quote counts as no record, since merged="12 could be the start
    // of a longer one.
    const struct
    {
        std::string text;
        juce::int64 record;
    } cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Presets merged=\"12\">\n  <SessionPresets/>\n</Presets>\n", 12 },
        // The first bytes of a large file: the tag may be cut after the record.
        { "<?xml version=\"1.0\"?>\n<Presets merged=\"7\"", 7 },
        { "<Presets merged=\"" + largest + "\"/>", KWPresetsXml::maxNumber },
        { "<Presets/>", 0 },
        { "", 0 },
        { "<Presets><SessionPresets merged=\"5\"/></Presets>", 0 },
        { "<Presets merged=\"12", 0 },
        { "<Presets merged=\"-3\"/>", 0 },
        { "<Presets merged=\"x\"/>", 0 },
        { "<Presets merged=\"" + oneAbove + "\"/>", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KWPresetsXml::recordIn (c.text.data(), c.text.size()), c.record) << c.text;
}

TEST (PresetsXml, TheRecordIsWrittenAsItIsRead)
{
    EXPECT_EQ (KWPresetsXml::recordText (0), "");

    for (const auto merged : { (juce::int64) 1, (juce::int64) 123456789, KWPresetsXml::maxNumber })
    {
        // The text is joined straight to the tag name, so recordText has to bring the space before
        // the attribute itself.
        const auto text = "<Presets" + KWPresetsXml::recordText (merged) + "/>";
        EXPECT_EQ (KWPresetsXml::recordIn (text.data(), text.size()), merged) << text;
    }
}
} // namespace KWPresetsXmlTests
