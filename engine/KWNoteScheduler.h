#pragma once

#include <array>
#include <cstdint>

#include <boost/container/static_vector.hpp>
#include <juce_audio_basics/juce_audio_basics.h>

#include "core/KWChord.h"
#include "core/KWTheoryTables.h"

/** Turns one chord into note-ons and note-offs along a time line counted in ticks of the owner's
    choosing (audio samples in the renderer, file ticks in the MIDI writers).

    A plain value of fixed size without heap storage: created by value, copied and overwritten in
    place. It sends nothing itself; every operation returns the messages its owner places at the
    current tick. A scheduler belongs to the thread of its owner; no operation allocates or locks.

    Per tick, for an active scheduler, the owner asks timeToNextEvent(); when it is 0, in ARP mode
    it first releases the previous step (releaseStepNotes), then emits nextNotes(); in every case it
    finishes the tick with advance(). When the chord ends it emits releaseAll().
*/
struct KWNoteScheduler
{
    static constexpr int maxVoices = KWChord::numVoices;

    /** At most five three-byte messages, stored inline (no message allocates). */
    using NoteList = boost::container::static_vector<juce::MidiMessage, maxVoices>;

    /** The length in ticks of each KWNoteLength at the current tempo. */
    using NoteLengths = std::array<double, numNoteLengths>;

    std::int32_t note = 0;
    std::int32_t channel = 0;
    std::int32_t noteCount = 0;
    std::int32_t soundingCount = 0;
    std::array<std::uint8_t, maxVoices> pitches {};
    std::array<std::uint8_t, maxVoices> soundingPitches {};
    std::array<std::uint8_t, maxVoices> velocities {};
    KWChordMode chordMode = KWChordMode::arp;
    std::array<std::int32_t, maxVoices> offsets {};
    std::int32_t position = 0;
    KWArpeggiatorMode arpeggiatorMode = KWArpeggiatorMode::random;
    KWNoteLength arpeggiatorNoteLength = KWNoteLength::whole;
    std::uint8_t arpeggiatorSwing = 0;
    double stepLength = 0.0;
    std::int32_t stepIndex = 0;

    /** Voices the chord: pitches from the chord type's intervals, the voices' inversions and the
        scale's pitch map; TIME and SYNC offsets in ticks. A voice whose pitch would fall outside
        0..127 is left out. Rows, modes and note lengths out of range are taken as the nearest
        valid one, so a damaged chord yields a defined scheduler.
    */
    static KWNoteScheduler fromChord (const KWChord& chord, int channel, int ticksPerSecond, const NoteLengths& noteLengths) noexcept;

    /** ARP mode: the step length from the note-length table; no effect otherwise. */
    void setStepLength (const NoteLengths& noteLengths) noexcept;

    bool isArpeggiator() const noexcept { return chordMode == KWChordMode::arp; }

    /** False when empty, or in TIME/SYNC once every voice has started. */
    bool isActive() const noexcept;

    bool hasSoundingNotes() const noexcept { return soundingCount != 0; }

    /** 0 when notes are due at the current tick. */
    std::int32_t timeToNextEvent() const noexcept;

    /** The note-ons due now; the octave shift (-2..2) is added as 12 semitones per octave and the
        result clamped into 0..127.
    */
    NoteList nextNotes (int octaveShift) noexcept;

    /** Note-offs for the current step's sounding notes (ARP). */
    NoteList releaseStepNotes() noexcept;

    /** Note-offs for everything sounding; then the scheduler is empty. */
    NoteList releaseAll() noexcept;

    /** Moves one tick on. */
    void advance() noexcept;

    /** The arpeggio step at a tick position, with swing on every second step; 0 while the step
        length is not positive.
    */
    std::int32_t step (std::int32_t tickPosition) const noexcept;

private:
    NoteList nextTimedNotes (int octaveShift) noexcept;
    NoteList nextArpeggioNotes (int octaveShift) noexcept;
    void addNoteOn (NoteList& list, int voice, int octaveShift) noexcept;
    juce::MidiMessage makeNoteOff (std::uint8_t pitch) const noexcept;
    int statusChannel() const noexcept;
};
