/*
 * Converts the preset lists to the file's element tree and back, and reads the merged number
 * straight from raw text. createTree makes the root and fills one section per list through the
 * presetElement overloads; readTree finds the sections by tag and gathers in one flag whether
 * anything was dropped or repaired. Bodies are deep-copied in both directions, so a tree and the
 * lists never share an element. Nothing is kept between calls.
 */
#include "processor/presets/KWPresetsXml.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/KWStepSequence.h"
#include "core/KWValueCodecs.h"

namespace KWPresetsXml
{
namespace
{
    // tagOf indexes this with the Section value, so the order must match the enum.
    const char* const sectionTags[] = { "SessionPresets", "SequencerPresets", "PadPresets", "RhythmicPresets" };

    /** True when the tree holds elements the reader does not know, which a rewrite would drop. */
    bool holdsUnknownElements (const juce::XmlElement& root)
    {
        int seen[std::size (sectionTags)] = {};

        for (auto* child : root.getChildIterator())
        {
            // Stray text between elements does not count as unknown.
            if (child->isTextElement())
                continue;

            const auto known = std::find_if (std::begin (sectionTags), std::end (sectionTags), [child] (const char* tag)
                                             { return child->getTagName() == tag; });

            // The reader takes the first of each section only.
            if (known == std::end (sectionTags) || ++seen[known - std::begin (sectionTags)] > 1)
                return true;

            // Only the sections and their direct children are checked; what lies inside a "Preset"
            // is not looked at.
            for (auto* preset : child->getChildIterator())
                if (! preset->isTextElement() && preset->getTagName() != "Preset")
                    return true;
        }

        return false;
    }

    /** True when an attribute that is present does not read back as the text it holds. */
    bool rewritten (const juce::XmlElement& element, const char* name, const juce::String& writtenAs)
    {
        // A missing attribute gives false, so filling in a default does not count as a repair. A
        // padIndex of "99" that is written back as "16" gives true.
        return element.hasAttribute (name) && element.getStringAttribute (name) != writtenAs;
    }

    // The copy lets the body outlive the parsed tree. Null means the child is missing, and callers
    // then drop the preset.
    std::shared_ptr<juce::XmlElement> copyBody (const juce::XmlElement& preset, const char* tag)
    {
        if (auto* body = preset.getChildByName (tag))
            return std::make_shared<juce::XmlElement> (*body);

        return nullptr;
    }

    // A missing section makes no calls: its list stays empty and nothing is flagged as dropped.
    template <typename Fn>
    void forEachPreset (const juce::XmlElement& root, const char* sectionTag, Fn&& fn)
    {
        if (auto* section = root.getChildByName (sectionTag))
            for (auto* preset : section->getChildWithTagNameIterator ("Preset"))
                fn (*preset);
    }

    /** Reads a section whose presets are a name and a body; one without its body is dropped. */
    template <typename Preset>
    void readNamedBodies (const juce::XmlElement& root, const char* sectionTag, const char* bodyTag, std::vector<Preset>& list, bool& dropped)
    {
        forEachPreset (root, sectionTag, [&] (const juce::XmlElement& preset)
                       {
        // The braces fill the preset by position, name first and then body, so a type read here
        // must keep its fields in that order.
        if (auto body = copyBody (preset, bodyTag))
            list.push_back ({ preset.getStringAttribute ("name"), std::move (body) });
        else
            dropped = true; });
    }

    /** Adds the presets to a section in list order. Each is put first, the last preset first:
    juce::XmlElement appends by walking its whole list of children, which would make a large
    file quadratic to build.
*/
    template <typename List, typename Make>
    void fillSection (juce::XmlElement& section, const List& list, Make&& make)
    {
        // For A, B, C this puts C in, then B before it, then A, which leaves A, B, C. The section
        // takes ownership of what make returns.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            section.prependChildElement (make (*it));
    }

    juce::XmlElement* bodyPreset (const juce::String& name, const std::shared_ptr<juce::XmlElement>& data)
    {
        auto* preset = new juce::XmlElement ("Preset");
        preset->setAttribute ("name", name);

        // The element owns and deletes its children, so it gets a copy, not the shared body. With
        // null data the preset is written without a body, and readTree skips such an entry.
        if (data != nullptr)
            preset->addChildElement (new juce::XmlElement (*data));

        return preset;
    }

