#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "core/KWChord.h"
#include "processor/presets/KWSequencerPresetContents.h"

class KWSequencerModel;

/** The stored bodies of sequencer and pads presets, to and from their XML elements. Any thread
    that may allocate (message thread, a loader's thread); never the audio thread.
*/
namespace KWPresetBodies
{
/** The sequencer's current settings and patterns, each member read once (the chord lists under
    their locks). Message thread.
*/
KWSequencerPresetContents captureSequencer (const KWSequencerModel& model);

/** A new "SequencerPreset" element: the 17 attributes in their fixed order, then the children
    "zadurOzazidState" and "humanChordsState".
*/
std::unique_ptr<juce::XmlElement> writeSequencerPreset (const KWSequencerPresetContents& contents);

/** Decodes a "SequencerPreset" element. Missing attributes take the defaults of
    KWSequencerPresetContents (end of the range: steps - 1; a missing chord-list child: an empty
    list). Every value is brought into the sequencer's ranges: steps 1..64, the range within
    0..steps - 1, octave -2..2, step length 0..11 (else "1/16"), chords count 1..16, infinity
    steps 1..16, note preset -1..17 (else -1). Unreadable key masks and key orders keep their
    defaults. rhythmicPreset is kept as read: whether it names a rhythm depends on the user
    rhythms held at the time it is applied.
*/
KWSequencerPresetContents readSequencerPreset (const juce::XmlElement& element);

/** A new "PadPreset" element: "lockPadsToTempo" and the child "PadsState". */
std::unique_ptr<juce::XmlElement> writePadsPreset (bool lockPadsToTempo, const KWChordList16& padChords);

/** Decodes a "PadPreset" element: "lockPadsToTempo" (missing: true) and, when its "PadsState"
    child exists, the pad chords; returns false when there is no such child and padChords is
    left as it was.
*/
bool readPadsPreset (const juce::XmlElement& element, bool& lockPadsToTempo, KWChordList16& padChords);
} // namespace KWPresetBodies
