// Writes the MIDI every benchmark scenario produces over a fixed run to one text file, so two
// builds can be compared byte for byte (cmp) after a change that must not alter what is played:
//
//     TonewispMidiDump out.txt
//
// Each scenario runs on this thread with the thread's generator seeded, block after block, for
// the same number of samples at each block size; every produced event is written with its sample
// counted from the scenario's first block. Message-thread listeners are never dispatched, so the
// output depends on the audio-thread code alone.

#include <cstdio>
#include <functional>
#include <string>

#include <juce_events/juce_events.h>

#include "BenchInstance.h"
#include "BenchScenarios.h"
#include "core/KWRandom.h"
#include "helpers/ScopedTempHome.h"

namespace
{
using BenchScenarios::sampleRate;
/** About eleven seconds at 48 kHz: several passes of a 64-step pattern of 1/64 steps. */
constexpr int samplesPerScenario = 1 << 19;
constexpr int dumpSeed = 20261217;
constexpr int blockSizes[] = { 32, 128, 512, 2048 };

using IncomingFiller = std::function<void (juce::MidiBuffer&, int)>;

class Dump
{
public:
    explicit Dump (std::FILE* file)
        : out (file) {}

    void begin (const std::string& scenario, int blockSize)
    {
        std::fprintf (out, "# %s %d\n", scenario.c_str(), blockSize);
        samplesDone = 0;
        events = 0;
    }

    void block (const juce::MidiBuffer& midi, int blockSize)
    {
        for (const auto metadata : midi)
        {
            std::fprintf (out, "%lld", (long long) (samplesDone + metadata.samplePosition));

            for (int i = 0; i < metadata.numBytes; ++i)
                std::fprintf (out, " %02x", (unsigned) metadata.data[i]);

            std::fputc ('\n', out);
            ++events;
        }

        samplesDone += blockSize;
    }

    long long end() const { return events; }

private:
    std::FILE* out;
    juce::int64 samplesDone = 0;
    long long events = 0;
};

/** A ProcessBlockBench scenario: a whole instance, as the benchmark runs it. */
void dumpProcessor (Dump& dump, const std::string& name, bool playing, const std::function<void (KWProcessor&)>& setUp, const IncomingFiller& fillIncoming = {})
{
    for (const auto blockSize : blockSizes)
    {
        getThreadRandom().setSeed (dumpSeed);
        dump.begin ("ProcessBlock" + name, blockSize);

        BenchInstance instance (playing, blockSize, setUp);
        auto& midi = instance.midi;

        for (int done = 0; done < samplesPerScenario; done += blockSize)
        {
            if (fillIncoming)
                fillIncoming (midi, blockSize);
            else
                midi.clear();

            instance.runBlock();
            dump.block (midi, blockSize);
        }

        std::printf ("ProcessBlock%s/%d: %lld events\n", name.c_str(), blockSize, dump.end());
    }
}

/** A RendererWalkBench scenario: the renderer alone, in either walk. */
void dumpWalk (Dump& dump, const std::string& name, bool everySample, bool playing, const std::function<void (EngineRig&)>& setUp)
{
    for (const auto blockSize : blockSizes)
    {
        getThreadRandom().setSeed (dumpSeed);
        const auto fullName = "Renderer" + name + (everySample ? "SampleWalk" : "EventWalk");
        dump.begin (fullName, blockSize);

        EngineRig rig;
        TestPlayHead head;
        BenchScenarios::prepareRig (rig, head, playing, setUp);
        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);

        for (int done = 0; done < samplesPerScenario; done += blockSize)
        {
            midi.clear();
            BenchScenarios::renderBlock (rig, head, midi, blockSize, everySample);
            head.advance (blockSize);
            dump.block (midi, blockSize);
        }

        std::printf ("%s/%d: %lld events\n", fullName.c_str(), blockSize, dump.end());
    }
}

