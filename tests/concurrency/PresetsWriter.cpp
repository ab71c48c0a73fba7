// One instance of the plug-in in a process of its own, changing presets through its presets
// manager: the process the multi-process tests start many of, on one HOME.
//
//   TonewispPresetsWriter <tag> <count> sessions   <count> session saves
//   TonewispPresetsWriter <tag> <count> mixed      per step: a session saved, a sequencer preset
//                                                  saved and bound to a slot, the seed sequencer
//                                                  preset "seed <tag>" moved to a slot, a pads
//                                                  preset saved and deleted, the seed pads preset
//                                                  "seed <tag> <step>" deleted
//
// It builds its instance (which reads the presets file), writes "ready" on stdout and waits for
// one byte on stdin, so that every process starts changing presets at once. Then it makes its
// changes with the message loop running between them, as a host's would, ends the instance as a
// host would when the project closes, and writes "worst <ms>" (the slowest change) on stdout.
// Exit code 0, or 2 when a preset it expected was not in its lists.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "helpers/MessagePump.h"
#include "processor/KWProcessor.h"

namespace
{
template <typename List>
int lastRowNamed (const List& list, const juce::String& name)
{
    for (int i = (int) list.size(); --i >= 0;)
        if (list[(size_t) i].name == name)
            return i;

    return -1;
}

void say (const juce::String& line)
{
    const auto text = line + "\n";
    (void) ::write (STDOUT_FILENO, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 64;

    const juce::String tag (argv[1]);
    const auto count = std::atoi (argv[2]);
    const bool mixed = juce::String (argv[3]) == "mixed";

    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<KWProcessor>();
    auto& presets = processor->manager.presetsManager;

    say ("ready");
    char go = 0;
    if (::read (STDIN_FILENO, &go, 1) != 1)
        return 65;

    double worst = 0.0;
    int missing = 0;

    const auto timed = [&worst] (auto&& change)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        change();
        worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
        MessagePump::run (1);
    };

    const auto bind = [&] (const juce::String& name, int slot)
    {
        const auto row = lastRowNamed (presets.sequencerPresets.getValue(), name);

        if (row < 0)
        {
            ++missing;
            return;
        }

        presets.setSequencerPadIndex (row, slot);
    };

    const auto deletePads = [&] (const juce::String& name)
    {
        const auto row = lastRowNamed (presets.padsPresets.getValue(), name);

        if (row < 0)
        {
            ++missing;
            return;
        }

        presets.deletePadsPreset (row);
    };

    for (int i = 0; i < count; ++i)
    {
        const auto step = tag + " " + juce::String (i);
        timed ([&]
               { presets.saveSessionPreset ("session " + step); });

        if (! mixed)
            continue;

        timed ([&]
               { presets.saveSequencerPreset ("sequence " + step, KWSequencerPreset::noPad); });
        timed ([&]
               { bind ("sequence " + step, i % KWPresetsManager::numSlots); });
        timed ([&]
               { bind ("seed " + tag, (i * 7) % KWPresetsManager::numSlots); });
        timed ([&]
               { presets.savePadsPreset ("pads " + step); });
        timed ([&]
               { deletePads ("pads " + step); });
        timed ([&]
               { deletePads ("seed " + step); });
    }

    // The project closes at once after the last change, as a host's may.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    const auto ending = juce::Time::getMillisecondCounterHiRes() - start;

    say ("worst " + juce::String (worst, 1) + " end " + juce::String (ending, 1));
    return missing == 0 ? 0 : 2;
}
