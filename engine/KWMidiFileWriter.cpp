/*
 * Renders chords to MIDI tracks by stepping note schedulers one tick at a time, a tick standing
 * where live playing has a sample. A single chord goes straight from its scheduler to the track,
 * while a sequence runs two patterns side by side through one NoteCounter, which settles the
 * pitches they share. The two engine-level writers read step length and tempo from the engine,
 * render the track and hand it to writeTrack, which builds the file in memory before it touches
 * the disk.
 */
#include "engine/KWMidiFileWriter.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/KWAtomicFile.h"
#include "core/KWSequencerModel.h"
#include "core/KWStepSequence.h"
#include "core/KWTheoryTables.h"
#include "engine/KWDiceModel.h"
#include "engine/KWEngineContext.h"
#include "engine/KWRenderer.h"

namespace
{
constexpr int exportChannel = 1;
// TIME offsets scale with these: a timing of 127 lies two quarter notes after a dragged chord's
// start, and one quarter note after a sequence chord's start.
constexpr int chordTicksPerSecond = 3840;
constexpr int sequenceTicksPerSecond = 1920;

void addAll (juce::MidiMessageSequence& track, const KWNoteScheduler::NoteList& notes, int tick)
{
    for (const auto& m : notes)
        track.addEvent (m, tick);
}

/** The renderer's rule for pitches shared by several chords, applied to a file's track. */
struct NoteCounter
{
    juce::MidiMessageSequence& track;
    // How many sounding chords hold each pitch, counted over both patterns together.
    std::array<int, 128> counts {};

    void noteOn (const juce::MidiMessage& m, int tick)
    {
        auto& count = counts[(std::size_t) m.getNoteNumber()];

        // A pitch that still sounds is ended at the same tick before it is struck again, so two
        // note-ons never follow each other without a note-off. With two holders the count is 2:
        // the first release lowers it to 1 and writes nothing, the second reaches 0 and writes the
        // note-off.
        if (count != 0)
            track.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber(), (juce::uint8) 0), tick);

        ++count;
        track.addEvent (m, tick);
    }

    void noteOff (const juce::MidiMessage& m, int tick)
    {
        auto& count = counts[(std::size_t) m.getNoteNumber()];

        // The count stops at 0; a note-off without a holder is written but cannot upset later
        // counts.
        if (count > 0)
            --count;

        if (count == 0)
            track.addEvent (m, tick);
    }

    // Goes through the counts, so a pitch that the other pattern also holds keeps sounding.
    void release (KWNoteScheduler& scheduler, int tick)
    {
        for (const auto& m : scheduler.releaseAll())
            noteOff (m, tick);
    }

    /** One tick of a scheduler, as the renderer runs it for a block sample. */
    void render (KWNoteScheduler& scheduler, int tick, int octaveShift)
    {
        if (scheduler.isActive() && scheduler.timeToNextEvent() == 0)
        {
            // An arpeggiator's previous step ends at the tick where its next one starts. Notes of
            // other chords stay held until release() is called for their scheduler.
            if (scheduler.isArpeggiator())
                for (const auto& m : scheduler.releaseStepNotes())
                    noteOff (m, tick);

            for (const auto& m : scheduler.nextNotes (octaveShift))
                noteOn (m, tick);
        }

        // Runs on every tick, with or without an event, and after the event is taken, so an event
        // due at once falls on the chord's first tick.
        scheduler.advance();
    }
};

// One source of chords with the scheduler of its current chord. Each pattern has its own, so a new
// chord in one does not cut off the other.
struct Pattern
{
    bool enabled = false;
    KWStepSequence sequence;
    KWNoteScheduler scheduler;

    const KWChord* chordAt (int step) const noexcept
    {
        // Lets the caller ask for the step before step 0.
        if (step < 0 || step >= KWStepSequence::numSteps)
            return nullptr;

        const auto index = sequence.stepTable[(std::size_t) step];

        // Also turns away an index beyond the chord list, which would read outside it.
        if (index == KWStepSequence::noChord || index >= sequence.chords.size())
            return nullptr;

        return &sequence.chords[index];
    }
};

} // namespace