    juce::XmlElement* sequencerPresetElement (const KWSequencerPreset& p)
    {
        // Attributes are written in the order they are set, so swapping these two would change the
        // file's text, which KWPresetsText compares piece by piece.
        auto* preset = new juce::XmlElement ("Preset");
        preset->setAttribute ("padIndex", (int) p.padIndex);
        preset->setAttribute ("name", p.name);

        if (p.data != nullptr)
            preset->addChildElement (new juce::XmlElement (*p.data));

        return preset;
    }

    juce::XmlElement* rhythmPresetElement (const KWRhythmicPreset& r)
    {
        auto* preset = new juce::XmlElement ("Preset");
        preset->setAttribute ("name", r.name);
        preset->setAttribute ("steps_count", (int) r.stepsCount);
        preset->setAttribute ("steps", stepsToString (r));
        return preset;
    }
} // namespace

const char* tagOf (Section section)
{
    return sectionTags[(int) section];
}

// Searches the text without parsing it, so the first bytes of a file are enough.
juce::int64 recordIn (const char* data, size_t size)
{
    const std::string_view text (data, size);
    const auto root = text.find ("<Presets");

    if (root == std::string_view::npos)
        return 0;

    // With no '>' in the buffer the tag runs to its end, so a head cut short can still give its
    // record.
    const auto end = text.find ('>', root);
    const auto tag = text.substr (root, end == std::string_view::npos ? std::string_view::npos : end - root);
    // The leading space keeps the name from matching the end of a longer one, such as "unmerged".
    const auto name = std::string (" ") + recordAttribute + "=\"";
    const auto at = tag.find (name);

    if (at == std::string_view::npos)
        return 0;

    const auto from = at + name.size();
    const auto close = tag.find ('"', from);

    // A number without its closing quote may have lost digits, so it counts as no record.
    if (close == std::string_view::npos)
        return 0;

    // numberIn's -1 for a damaged value becomes 0 here: "42" gives 42, "4x" gives 0.
    return juce::jmax ((juce::int64) 0, numberIn (tag.substr (from, close - from)));
}

// At the limit, after 461168601842738790 a final 4 still passes, giving exactly maxNumber, while a
// 5 gives -1. Leading zeros are accepted.
juce::int64 numberIn (std::string_view digits)
{
    juce::int64 value = 0;

    for (auto c : digits)
    {
        // Checked before each step: the value never passes maxNumber, so nothing overflows.
        if (c < '0' || c > '9' || value > (maxNumber - (c - '0')) / 10)
            return -1;

        value = value * 10 + (c - '0');
    }

    return digits.empty() ? -1 : value;
}

// Must agree with createTree, which also sets the attribute only above 0. For 42 the text is a
// space and then merged="42".
std::string recordText (juce::int64 merged)
{
    return merged > 0 ? std::string (" ") + recordAttribute + "=\"" + std::to_string (merged) + "\"" : std::string();
}

bool holdsOnlyWhatIsRead (const juce::XmlElement& root)
{
    return ! holdsUnknownElements (root);
}

// The overloads let createTree's one generic lambda serve all four lists, chosen by preset type.
juce::XmlElement* presetElement (const KWSessionPreset& preset) { return bodyPreset (preset.name, preset.data); }
juce::XmlElement* presetElement (const KWSequencerPreset& preset) { return sequencerPresetElement (preset); }
juce::XmlElement* presetElement (const KWPadsPreset& preset) { return bodyPreset (preset.name, preset.data); }
juce::XmlElement* presetElement (const KWRhythmicPreset& preset) { return rhythmPresetElement (preset); }

std::unique_ptr<juce::XmlElement> createTree (const KWPresetsContents& contents, juce::int64 merged)
{
    auto root = std::make_unique<juce::XmlElement> ("Presets");

    if (merged > 0)
        root->setAttribute (recordAttribute, juce::String (merged));

    const auto element = [] (const auto& preset)
    { return presetElement (preset); };

    // All four sections are created even when their lists are empty, and the order of these calls
    // is their order in the file.
    fillSection (*root->createNewChildElement (tagOf (Section::sessions)), contents.sessions, element);
    fillSection (*root->createNewChildElement (tagOf (Section::sequencers)), contents.sequencers, element);
    fillSection (*root->createNewChildElement (tagOf (Section::pads)), contents.pads, element);
    fillSection (*root->createNewChildElement (tagOf (Section::rhythms)), contents.rhythms, element);

    return root;
}

// The changed flag does not cover elements the reader skips as unknown; holdsOnlyWhatIsRead tells
// of those.
KWPresetsContents readTree (const juce::XmlElement& root, bool* changed)
{
    KWPresetsContents c;
    bool dropped = false;

    // A "Preset" without its body holds nothing to load and is skipped.
    readNamedBodies (root, tagOf (Section::sessions), "SessionPreset", c.sessions, dropped);

    forEachPreset (root, tagOf (Section::sequencers), [&] (const juce::XmlElement& preset)
                   {
        if (auto body = copyBody (preset, "SequencerPreset"))
        {
            KWSequencerPreset p;
            const auto padIndex = preset.hasAttribute ("padIndex") ? parseInteger (preset.getStringAttribute ("padIndex"))
                                                                   : KWSequencerPreset::noPad;
            // 0 to 16 are kept; anything else, such as -3 or 20, becomes 16 (no slot), and the
            // next line flags it.
            p.padIndex = padIndex >= 0 && padIndex <= KWSequencerPreset::noPad ? padIndex : KWSequencerPreset::noPad;
            dropped = dropped || rewritten (preset, "padIndex", juce::String ((int) p.padIndex));
            p.name = preset.getStringAttribute ("name");
            p.data = std::move (body);
            c.sequencers.push_back (std::move (p));
        }
        else
        {
            dropped = true;
        } });

    readNamedBodies (root, tagOf (Section::pads), "PadPreset", c.pads, dropped);

    forEachPreset (root, tagOf (Section::rhythms), [&] (const juce::XmlElement& preset)
                   { c.rhythms.push_back (readRhythm (preset, &dropped)); });

    if (changed != nullptr)
        *changed = dropped;

    return c;
}

// Steps (0, 4) and (8, 2) give "0;4;8;2".
juce::String stepsToString (const KWRhythmicPreset& rhythm)
{
    std::vector<int> values;
    values.reserve (rhythm.steps.size() * 2);

    for (const auto& [first, length] : rhythm.steps)
    {
        values.push_back (first);
        values.push_back (length);
    }

    return intListToString (values);
}

KWRhythmicPreset readRhythm (const juce::XmlElement& preset, bool* changed)
{
    KWRhythmicPreset r;
    r.name = preset.getStringAttribute ("name");

    // Only the low byte counts: 300 reads as 44, and -1 as 255, which is out of range and becomes
    // 32 if there are steps.
    const auto count = preset.hasAttribute ("steps_count") ? parseInteger (preset.getStringAttribute ("steps_count")) & 0xff : 32;
    const auto values = intListFromString (preset.getStringAttribute ("steps"));

    // An odd value at the end has no length and is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
    {
        // The mask comes before the range check, so -1 turns into 255 and is dropped, not taken as
        // a negative step.
        const auto first = values[i] & 0xff;
        const auto length = values[i + 1] & 0xff;

        // The length is clipped to end with the sequence: first 60 with length 10 keeps length 4.
        if (first < KWStepSequence::numSteps)
            r.steps.insert ({ (std::uint8_t) first, (std::uint8_t) juce::jmin (length, KWStepSequence::numSteps - first) });
    }

    // The generation scales the rhythm by the step count, so one with steps needs a usable count.
    r.stepsCount = (std::uint8_t) (count >= 1 && count <= KWStepSequence::numSteps ? count : (r.steps.empty() ? count : 32));

    // Comparing text catches every repair above at once: "60;10" would be written back as "60;4".
    // A flag already set by an earlier preset is left alone.
    if (changed != nullptr && ! *changed)
        *changed = rewritten (preset, "steps_count", juce::String ((int) r.stepsCount))
                   || rewritten (preset, "steps", stepsToString (r));

    return r;
}
} // namespace KWPresetsXml
