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
//   TonewispPresetsWriter <tag> <count> told      <count> session saves, "saved <i>" written on
//                                                  stdout once save i returned
//   TonewispPresetsWriter <tag> 0 commands         one change per line read from stdin, each
//                                                  answered "ok" (or "missing" for a name not in
//                                                  its lists): "session <name>", "delete-session
//                                                  <name>", "sequence <name>", "bind <name> <slot>",
//                                                  "wait" (until its changes are in the file),
//                                                  "end"
//   TonewispPresetsWriter <tag> 0 live             the message loop runs all along (retries come
//                                                  by themselves) while commands are read from
//                                                  stdin, each answered with one line: "session
//                                                  <name>", "delete-session <name>", "bind <name>
//                                                  <slot>" answered "ok <ms>" (the time the change
//                                                  took on the message thread) or "missing"; "has
//                                                  <name>" ("yes" or "no": the session is in its
//                                                  list); "status" ("status <the status line>");
//                                                  "written" ("yes" once the status line is empty,
//                                                  no change of its own is unwritten and no
//                                                  rewrite of the file is on its way, else "no");
//                                                  "longest" ("longest <ms>": the longest
//                                                  the message thread was busy at once since the
//                                                  instance was built); "pause-next-replace" ("ok":
//                                                  the next write that replaces the presets file
//                                                  says "paused" just before the rename and waits
//                                                  for a line "resume"); "end" ("ended <ms>", the
//                                                  time the instance's end took). It writes
//                                                  "ready <ms>" (the time its construction took)
//                                                  first.
//   TonewispPresetsWriter <tag> 0 merge <step>     builds its instance, whose load merges the
//                                                  journals beside the file, and ends the process
//                                                  with exit code 9 at that step of the merge:
//                                                  "claimed", "written" (the new file on the disk
//                                                  beside the old), "renamed", "removed" (one
//                                                  journal removed); exit code 0 if it never came
//
// It builds its instance (which reads the presets file), writes "ready" on stdout and waits for
// one byte on stdin, so that every process starts changing presets at once. Then it makes its
// changes with the message loop running between them, as a host's would, ends the instance as a
// host would when the project closes, and writes "worst <ms>" (the slowest change) on stdout.
// Exit code 0, or 2 when a preset it expected was not in its lists.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "core/KWAtomicFile.h"
#include "helpers/MessagePump.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"

namespace juce
{
// JUCE's own dispatch step, as the tests' message pump uses it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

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

bool readLine (juce::String& line)
{
    std::string text;
    char c = 0;

    while (::read (STDIN_FILENO, &c, 1) == 1)
    {
        if (c == '\n')
        {
            line = juce::String::fromUTF8 (text.data(), (int) text.size());
            return true;
        }

        text += c;
    }

    return false;
}

/** Ends the process, as a kill would, when the merge comes to the step. */
void stopAt (const juce::String& step)
{
    const auto presets = KWPresetsFile::getDefaultFile();

    if (step == "written")
    {
        KWAtomicFile::setBeforeReplaceForTesting ([presets] (const juce::File& target)
                                                  {
            if (target == presets)
                ::_exit (9); });
        return;
    }

    const auto wanted = step == "claimed" ? KWPresetsFile::MergeStep::claimed
                                          : (step == "renamed" ? KWPresetsFile::MergeStep::renamed : KWPresetsFile::MergeStep::removedOneJournal);
    KWPresetsFile::setMergeStepHookForTesting ([wanted] (KWPresetsFile::MergeStep reached)
                                               {
        if (reached == wanted)
            ::_exit (9); });
}

int runCommands (KWPresetsManager& presets)
{
    for (juce::String line; readLine (line);)
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        const auto name = words.size() > 1 ? words[1] : juce::String();
        bool found = true;

        if (words[0] == "session")
        {
            presets.saveSessionPreset (name);
        }
        else if (words[0] == "delete-session")
        {
            const auto row = lastRowNamed (presets.sessionPresets.getValue(), name);
            found = row >= 0;
            presets.deleteSessionPreset (row);
        }
        else if (words[0] == "sequence")
        {
            presets.saveSequencerPreset (name, KWSequencerPreset::noPad);
        }
        else if (words[0] == "bind")
        {
            const auto row = lastRowNamed (presets.sequencerPresets.getValue(), name);
            found = row >= 0;
            presets.setSequencerPadIndex (row, words[2].getIntValue());
        }
        else if (words[0] == "wait")
        {
            MessagePump::runUntil ([&presets]
                                   { return presets.saveError.getValue().isEmpty() && ! presets.holdsUnwrittenChanges() && ! presets.isWriting(); },
                                   60000);
        }
        else if (words[0] == "end")
        {
            return 0;
        }

        MessagePump::run (1);
        say (found ? "ok" : "missing");
    }

    return 0;
}

/** The lines read from stdin by a thread of their own, so that the message loop runs between
    them; "resume" lets a paused replace go on at once. The reader, blocked in its read, outlives
    the instance: it holds the shared state, and the process ends while it waits.
*/
class LiveInput
{
public:
    LiveInput()
    {
        std::thread ([state = state]
                     { readAll (*state); })
            .detach();
    }