namespace KWMidiFileWriter
{
KWNoteScheduler::NoteLengths tickNoteLengths() noexcept
{
    KWNoteScheduler::NoteLengths lengths {};

    // Left unrounded, whereas stepTicks rounds to whole ticks: "1/16" is 0.0625 * 3840 = 240.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = noteLengthFractions[i] * (double) ticksPerWholeNote;

    return lengths;
}

int stepTicks (KWNoteLength length) noexcept
{
    const auto index = juce::jlimit (0, numNoteLengths - 1, (int) length);
    return (int) std::lround (noteLengthFractions[(std::size_t) index] * (double) ticksPerWholeNote);
}

int microsecondsPerQuarterNote (double bpm) noexcept
{
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;

    // The default rounding mode takes halves to the even neighbour.
    const auto micros = std::nearbyint (60000000.0 / bpm);
    // 120 bpm gives 500000. Tempos below about 3.58 bpm would need more than 24 bits and are
    // written as 0xffffff.
    return (int) juce::jlimit (1.0, (double) 0xffffff, micros);
}

// Plays one scheduler from tick 0 to stepLength - 1 and releases what is left at stepLength. With
// a single chord there are no holders to count, so the notes are added directly.
juce::MidiMessageSequence renderChord (const KWChord& chord, int stepLength, double bpm)
{
    juce::MidiMessageSequence track;
    const auto lengths = tickNoteLengths();
    auto scheduler = KWNoteScheduler::fromChord (chord, exportChannel, chordTicksPerSecond, lengths);
    scheduler.setStepLength (lengths);

    for (int tick = 0; tick < stepLength; ++tick)
    {
        if (scheduler.isActive() && scheduler.timeToNextEvent() == 0)
        {
            if (scheduler.isArpeggiator())
                addAll (track, scheduler.releaseStepNotes(), tick);

            addAll (track, scheduler.nextNotes (0), tick);
        }

        scheduler.advance();
    }

    scheduler.advance();
    addAll (track, scheduler.releaseAll(), juce::jmax (0, stepLength));

    // addEvent sorts by timestamp, so the tempo lands at tick 0 although it is added last, behind
    // the notes of that tick.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarterNote (bpm)), 0);
    return track;
}

// Walks the steps of the range; at each one it first ends and starts chords, then runs both
// schedulers through the step's ticks. The range is moved to tick 0: with steps 4 to 7 of 240
// ticks, step 4 starts at 0, step 7 at 720, and the held notes end at 960.
juce::MidiMessageSequence renderSequence (int stepLength,
                                          double bpm,
                                          juce::Range<int> range,
                                          int octaveShift,
                                          bool generatedEnabled,
                                          const KWChordList64& generated,
                                          bool userEnabled,
                                          const KWChordList64& user,
                                          const std::function<void (KWChord&)>& rollInfinity)
{
    juce::MidiMessageSequence track;
    NoteCounter counter { track };
    const auto lengths = tickNoteLengths();

    // The user pattern comes first at every step and tick.
    std::array<Pattern, 2> patterns;
    patterns[0].enabled = userEnabled;
    patterns[1].enabled = generatedEnabled;
    KWPattern::assignChordList (patterns[0].sequence, user);
    KWPattern::assignChordList (patterns[1].sequence, generated);

    // Steps beyond the pattern's 64 hold nothing: a damaged range is cut to them.
    const auto first = juce::jmax (0, range.getStart());
    // The end step is included, unlike the usual reading of a juce::Range. If nothing is left
    // after the cut, the loop does not run and the track holds just the tempo.
    const auto last = juce::jmin (KWStepSequence::numSteps - 1, range.getEnd());
    const auto length = juce::jmax (0, stepLength);
    auto stepStart = 0;

    for (int s = first; s <= last; ++s, stepStart += length)
    {
        for (auto& p : patterns)
        {
            if (! p.enabled)
                continue;

            // A chord with firstStep 2 and 3 steps is released at the start of step 5, before a
            // chord beginning there is set up.
            if (const auto* previous = p.chordAt (s - 1); previous != nullptr && (int) previous->firstStep + (int) previous->steps == s)
                counter.release (p.scheduler, stepStart);

            // Chords start on their first step alone, so one that began before the range stays
            // silent in the file.
            if (const auto* chord = p.chordAt (s); chord != nullptr && (int) chord->firstStep == s)
            {
                // A chord whose run a later chord cut short still sounds: end it before its
                // scheduler is taken over, or its notes would never stop.
                counter.release (p.scheduler, stepStart);

                auto copy = *chord;

                // Calling an empty std::function would throw.
                if (rollInfinity)
                    rollInfinity (copy);

                p.scheduler = KWNoteScheduler::fromChord (copy, exportChannel, sequenceTicksPerSecond, lengths);
                p.scheduler.setStepLength (lengths);
            }
        }

        // Ticks form the outer loop because both patterns share the counts: rendering one
        // pattern's whole step before the other's would count holders out of time order.
        for (int tick = stepStart; tick < stepStart + length; ++tick)
            for (auto& p : patterns)
                if (p.enabled)
                    counter.render (p.scheduler, tick, octaveShift);
    }

    // Every pitch still held ends once, at the end of the range.
    for (auto& p : patterns)
        counter.release (p.scheduler, stepStart);

    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarterNote (bpm)), 0);
    return track;
}

