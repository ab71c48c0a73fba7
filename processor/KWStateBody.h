#pragma once

#include <juce_core/juce_core.h>

class KWSequencerModel;
class KWDiceModel;

/** The "Sequencer" and "Dice" groups of the saved state: the body that the plug-in state, the
    standalone state file and every session preset share.

    The writers read each value with its own atomic load or spin lock, so they may run on any
    thread while the audio thread plays. The readers store with the notify flag alone (never
    undo) from the calling thread; nothing of the user interface is touched.

    A missing attribute takes the loader's own default (which for several values differs from the
    model's constructor default). A value that could not be held or would index past a table (a
    note length above 11, a scale above 41, a bit set with other characters than '0' and '1', a
    play order of more than 32 keys...) is refused and the current value stays: a damaged state
    never leaves a value outside its type's limits. Every value the program itself can reach
    (dice velocities and timings above 127 included) reads back as it was written.
*/
namespace KWStateBody
{
/** Number of factory rhythms, selected by rhythmicPreset 0..17; user rhythm i is 18 + i. */
inline constexpr int numFactoryRhythms = 18;

/** Writes the sequencer's attributes and its three chord lists into the "Sequencer" element. */
void writeSequencer (const KWSequencerModel& sequencer, juce::XmlElement& element);

/** Applies a "Sequencer" element. rhythmicPreset is taken only when it names one of the
    18 + numUserRhythms rhythms held at this moment.
*/
void readSequencer (KWSequencerModel& sequencer, const juce::XmlElement& element, int numUserRhythms);

/** Writes the dice settings (from the dice model itself) into the "Dice" element. */
void writeDice (const KWDiceModel& dice, juce::XmlElement& element);

/** Applies a "Dice" element to the dice model; the adapter follows through its connections. */
void readDice (KWDiceModel& dice, const juce::XmlElement& element);

/** The first child whose tag matches ignoring case (as juce::XmlElement::hasTagName compares,
    without its debug warning about letter case).
*/
const juce::XmlElement* findChild (const juce::XmlElement& parent, juce::StringRef tag);

/** An integer attribute read as decimal text (text that is not a number reads as 0), or
    fallback when the attribute is missing.
*/
int readInt (const juce::XmlElement& element, juce::StringRef name, int fallback);
} // namespace KWStateBody
