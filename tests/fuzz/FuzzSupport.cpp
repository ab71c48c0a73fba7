/*
 * Gives the fuzz targets a process environment of their own, fixed sample models and presets, and
 * a harness that runs a processor block by block. initialise() has to come first, because home()
 * reads the process-wide environment it creates. A Driver sends each block through processBlock
 * and hands the same MIDI buffer, by then holding the output, to its MidiChecker, whose table of
 * sounding notes carries over from block to block. A broken rule ends in fail(), which does not
 * return, so later checks can rely on earlier ones. finish() closes a run by demanding silence.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "core/KWChordAttributes.h"
#include "core/KWSafeXml.h"
#include "helpers/ScopedTempHome.h"
#include "processor/presets/KWPresetBodies.h"

namespace FuzzSupport
{
namespace
{
    // Member order matters: members are constructed top to bottom, so HOME already points at the
    // temporary folder when JUCE starts up.
    struct Environment
    {
        ScopedTempHome temporaryHome;
        juce::ScopedJuceInitialiser_GUI juce;
    };

    // Returns a reference to the pointer so that initialise() can fill it in; it is null until
    // then. Holding a pointer rather than an object means no static destructor shuts JUCE down at
    // exit.
    Environment*& environment()
    {
        static Environment* instance = nullptr;
        return instance;
    }

    // Derives every field from the index by modulo, so the same index gives the same chord and
    // each field stays in a fixed range. Index 24, for example, gives first step 24, length 1,
    // note 48 + 120 % 36 = 60, root 0, scale 25, chord type 1 + 72 % 50 = 23 and swing 168 % 100 =
    // 68.
    KWChord makeChord (int index)
    {
        KWChord chord;
        chord.firstStep = (std::uint8_t) index;
        chord.steps = (std::uint8_t) (1 + index % 4);
        chord.note = (std::uint8_t) (48 + (index * 5) % 36);
        chord.root = (std::uint8_t) (index % 12);
        chord.scale = (std::uint8_t) (1 + index % 40);
        chord.chord = (std::uint8_t) (1 + (index * 3) % 50);
        chord.absolute = (std::uint8_t) (index % 2);
        chord.mode = (KWChordMode) (index % 3);
        chord.arpeggiatorMode = (KWArpeggiatorMode) (index % 6);
        chord.arpeggiatorNoteLength = (KWNoteLength) (index % 12);
        chord.arpeggiatorSwing = (std::uint8_t) (index * 7 % 100);

        // Adding the voice number makes neighbouring voices differ within one chord. Octaves come
        // out as -1..1 and velocities as 40..127, so no velocity is zero or above the MIDI
        // maximum.
        for (int v = 0; v < KWChord::numVoices; ++v)
        {
            const auto voice = (std::size_t) v;
            chord.inversions[voice].enabled = (std::uint8_t) ((index + v) % 2);
            chord.inversions[voice].octave = (std::int8_t) ((index + v) % 3 - 1);
            chord.velocities[voice] = (std::uint8_t) (40 + (index * 11 + v * 13) % 88);
            chord.timings[voice] = (std::uint8_t) ((index + v) % 5);
            chord.syncTimings[voice] = (std::uint8_t) ((index * 2 + v) % 13);
        }

        return chord;
    }
} // namespace

void initialise()
{
    // Later calls do nothing, so the exit handler is registered once.
    if (environment() == nullptr)
    {
        // Kept until the process ends: libFuzzer leaves through exit() from inside its own loop,
        // where shutting JUCE down again would run its shutdown list twice. Only the temporary
        // folder is removed then.
        environment() = new Environment();
        std::atexit ([]
                     { environment()->temporaryHome.folder().deleteRecursively(); });
    }
}

juce::File home()
{
    // Dereferences the environment without a check, so initialise() must have run.
    return environment()->temporaryHome.folder();
}

void fail (const char* what, const juce::String& detail)
{
    std::fprintf (stderr, "\n*** Invariant broken: %s\n%s\n", what, detail.toRawUTF8());
    // Flushed by hand because abort() need not flush open streams, and the message would otherwise
    // be at risk.
    std::fflush (stderr);
    std::abort();
}

juce::String textFromBytes (const std::uint8_t* data, std::size_t size)
{
    return KWSafeXml::textFromBytes (data, size);
}

void makeFullModel (KWProcessor& processor)
{
    auto& manager = processor.manager;
    auto& sequencer = manager.sequencer;
    // One constant serves the setters of every value type below, although it is read from the bool
    // version.
    const auto flags = KWValue<bool, KWUndoManager>::notify;

    KWChordList64 generated, user;
    // Gives first steps 0, 8, 16 and 24, each one step long; the user pattern below starts at 1,
    // 11 and 21 with lengths 2, 4 and 2. All of them end inside the 32 steps set further down, and
    // none overlaps another in its own list.
    for (int i = 0; i < 4; ++i)
        generated.push_back (makeChord (i * 8));
    for (int i = 0; i < 3; ++i)
        user.push_back (makeChord (i * 10 + 1));

    KWChordList16 pads;
    for (int i = 0; i < 6; ++i)
        pads.push_back (makeChord (i * 2));

    sequencer.zadurOzazid.setValue (generated, flags);
    sequencer.humanChords.setValue (user, flags);
    sequencer.padChords.setValue (pads, flags);
    sequencer.enabled.setValue (true, flags);
    sequencer.steps.setValue (32, flags);
    sequencer.activeRange.setValue (juce::Range<int> (0, 31), flags);
    sequencer.globalOctave.setValue (1, flags);
    sequencer.noteLength.setValue (KWNoteLength::eighth, flags);
    sequencer.infinityEnabled.setValue (true, flags);
    sequencer.infinityCycles.setValue (2, flags);
    sequencer.chordsCount.setValue (6, flags);
    sequencer.linear.setValue (true, flags);
    sequencer.lockPadsToTempo.setValue (false, flags);

    manager.collapsed.setValue (true, flags);
    manager.padsVisible.setValue (true, flags);
    manager.editorBounds.setValue (juce::Rectangle<int> (10, 20, 900, 700), flags);
    manager.renderer.bpm.setValue (133.0, flags);
}

juce::MemoryBlock stateOf (KWProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

KWPresetsFile::Contents makeEveryKindOfPreset (KWProcessor& processor)
{
    auto& manager = processor.manager;
    KWPresetsFile::Contents contents;

    auto session = std::make_shared<juce::XmlElement> ("SessionPreset");
    manager.saveState (*session);
    // The quotes, ampersand and angle brackets in the name have to be escaped in XML, so this
    // preset exercises that path on writing and reading.
    contents.sessions.push_back ({ "Session \"one\" & <two>", session });

    KWSequencerPreset sequencer;
    sequencer.name = "Sequencer";
    sequencer.padIndex = 3;
    sequencer.data = KWPresetBodies::writeSequencerPreset (KWPresetBodies::captureSequencer (manager.sequencer));
    contents.sequencers.push_back (sequencer);

    KWPadsPreset pads;
    pads.name = "Pads";
    pads.data = KWPresetBodies::writePadsPreset (true, manager.sequencer.padChords.getValue());
    contents.pads.push_back (pads);

    // Unlike the other kinds, this preset is made of constants and takes nothing from the
    // processor.
    KWRhythmicPreset rhythm;
    rhythm.name = "Rhythm";
    rhythm.stepsCount = 16;
    rhythm.steps = { { 0, 2 }, { 4, 0 }, { 8, 4 }, { 14, 1 } };
    contents.rhythms.push_back (rhythm);

    return contents;
}

//==================================================================================================
void MidiChecker::check (const juce::MidiBuffer& output, int numSamples)
{
    // Order is judged within one block only, so this starts again at 0 on each call, while the
    // sounding table persists.
    int previousPosition = 0;

    for (const auto metadata : output)
    {
        const auto* bytes = metadata.data;
        const auto where = juce::String ("at ") + juce::String (metadata.samplePosition) + " of "
                           + juce::String (numSamples) + ": "
                           + juce::String::toHexString (bytes, metadata.numBytes);

        // An empty block still accepts position 0, since the limit is at least 1; a block of 256
        // accepts 0..255.
        if (metadata.samplePosition < 0 || metadata.samplePosition >= juce::jmax (1, numSamples))
            fail ("produced event outside its block", where);
        if (metadata.samplePosition < previousPosition)
            fail ("produced events out of order", where);
        previousPosition = metadata.samplePosition;

        // The length is tested first, so the second and third bytes are not read from a shorter
        // message. Passing this test also keeps the pitch within the 128 entries of the table.
        if (metadata.numBytes != 3 || bytes[1] > 127 || bytes[2] > 127)
            fail ("produced event is not a valid three-byte channel message", where);

        // The high half of the status byte is the message type and the low half the channel: 0x93
        // gives type 0x90 on channel index 3.
        const auto status = bytes[0] & 0xf0;
        const auto channel = (std::size_t) (bytes[0] & 0x0f);
        const auto pitch = (std::size_t) bytes[1];

        if (status == 0x90 && bytes[2] > 0)
        {
            if (sounding[channel][pitch])
                fail ("note struck again while it sounds, without a note-off", where);
            sounding[channel][pitch] = true;
        }
        else if (status == 0x80 || status == 0x90)
        {
            // A note-on with velocity 0 counts as a note-off, as MIDI defines it. Stopping a note
            // that is not sounding is accepted.
            sounding[channel][pitch] = false;
        }
        else if (status == 0xb0 && bytes[1] == 123)
        {
            // Controller 123 is the panic message; it stops nothing on its own here, since every
            // note must also get its own note-off.
        }
        else
        {
            fail ("produced event is neither a note nor controller 123", where);
        }
    }
}

bool MidiChecker::silent() const noexcept
{
    for (const auto& channel : sounding)
        for (auto on : channel)
            if (on)
                return false;
    return true;
}

void MidiChecker::expectSilent (const char* when) const
{
    // Gathers every sounding note before failing, so one report shows them all. Channels are
    // printed from 1, though the table counts from 0.
    juce::String notes;
    for (size_t channel = 0; channel < sounding.size(); ++channel)
        for (size_t pitch = 0; pitch < 128; ++pitch)
            if (sounding[channel][pitch])
                notes << "channel " << (int) channel + 1 << " pitch " << (int) pitch << "\n";

    if (notes.isNotEmpty())
        fail (when, "still sounding:\n" + notes);
}

//==================================================================================================
Driver::Driver (KWProcessor& processorToDrive, double sampleRate, int maximumBlockSize)
    : processor (processorToDrive), buffer (2, maximumBlockSize)
{
    // The processor keeps a pointer to this member, so the Driver must stay alive and in place
    // while the processor runs blocks.
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);
}

void Driver::process (juce::MidiBuffer& midi, int numSamples, const juce::AudioPlayHead::PositionInfo& position)
{
    // The processor was prepared for the buffer's size, so longer requests are cut to it: with a
    // maximum of 64, the 256 asked for by finish() becomes 64.
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    playHead.position = position;

    // TONEWISP_FUZZ_TRACE=1 prints every block, to follow a finding when an input is replayed.
    static const bool trace = std::getenv ("TONEWISP_FUZZ_TRACE") != nullptr;
    const auto describe = [] (const juce::MidiBuffer& events)
    {
        juce::String text;
        for (const auto metadata : events)
            text << "  " << metadata.samplePosition << ": " << juce::String::toHexString (metadata.data, metadata.numBytes) << "\n";
        return text;
    };

    // Printed before processing because processBlock overwrites the incoming events, and so that
    // the input is still shown if the call crashes.
    if (trace)
        std::fprintf (stderr, "block of %d, bpm %s, time %s, ppq %s, playing %d\n in:\n%s", numSamples, position.getBpm() ? juce::String (*position.getBpm()).toRawUTF8() : "-", position.getTimeInSamples() ? juce::String (*position.getTimeInSamples()).toRawUTF8() : "-", position.getPpqPosition() ? juce::String (*position.getPpqPosition()).toRawUTF8() : "-", (int) position.getIsPlaying(), describe (midi).toRawUTF8());

    // Refers to the existing channel memory instead of allocating, and makes the block exactly
    // numSamples long.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    processor.processBlock (block, midi);

    if (trace)
        std::fprintf (stderr, " out:\n%s", describe (midi).toRawUTF8());
    checker.check (midi, numSamples);
    time += numSamples;
}

void Driver::finish()
{
    // Both requests precede the block below, because the resulting note-offs can only be seen in
    // processed output.
    auto& renderer = processor.manager.renderer;
    renderer.releasePadChord();
    renderer.requestAllNotesOff();

    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setBpm (120.0);
    stopped.setTimeInSamples (time);
    stopped.setIsPlaying (false);

    juce::MidiBuffer midi;
    process (midi, 256, stopped);
    checker.expectSilent ("notes sound after an all-notes-off");

    // The buffer still holds the first block's output, which would otherwise go back in as input.
    // The second block then shows that nothing starts again by itself.
    midi.clear();
    process (midi, 256, stopped);
    checker.expectSilent ("notes start after an all-notes-off with the transport stopped");
}
} // namespace FuzzSupport
