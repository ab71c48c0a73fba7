/*
 * Builds a scheduler from a chord and plays it as timed voices or as an arpeggio. fromChord()
 * fills the pitch, velocity and offset arrays; from then on position is the clock that the other
 * methods work from. A timed voice starts when position reaches its offset, which then turns to
 * -1. An arpeggio is due when step (position) differs from stepIndex. soundingPitches keeps the
 * pitches really sent, so note-offs match even if the octave shift has changed since.
 */
#include "engine/KWNoteScheduler.h"

#include <cmath>
#include <limits>

#include "core/KWRandom.h"

namespace
{
template <typename Row, std::size_t size>
const Row& rowOf (const std::array<Row, size>& table, int index) noexcept
{
    return table[(std::size_t) juce::jlimit (0, (int) size - 1, index)];
}

int noteLengthIndex (int value) noexcept
{
    return juce::jlimit (0, numNoteLengths - 1, value);
}
} // namespace

KWNoteScheduler KWNoteScheduler::fromChord (const KWChord& chord, int channelToUse, int ticksPerSecond, const NoteLengths& noteLengths) noexcept
{
    const auto& scale = rowOf (scaleTable, chord.scale);
    const auto& type = rowOf (chordTypeTable, chord.chord);
    // Bounded by maxVoices, so that noteCount can't run past the voice arrays.
    const auto typeNotes = juce::jlimit (0, maxVoices, (int) type.noteCount);

    KWNoteScheduler s;
    s.note = chord.note;
    s.channel = channelToUse;
    s.chordMode = (std::uint8_t) chord.mode <= (std::uint8_t) KWChordMode::sync ? chord.mode : KWChordMode::time;
    s.arpeggiatorMode = (std::uint8_t) chord.arpeggiatorMode <= (std::uint8_t) KWArpeggiatorMode::all
                            ? chord.arpeggiatorMode
                            : KWArpeggiatorMode::up;
    s.arpeggiatorNoteLength = (KWNoteLength) noteLengthIndex ((int) chord.arpeggiatorNoteLength);
    s.arpeggiatorSwing = (std::uint8_t) juce::jmin (127, (int) chord.arpeggiatorSwing);

    const auto root = (int) chord.root % 12;

    for (int i = 0; i < typeNotes; ++i)
    {
        const auto& inversion = chord.inversions[(std::size_t) i];

        if (inversion.enabled == 0)
            continue;

        const auto octave = juce::jlimit (-1, 1, (int) inversion.octave);
        const auto built = (int) chord.note + (int) type.intervals[(std::size_t) i] + 12 * octave
                           + (chord.absolute != 0 ? 0 : root);
        const auto d = built - root;
        // Division that rounds down, so the index into pitchMap stays in 0..11: d = -1 gives
        // octave -1 and index 11, where plain division would give octave 0 and index -1. d = 64
        // gives octave 5 and index 4.
        const auto octaves = d >= 0 ? d / 12 : -((11 - d) / 12);
        const auto pitch = root + 12 * octaves + scale.pitchMap[(std::size_t) (d - 12 * octaves)];

        // A pitch outside the MIDI range would wrap into an unrelated note: leave the voice out.
        if (pitch < 0 || pitch > 127)
            continue;

        // Kept voices are packed without gaps: k counts the kept ones, while i still selects the
        // chord's own entries.
        const auto k = (std::size_t) s.noteCount;
        s.pitches[k] = (std::uint8_t) pitch;
        s.velocities[k] = chord.velocities[(std::size_t) i];

        if (s.chordMode == KWChordMode::time)
        {
            // The full value 127 comes to half a second, which is 24000 ticks at 48000 ticks per
            // second.
            const auto seconds = (float) chord.timings[(std::size_t) i] / 127.0f;
            s.offsets[k] = (std::int32_t) (seconds * (float) ticksPerSecond * 0.5f);
        }
        else if (s.chordMode == KWChordMode::sync)
        {
            const auto sync = (int) chord.syncTimings[(std::size_t) i];
            s.offsets[k] = sync < numNoteLengths ? (std::int32_t) noteLengths[(std::size_t) sync] : 0;
        }

        ++s.noteCount;
    }

    return s;
}

void KWNoteScheduler::setStepLength (const NoteLengths& noteLengths) noexcept
{
    if (isArpeggiator())
        stepLength = noteLengths[(std::size_t) noteLengthIndex ((int) arpeggiatorNoteLength)];
}

bool KWNoteScheduler::isActive() const noexcept
{
    if (noteCount == 0)
        return false;

    return isArpeggiator() || soundingCount < noteCount;
}

std::int32_t KWNoteScheduler::step (std::int32_t tickPosition) const noexcept
{
    if (! (stepLength > 0.0))
        return 0;

    // One unit of b is a pair of steps, and swing moves the start of the second from 0.5 to at
    // most 0.75 of the pair. With stepLength 100, step 1 begins at position 100 without swing and
    // at 150 with swing 127; step 2 begins at 200 either way.
    const auto b = (double) tickPosition / (2.0 * stepLength);
    const auto f = std::floor (b);
    const auto odd = b - f >= 0.5 + (double) arpeggiatorSwing / 127.0 * 0.25;

    // From here on 2 * f would overflow 32 bits.
    if (f >= (double) std::numeric_limits<std::int32_t>::max() / 2)
        return std::numeric_limits<std::int32_t>::max();

    return 2 * (std::int32_t) f + (odd ? 1 : 0);
}