/** Not a benchmark scenario: the renderer alone through what the scenarios above never do, in
    either walk. Tempo changes, stops and starts, jumps back and forth, a pre-roll, pads free and
    locked to tempo, notes, controller actions, linear mode and "Panic", on a scripted timeline.
*/
void dumpScriptedTransport (Dump& dump, bool everySample)
{
    using ProcessorScenarios::notifyOnly;

    for (const auto blockSize : blockSizes)
    {
        getThreadRandom().setSeed (dumpSeed);
        const auto name = std::string ("ScriptedTransport") + (everySample ? "SampleWalk" : "EventWalk");
        dump.begin (name, blockSize);

        EngineRig rig;
        rig.renderer.prepareToPlay (sampleRate);
        auto& sequencer = rig.sequencer;
        sequencer.steps.setValue (16, notifyOnly);
        sequencer.activeRange.setValue (juce::Range<int> (2, 13), notifyOnly);
        sequencer.noteLength.setValue (KWNoteLength::sixteenth, notifyOnly);
        sequencer.zadurOzazid.setValue (ProcessorScenarios::arpeggioPattern (36), notifyOnly);
        sequencer.humanChords.setValue (ProcessorScenarios::arpeggioPattern (60), notifyOnly);
        sequencer.infinityEnabled.setValue (true, notifyOnly);
        sequencer.infinityCycles.setValue (2, notifyOnly);
        sequencer.enabled.setValue (true, notifyOnly);

        TestPlayHead head;
        head.timeInSamples = -3000;
        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);

        // Every event of the script sits at a time in samples; the block that covers it acts.
        const auto at = [blockSize] (int done, int seconds10)
        { return done <= seconds10 * 4800 && seconds10 * 4800 < done + blockSize; };

        for (int done = 0; done < samplesPerScenario; done += blockSize)
        {
            midi.clear();

            if (at (done, 5))
                midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), blockSize / 2);
            if (at (done, 9))
                midi.addEvent (juce::MidiMessage::noteOff (2, 50), 0);
            if (at (done, 12))
                rig.renderer.setPadsConfiguration (ProcessorScenarios::fiveVoiceArpeggio (70));
            if (at (done, 16))
                rig.renderer.releasePadChord();
            if (at (done, 18))
                head.bpm = 97.5;
            if (at (done, 22))
                head.playing = false;
            if (at (done, 25))
                head.playing = true;
            if (at (done, 28))
                head.timeInSamples -= 40000;
            if (at (done, 31))
            {
                sequencer.lockPadsToTempo.setValue (true, notifyOnly);
                rig.renderer.setPadsConfiguration (ProcessorScenarios::fiveVoiceArpeggio (66, 0, 2));
            }
            if (at (done, 35))
                midi.addEvent (juce::MidiMessage::controllerEvent (1, ProcessorScenarios::sequencerDiceController, 127), 1);
            if (at (done, 38))
                sequencer.linear.setValue (true, notifyOnly);
            if (at (done, 41))
                head.timeInSamples += 123457;
            if (at (done, 44))
                rig.renderer.requestAllNotesOff();
            if (at (done, 47))
                midi.addEvent (juce::MidiMessage::controllerEvent (1, ProcessorScenarios::globalDiceController, 127), blockSize - 1);
            if (at (done, 50))
                head.bpm = 171.0;
            if (at (done, 54))
                sequencer.humanEnabled.setValue (false, notifyOnly);
            if (at (done, 58))
                rig.renderer.releasePadChord();
            if (at (done, 62))
                sequencer.enabled.setValue (false, notifyOnly);
            if (at (done, 66))
                sequencer.enabled.setValue (true, notifyOnly);
            if (at (done, 70))
                midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), 3);

            BenchScenarios::renderBlock (rig, head, midi, blockSize, everySample);
            head.advance (blockSize);
            dump.block (midi, blockSize);
        }

        std::printf ("%s/%d: %lld events\n", name.c_str(), blockSize, dump.end());
    }
}

void dumpAll (Dump& dump)
{
    using namespace ProcessorScenarios;

    dumpProcessor (dump, "Idle", false, [] (KWProcessor&) {});
    dumpProcessor (dump, "Sequencer", true, runFullSequencer);

    auto noteSent = false;
    dumpProcessor (
        dump,
        "SequencerPadNote",
        true,
        [&noteSent] (KWProcessor& p)
        {
            noteSent = false;
            BenchScenarios::sequencerPadNote (p);
        },
        [&noteSent] (juce::MidiBuffer& midi, int)
        { BenchScenarios::sequencerPadNoteBlock (midi, noteSent); });

    dumpProcessor (dump, "RerollEveryStep", true, rerollEveryStep);

    auto counter = 0;
    dumpProcessor (
        dump,
        "Flood",
        true,
        [&counter] (KWProcessor& p)
        {
            counter = 0;
            setUpFlood (p);
        },
        [&counter] (juce::MidiBuffer& midi, int numSamples)
        { floodBlock (midi, numSamples, counter); });

    dumpProcessor (dump, "DiceStorm", true, setUpDiceStorm, diceStormBlock);
    dumpProcessor (dump, "FourArpeggios", true, BenchScenarios::fourArpeggios);

    for (const auto everySample : { false, true })
    {
        dumpWalk (dump, "Idle", everySample, false, [] (EngineRig&) {});
        dumpWalk (dump, "EmptySequencer", everySample, true, BenchScenarios::emptySequencerRig);
        dumpWalk (dump, "Sequencer", everySample, true, BenchScenarios::fullSequencerRig);
        dumpWalk (dump, "FourArpeggios", everySample, true, BenchScenarios::fourArpeggiosRig);
        dumpScriptedTransport (dump, everySample);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }

    // Scenarios save presets: they go to a fresh HOME, never to the user's own files.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    auto* file = std::fopen (argv[1], "w");

    if (file == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    Dump dump (file);
    dumpAll (dump);
    return std::fclose (file) == 0 ? 0 : 1;
}