juce::File writeTrack (const juce::MidiMessageSequence& track, const juce::File& target, juce::String* error)
{
    const auto fail = [error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;

        return juce::File();
    };

    if (target == juce::File() || target.getFullPathName().isEmpty())
        return fail ("No file to write the MIDI file to.");

    // The folder is not created here; a missing one is reported as an error.
    if (! target.getParentDirectory().isDirectory())
        return fail ("The folder \"" + target.getParentDirectory().getFullPathName() + "\" does not exist.");

    // The whole file is built in memory first: juce::MidiFile ignores what its stream reports,
    // so only KWAtomicFile can tell that every byte reached the disk.
    juce::MemoryOutputStream bytes;
    juce::MidiFile file;
    // The timestamps are plain ticks and get their musical length from this figure, so it has to
    // match the one used for rendering.
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);

    if (! file.writeTo (bytes, 0))
        return fail ("The MIDI file could not be built.");

    const auto written = KWAtomicFile::write (target, bytes.getData(), bytes.getDataSize());

    if (! written)
        return fail (written.error);

    return target;
}

// Only makes up the name; the file appears once a track is written to it.
juce::File createMidiExportFile()
{
    const auto name = juce::Time::getCurrentTime().formatted ("tonewisp_%Y-%m-%d_%H-%M.mid");
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}

juce::File writeChordMidiFile (const KWEngineContext& engine, const juce::File& target, const KWChord& chord)
{
    const auto track = renderChord (chord,
                                    stepTicks (engine.sequencer.noteLength.getValue()),
                                    engine.renderer.bpm.getValue());
    // No error text is asked for, so the returned file alone tells the caller whether it worked.
    return writeTrack (track, target);
}

juce::File writeSequenceMidiFile (const KWEngineContext& engine,
                                  const juce::File& target,
                                  juce::Range<int> activeRange,
                                  int octaveShift,
                                  bool generatedEnabled,
                                  const KWChordList64& generated,
                                  bool userEnabled,
                                  const KWChordList64& user)
{
    const auto& dice = engine.dice;
    const auto track = renderSequence (stepTicks (engine.sequencer.noteLength.getValue()),
                                       engine.renderer.bpm.getValue(),
                                       activeRange,
                                       octaveShift,
                                       generatedEnabled,
                                       generated,
                                       userEnabled,
                                       user,
                                       [&dice] (KWChord& chord)
                                       { dice.rollChordInfinity (chord); });
    return writeTrack (track, target);
}
} // namespace KWMidiFileWriter
