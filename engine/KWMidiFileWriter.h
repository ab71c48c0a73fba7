#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/KWChord.h"
#include "engine/KWNoteScheduler.h"

struct KWEngineContext;

/** Standard MIDI Files of one chord or of a sequence, rendered offline with the same note
    scheduler that plays them live: format 0, one track, 960 ticks per quarter note, a tempo event
    from the renderer's "bpm" at tick 0, every note on channel 1.

    The step length comes from the sequencer's "noteLength" and the tempo from "bpm", also when a
    preset is exported. Message thread only (reads the dice model and draws from the message
    thread's random generator).
*/
namespace KWMidiFileWriter
{
/** Ticks per quarter note of every written file. */
constexpr int ticksPerQuarterNote = 960;
/** Ticks of a whole note. */
constexpr int ticksPerWholeNote = 4 * ticksPerQuarterNote;

/** The length in ticks of each note length ("1/1" 3840 .. "1/64" 60). */
KWNoteScheduler::NoteLengths tickNoteLengths() noexcept;

/** Ticks of one sequencer step of the given length (240 for "1/16"); a damaged length is taken as
    the nearest valid one.
*/
int stepTicks (KWNoteLength length) noexcept;

/** Microseconds per quarter note for a tempo: 60000000 / bpm, to the nearest integer with halves
    to the even one, kept within what the three bytes of a tempo event hold. A tempo that is not a
    positive finite number is taken as 120 bpm.
*/
int microsecondsPerQuarterNote (double bpm) noexcept;

/** The notes of one chord over one sequencer step of stepLength ticks (every note ends at the
    step's end), followed by the tempo event; timestamps in ticks.
*/
juce::MidiMessageSequence renderChord (const KWChord& chord, int stepLength, double bpm);

/** The notes of both patterns over the steps range.getStart() .. range.getEnd() (both included),
    starting at tick 0, followed by the tempo event. User chords come before generated ones at
    every tick; a pitch held by both is struck again and ends with its last holder. Each chord
    that starts is first passed to `rollInfinity` (may be empty) on a copy.
*/
juce::MidiMessageSequence renderSequence (int stepLength,
                                          double bpm,
                                          juce::Range<int> range,
                                          int octaveShift,
                                          bool generatedEnabled,
                                          const KWChordList64& generated,
                                          bool userEnabled,
                                          const KWChordList64& user,
                                          const std::function<void (KWChord&)>& rollInfinity);

/** Writes a track as a whole file through KWAtomicFile: the target is replaced only once every
    byte is on the disk. On any failure (a full disk, a size limit, a folder of the target's name,
    which is never removed) the target is left as it was, juce::File() is returned and, when error
    is given, it receives the reason.
*/
juce::File writeTrack (const juce::MidiMessageSequence& track, const juce::File& target, juce::String* error = nullptr);

/** A file in the temporary folder named by the current local time,
    "tonewisp_%Y-%m-%d_%H-%M.mid": a second export within the same minute replaces the first.
*/
juce::File createMidiExportFile();

/** Writes the chord (whether or not it sounds) over one sequencer step. Returns the target once
    written, juce::File() when nothing could be written (then the target is untouched and the
    caller starts no drag).
*/
juce::File writeChordMidiFile (const KWEngineContext& engine, const juce::File& target, const KWChord& chord);

/** Writes both patterns once through the active range, whatever the host's position, with the
    dice's infinity groups drawn again for every chord that starts (nothing is stored back). Returns
    as writeChordMidiFile does.
*/
juce::File writeSequenceMidiFile (const KWEngineContext& engine,
                                  const juce::File& target,
                                  juce::Range<int> activeRange,
                                  int octaveShift,
                                  bool generatedEnabled,
                                  const KWChordList64& generated,
                                  bool userEnabled,
                                  const KWChordList64& user);
} // namespace KWMidiFileWriter