    std::optional<juce::String> next()
    {
        const std::lock_guard<std::mutex> guard (state->lock);

        if (state->lines.empty())
            return std::nullopt;

        auto line = state->lines.front();
        state->lines.pop_front();
        return line;
    }

    void waitForResume()
    {
        std::unique_lock<std::mutex> guard (state->lock);
        state->changed.wait (guard, [this]
                             { return state->resumes > 0 || state->ended; });
        state->resumes = juce::jmax (0, state->resumes - 1);
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<juce::String> lines;
        int resumes = 0;
        bool ended = false;
    };

    static void readAll (State& state)
    {
        juce::String line;

        while (readLine (line))
        {
            const std::lock_guard<std::mutex> guard (state.lock);

            if (line == "resume")
                ++state.resumes;
            else
                state.lines.push_back (line);

            state.changed.notify_all();
        }

        const std::lock_guard<std::mutex> guard (state.lock);
        state.ended = true;
        state.lines.push_back ("end");
        state.changed.notify_all();
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

int runLive (std::unique_ptr<KWProcessor> processor, double constructionMs)
{
    auto& presets = processor->manager.presetsManager;
    LiveInput input;
    std::atomic<bool> pauseArmed { false };
    const auto presetsFile = presets.presetsFile;

    KWAtomicFile::setBeforeReplaceForTesting ([&] (const juce::File& target)
                                              {
        if (target == presetsFile && pauseArmed.exchange (false))
        {
            say ("paused");
            input.waitForResume();
        } });

    const auto timedChange = [] (auto&& change)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        change();
        return "ok " + juce::String (millisecondsSince (start), 1);
    };

    double longest = 0.0;
    say ("ready " + juce::String (constructionMs, 1));

    for (;;)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto dispatched = juce::dispatchNextMessageOnSystemQueue (true);
        longest = juce::jmax (longest, millisecondsSince (start));

        const auto line = input.next();

        if (! line)
        {
            if (! dispatched)
                juce::Thread::sleep (1);

            continue;
        }

        const auto words = juce::StringArray::fromTokens (*line, " ", "");
        const auto command = words[0];
        const auto name = words.size() > 1 ? words.joinIntoString (" ", 1, command == "bind" ? words.size() - 2 : -1) : juce::String();
        const auto began = juce::Time::getMillisecondCounterHiRes();
        juce::String answer;

        if (command == "session")
        {
            answer = timedChange ([&]
                                  { presets.saveSessionPreset (name); });
        }
        else if (command == "delete-session")
        {
            const auto row = lastRowNamed (presets.sessionPresets.getValue(), name);
            answer = row < 0 ? "missing" : timedChange ([&]
                                                        { presets.deleteSessionPreset (row); });
        }
        else if (command == "bind")
        {
            const auto row = lastRowNamed (presets.sequencerPresets.getValue(), name);
            answer = row < 0 ? "missing" : timedChange ([&]
                                                        { presets.setSequencerPadIndex (row, words[words.size() - 1].getIntValue()); });
        }
        else if (command == "has")
        {
            answer = lastRowNamed (presets.sessionPresets.getValue(), name) >= 0 ? "yes" : "no";
        }
        else if (command == "status")
        {
            answer = "status " + presets.saveError.getValue();
        }
        else if (command == "written")
        {
            answer = presets.saveError.getValue().isEmpty() && ! presets.holdsUnwrittenChanges() && ! presets.isWriting() ? "yes" : "no";
        }
        else if (command == "longest")
        {
            answer = "longest " + juce::String (longest, 1);
        }
        else if (command == "pause-next-replace")
        {
            pauseArmed = true;
            answer = "ok";
        }
        else if (command == "end")
        {
            const auto ending = juce::Time::getMillisecondCounterHiRes();
            processor.reset();
            say ("ended " + juce::String (millisecondsSince (ending), 1));
            KWAtomicFile::setBeforeReplaceForTesting (nullptr);
            return 0;
        }
        else
        {
            answer = "unknown " + command;
        }

        longest = juce::jmax (longest, millisecondsSince (began));
        say (answer);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 64;

    const juce::String tag (argv[1]);
    const auto count = std::atoi (argv[2]);
    const bool mixed = juce::String (argv[3]) == "mixed";

    const juce::String mode (argv[3]);
    juce::ScopedJuceInitialiser_GUI juce;

    if (mode == "merge")
    {
        if (argc < 5)
            return 64;

        stopAt (argv[4]);
        KWProcessor loading;
        return 0;
    }

    const auto constructionStart = juce::Time::getMillisecondCounterHiRes();
    auto processor = std::make_unique<KWProcessor>();

    if (mode == "live")
        return runLive (std::move (processor), millisecondsSince (constructionStart));

    auto& presets = processor->manager.presetsManager;

    if (mode == "commands")
    {
        say ("ready");
        const auto code = runCommands (presets);
        processor.reset();
        say ("ended");
        return code;
    }

    const bool told = mode == "told";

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

        if (told)
            say ("saved " + juce::String (i));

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
