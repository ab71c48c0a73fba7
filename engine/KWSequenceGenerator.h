#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include <boost/container/static_vector.hpp>

#include "core/KWChord.h"

class KWDiceModel;
class KWEngineHost;

/** The pieces of the sequence generation: onset sets, the layout of a rhythm over a sequence, the
    step notes from the key selection, and the operations on the generated pattern that
    KWDiceModel offers.

    Nothing here allocates: onset sets and copies are fixed-capacity, so the generation can run on
    the audio thread (MIDI control, the infinity re-roll) as well as on the message thread.
*/
namespace KWSequenceGenerator
{
/** A chord slot: (first step, length in steps); length 0 lasts up to the next slot. */
using Onset = std::pair<std::uint8_t, std::uint8_t>;

/** Slots that start inside the 64-step table; no set ever needs more. */
inline constexpr int maxOnsets = 64;

/** Ordered by step, then length; no pair twice. */
using OnsetList = boost::container::static_vector<Onset, maxOnsets>;

/** The rhythm index of "RANDOM". */
inline constexpr int randomRhythm = 0;
/** Rhythm indexes from here on are user rhythms. */
inline constexpr int firstUserRhythm = 18;

/** Inserts in order; false when the pair is present already, starts at step 64 or later, or the
    set is full.
*/
bool insertOnset (OnsetList& set, Onset onset) noexcept;

/** The onsets of a rhythm laid over a sequence of `steps` steps (taken as 1..64):
    "RANDOM" draws `chordsCount` distinct steps (step 0 always among them) and stops early when no
    step is left; a rhythm of the sequence's own length keeps its slots; a factory rhythm is
    scaled and moves colliding slots up, dropping those that find no free step; a user rhythm is
    scaled with its lengths, each slot starting no earlier than the previous one ends. A rhythm
    written for 0 steps cannot be scaled and keeps its slots as they are. Slots starting at step 64
    or later are left out.
*/
void buildOnsets (int rhythmIndex, int rhythmSteps, const OnsetList& rhythm, int steps, int chordsCount, OnsetList& out) noexcept;

/** One chord per onset, at most `steps` of them, with `firstStep` and `steps` set and every switch
    off; a slot of length 0 lasts up to the next onset (also one past the chords made) or to the
    sequence's end. A chord never lasts less than one step.
*/
void layoutChords (const OnsetList& onsets, int steps, KWChordList64& out) noexcept;

/** The keys that step notes are drawn from and the order they are given in. */
struct Keys
{
    std::array<int, 12> keys {};
    int numKeys = 0;
    KWNoteProgression::Order order;
    bool randomize = false;
};

/** Keys and order from the key selection, offset by the root (mod 24) when absolute is set; an
    empty selection gives the keys 0..11, never offset.
*/
Keys makeKeys (int root, bool absolute, const KWNoteProgression& progression) noexcept;

/** The note of the chord at `index`: drawn from the keys when the order is random or empty, else
    the order's entry, cycling; 60 is added.
*/
std::uint8_t noteFor (const Keys& keys, int index) noexcept;

/** The rhythm that rhythm index names, in fixed-capacity form; false (and an empty "RANDOM")
    when the index names none. Any thread; never allocates.
*/
bool fetchRhythm (const KWEngineHost& host, int index, std::uint8_t& stepsCount, OnsetList& onsets) noexcept;

//==================================================================================================
// The generated pattern's operations (KWDiceModel forwards to these).

/** Lays out a new generated pattern, or refills the chords of an unchanged layout. */
void generateSequence (KWDiceModel& dice, bool undoable);

/** New notes for the generated chords; one undo step. Message thread. */
void rollSequenceNotes (KWDiceModel& dice);

/** The dice's voice values into every generated chord group whose own infinity switch is off. */
void applyToSequence (KWDiceModel& dice);

/** Every generated chord takes the chord mode. */
void setSequenceChordMode (KWDiceModel& dice, KWChordMode mode);

/** Re-rolls the infinity groups of one generated chord; true when anything was drawn (and then
    stored). An index outside the pattern draws nothing. Any thread; never allocates.
*/
bool rollSequenceStep (KWDiceModel& dice, int index);
} // namespace KWSequenceGenerator
