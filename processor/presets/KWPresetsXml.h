#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"

/** The presets file's element tree, and the presets in it: root "Presets" with the sections
    "SessionPresets", "SequencerPresets", "PadPresets" and "RhythmicPresets", each of "Preset"
    elements, and on the root the "merged" record of the journaled changes applied. The one reader
    and writer of that tree; the text the XML writer makes of it, piece by piece, is
    KWPresetsText's.

    Any thread that may allocate; never the audio thread.
*/
namespace KWPresetsXml
{
/** The sections of the file, in the order written; the numbers index the lists kept per
    section.
*/
enum class Section
{
    sessions = 0,
    sequencers = 1,
    pads = 2,
    rhythms = 3
};

inline constexpr int numSections = 4;

/** The element name of a section in the file and in journal entries ("SessionPresets", ...). */
const char* tagOf (Section section);

/** The attribute of the root that records the highest number merged. */
inline constexpr const char* recordAttribute = "merged";

/** The levels above a preset's element in the file (the root and its section). A preset read on
    its own (a piece of the file, a journal's change) may nest at most KWSafeXml::maxDepth less
    these, so that the file which comes to hold it can always be read again.
*/
inline constexpr int levelsAbovePreset = 2;

/** The highest number the text records as merged, read from the root's tag: 0 when it records
    none (or no text). The one reader of the record, for a whole file or for its first bytes.
*/
juce::int64 recordIn (const char* text, size_t size);

/** The largest change number there may be. One above it is damage (no counter comes near it):
    it leaves room for any count of numbers to be added to any number in use without overflow.
*/
inline constexpr juce::int64 maxNumber = (juce::int64) 1 << 62;

/** A change number written as decimal digits alone, 0 to maxNumber: the one reader of every
    change number (the counter, the merged record, journal entries, held journals' names). -1 for
    anything else (empty, a sign, other characters, above maxNumber).
*/
juce::int64 numberIn (std::string_view digits);

/** The record as the writer writes it into the root's tag (" merged="N""); empty for 0. */
std::string recordText (juce::int64 merged);

/** The file's element tree for the lists, recording merged when above 0. */
std::unique_ptr<juce::XmlElement> createTree (const KWPresetsContents& contents, juce::int64 merged = 0);

/** The lists held in a parsed tree; the root's tag is not checked. When changed is given it is
    set when anything read had to be dropped or repaired (a preset without its body, a step out
    of range, a slot or step count that is not one), so that writing the lists back would not
    give the same presets.
*/
KWPresetsContents readTree (const juce::XmlElement& root, bool* changed = nullptr);

/** False when the tree holds elements the reader does not know, which a rewrite would drop. */
bool holdsOnlyWhatIsRead (const juce::XmlElement& root);

/** The "Preset" element the file holds for a preset (the caller owns it). */
juce::XmlElement* presetElement (const KWSessionPreset& preset);
juce::XmlElement* presetElement (const KWSequencerPreset& preset);
juce::XmlElement* presetElement (const KWPadsPreset& preset);
juce::XmlElement* presetElement (const KWRhythmicPreset& preset);

/** The text a rhythm's steps are saved as: "first;length;first;length..." */
juce::String stepsToString (const KWRhythmicPreset& rhythm);

/** The rhythm read from a rhythmic "Preset" element; steps that do not fit a sequence of 64
    steps are dropped, a step count outside 1..64 reads as 32 when there are steps.
*/
KWRhythmicPreset readRhythm (const juce::XmlElement& preset, bool* changed = nullptr);
} // namespace KWPresetsXml
