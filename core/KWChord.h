#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <utility>

#include <boost/container/static_vector.hpp>

/** How the voices of a chord are played. One byte; saved as its number. */
enum class KWChordMode : std::uint8_t
{
    arp = 0, ///< "ARP": one note per step in the arpeggiator's order
    time = 1, ///< "TIME": every voice starts once, after its own delay from `timings`
    sync = 2 ///< "SYNC": every voice starts once, after its own note-length delay from `syncTimings`
};

/** The order of an arpeggio. One byte; saved as its number; names in `arpeggiatorModeNames`. */
enum class KWArpeggiatorMode : std::uint8_t
{
    random = 0,
    up = 1,
    down = 2,
    upAndDown = 3,
    downAndUp = 4,
    all = 5 ///< the whole chord on every step
};

/** The twelve note lengths. One byte; saved as its number; names and fractions of a whole note in
    `noteLengthNames` and `noteLengthFractions`.
*/
enum class KWNoteLength : std::uint8_t
{
    whole = 0,
    half = 1,
    halfTriplet = 2,
    quarter = 3,
    quarterTriplet = 4,
    eighth = 5,
    eighthTriplet = 6,
    sixteenth = 7,
    sixteenthTriplet = 8,
    thirtySecond = 9,
    thirtySecondTriplet = 10,
    sixtyFourth = 11
};

/** One chord configuration: a pad's chord, a pattern chord, the chord the dice builds or a note
    input triggers. A plain record of one-byte fields, copied member by member and never compared
    as a whole.

    A default-constructed record has velocities 100, arpeggiator note length "1/8", `absolute` set
    and every other field 0. A chord read from saved text has other defaults for missing
    attributes (see readChordAttributes).
*/
struct KWChord
{
    /** Number of voices a chord can have. */
    static constexpr int numVoices = 5;

    /** One voice's inversion: whether it sounds, and its octave shift (-1, 0 or +1). */
    struct Inversion
    {
        std::uint8_t enabled = 0;
        std::int8_t octave = 0;
    };

    std::array<Inversion, numVoices> inversions {};
    std::uint8_t inversionsInfinity = 0;
    std::uint8_t inversionsLock = 0;
    std::array<std::uint8_t, numVoices> velocities { { 100, 100, 100, 100, 100 } };
    std::uint8_t velocitiesInfinity = 0;
    std::uint8_t velocitiesLock = 0;
    KWChordMode mode = KWChordMode::arp;
    std::array<std::uint8_t, numVoices> timings {};
    std::uint8_t timingsInfinity = 0;
    std::uint8_t timingsLock = 0;
    KWArpeggiatorMode arpeggiatorMode = KWArpeggiatorMode::random;
    std::uint8_t arpeggiatorModeInfinity = 0;
    KWNoteLength arpeggiatorNoteLength = KWNoteLength::eighth;
    std::uint8_t arpeggiatorNoteLengthTrigger = 0;
    std::uint8_t arpeggiatorSwing = 0;
    /** 0..11 a KWNoteLength; 12 (noSyncTiming) starts the voice at once. */
    std::array<std::uint8_t, numVoices> syncTimings {};
    std::uint8_t syncTimingsInfinity = 0;
    std::uint8_t syncTimingsLock = 0;
    /** In a pattern the step the chord starts on (0..63); in the pad list its pad (0..15). */
    std::uint8_t firstStep = 0;
    /** In a pattern the number of steps the chord lasts. */
    std::uint8_t steps = 0;
    /** MIDI note the chord is built on, 0..127. */
    std::uint8_t note = 0;
    /** Root pitch class 0..11, a row of noteNames. */
    std::uint8_t root = 0;
    /** Row of scaleTable, 0..41. */
    std::uint8_t scale = 0;
    /** Row of chordTypeTable, 0..51. */
    std::uint8_t chord = 0;
    /** 1: the pitches are built on `note` alone; 0: on `note` + `root`. */
    std::uint8_t absolute = 1;

    /** The sync timing that means "no delay". */
    static constexpr std::uint8_t noSyncTiming = 12;
};

/** The chords of a sequencer pattern: at most 64, no heap storage. */
using KWChordList64 = boost::container::static_vector<KWChord, 64>;

/** The pad chords: at most 16, no heap storage. */
using KWChordList16 = boost::container::static_vector<KWChord, 16>;

/** The keys the renderer publishes for the on-screen keyboard; never saved. */
struct KWKeyBitset
{
    /** Keys that started a chord that is sounding. */
    std::bitset<128> triggerKeys;
    /** Output notes that are sounding. */
    std::bitset<128> soundingNotes;

    bool operator== (const KWKeyBitset& other) const noexcept
    {
        return triggerKeys == other.triggerKeys && soundingNotes == other.soundingNotes;
    }

    bool operator!= (const KWKeyBitset& other) const noexcept { return ! operator== (other); }
};

/** The keys the sequencer draws step notes from: a selection of the 12 keys above the root, their
    play order and a random-order flag.

    Every writer keeps `order` holding keys 0..11 only, at most `maxOrderSize` of them.
*/
struct KWNoteProgression
{
    static constexpr int maxOrderSize = 32;
    using Order = boost::container::static_vector<int, maxOrderSize>;

    /** Keys {0, 5, 7} in that order, random order off. */
    KWNoteProgression() noexcept;

    std::bitset<12> notes { 161 };
    Order order;
    bool randomize = false;

    /** Replaces the key selection: keys that stay selected keep their place in `order`, keys no
        longer selected (and any entry outside 0..11) leave it, newly selected keys are appended in
        ascending order while there is room. Never allocates.
    */
    void setNotes (const std::bitset<12>& newNotes) noexcept;

    bool operator== (const KWNoteProgression& other) const noexcept
    {
        return notes == other.notes && randomize == other.randomize && order == other.order;
    }

    bool operator!= (const KWNoteProgression& other) const noexcept { return ! operator== (other); }
};

/** Writing an int setting into a chord's byte field. */
namespace KWChordFields
{
/** The value's low eight bits, as every writer of a chord field cuts it. */
constexpr std::uint8_t toByte (int value) noexcept { return (std::uint8_t) (value & 0xFF); }
} // namespace KWChordFields

/** Writing the five voices' settings of an editor or dice group into a chord. */
namespace KWChordVoices
{
/** Sets every voice's inversion (enabled, octave), velocity, timing and sync timing, each value
    cut to the field's byte. Any thread; never allocates.
*/
void assign (KWChord& chord,
             const std::array<std::pair<bool, int>, 5>& inversions,
             const std::array<int, 5>& velocities,
             const std::array<int, 5>& timings,
             const std::array<int, 5>& syncTimings) noexcept;
} // namespace KWChordVoices