std::int32_t KWNoteScheduler::timeToNextEvent() const noexcept
{
    // For an arpeggio the result 1 only means not now; it is no distance to the next step.
    // Position 0 is due at once, although its step equals the initial stepIndex.
    if (isArpeggiator())
    {
        if (position == 0)
            return 0;

        return step (position) != stepIndex ? 0 : 1;
    }

    auto best = std::numeric_limits<std::int32_t>::max();

    for (int i = 0; i < noteCount; ++i)
    {
        // Started voices have offset -1, so their difference is negative and they are passed over.
        // With none left the result is the largest 32-bit value.
        const auto difference = offsets[(std::size_t) i] - position;

        if (difference >= 0 && difference < best)
            best = difference;
    }

    return best;
}

KWNoteScheduler::NoteList KWNoteScheduler::nextNotes (int octaveShift) noexcept
{
    return isArpeggiator() ? nextArpeggioNotes (octaveShift) : nextTimedNotes (octaveShift);
}

KWNoteScheduler::NoteList KWNoteScheduler::nextTimedNotes (int octaveShift) noexcept
{
    NoteList list;

    for (int i = 0; i < noteCount; ++i)
    {
        if (offsets[(std::size_t) i] != position)
            continue;

        // Marks the voice as started, which releaseAll() relies on to find the notes to stop.
        // soundingPitches is indexed by voice here, but by order of sounding in an arpeggio.
        offsets[(std::size_t) i] = -1;
        ++soundingCount;
        const auto pitch = juce::jlimit (0, 127, (int) pitches[(std::size_t) i] + 12 * octaveShift);
        soundingPitches[(std::size_t) i] = (std::uint8_t) pitch;
        list.push_back (juce::MidiMessage (0x90 | statusChannel(), pitch, juce::jmin (127, (int) velocities[(std::size_t) i])));
    }

    return list;
}

KWNoteScheduler::NoteList KWNoteScheduler::nextArpeggioNotes (int octaveShift) noexcept
{
    NoteList list;
    const auto n = noteCount;

    if (n <= 0)
        return list;

    const auto s = juce::jmax (0, stepIndex);
    auto voice = 0;

    switch (arpeggiatorMode)
    {
        case KWArpeggiatorMode::random:
            voice = getThreadRandom().nextInt (n);
            break;
        case KWArpeggiatorMode::up:
            voice = s % n;
            break;
        case KWArpeggiatorMode::down:
            voice = n - 1 - s % n;
            break;
        case KWArpeggiatorMode::upAndDown:
        {
            // With one voice the period 2 * n - 2 is zero and the modulo would divide by it. With
            // n = 4 the period is 6 and the voices run 0, 1, 2, 3, 2, 1, so neither end repeats.
            if (n == 1)
                break;
            const auto d = s % (2 * n - 2);
            voice = d < n ? d : 2 * n - 2 - d;
            break;
        }
        case KWArpeggiatorMode::downAndUp:
        {
            // The mirror of upAndDown: with n = 4 the voices run 3, 2, 1, 0, 1, 2.
            if (n == 1)
                break;
            const auto d = s % (2 * n - 2);
            voice = d < n ? n - 1 - d : d - n + 1;
            break;
        }
        case KWArpeggiatorMode::all:
            for (int j = soundingCount; j < n; ++j)
                addNoteOn (list, j, octaveShift);
            return list;
    }

    if (soundingCount < maxVoices)
        addNoteOn (list, voice, octaveShift);

    return list;
}

void KWNoteScheduler::addNoteOn (NoteList& list, int voice, int octaveShift) noexcept
{
    const auto pitch = juce::jlimit (0, 127, (int) pitches[(std::size_t) voice] + 12 * octaveShift);
    soundingPitches[(std::size_t) soundingCount] = (std::uint8_t) pitch;
    ++soundingCount;
    list.push_back (juce::MidiMessage (0x90 | statusChannel(), pitch, juce::jmin (127, (int) velocities[(std::size_t) voice])));
}

KWNoteScheduler::NoteList KWNoteScheduler::releaseStepNotes() noexcept
{
    NoteList list;
    const auto count = juce::jlimit (0, maxVoices, soundingCount);

    for (int i = 0; i < count; ++i)
        list.push_back (makeNoteOff (soundingPitches[(std::size_t) i]));

    // Nothing sounds before the first step, so that one plays with stepIndex 0. Later releases
    // move the pattern on by one, and advance() then sets stepIndex from the position.
    if (count > 0)
        ++stepIndex;

    soundingCount = 0;
    return list;
}

KWNoteScheduler::NoteList KWNoteScheduler::releaseAll() noexcept
{
    NoteList list;

    if (isArpeggiator())
    {
        list = releaseStepNotes();
    }
    else
    {
        for (int i = 0; i < juce::jmin (noteCount, maxVoices); ++i)
            if (offsets[(std::size_t) i] < 0)
                list.push_back (makeNoteOff (soundingPitches[(std::size_t) i]));
    }

    noteCount = 0;
    soundingCount = 0;
    return list;
}

void KWNoteScheduler::advance() noexcept
{
    // Taken before position moves on, so the next tick can see that its step differs. Taken after
    // the increment, the change would go unnoticed and no further step would play.
    if (isArpeggiator())
        stepIndex = step (position);

    if (position < std::numeric_limits<std::int32_t>::max())
        ++position;
}

juce::MidiMessage KWNoteScheduler::makeNoteOff (std::uint8_t pitch) const noexcept
{
    return juce::MidiMessage (0x80 | statusChannel(), pitch & 0x7f, 0);
}

// Channels count from 1 but the status byte from 0: channel 10 gives 9, so its note-ons begin with
// 0x99.
int KWNoteScheduler::statusChannel() const noexcept
{
    return juce::jlimit (0, 15, channel - 1);
}
