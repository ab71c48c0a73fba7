#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "helpers/MessagePump.h"
#include "helpers/PresetsOnDisk.h"
#include "helpers/ScopedTempHome.h"
#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"
#include "processor/presets/KWPresetsLock.h"
#include "processor/presets/KWPresetsManager.h"

/*  What the message thread waits for when an instance saves into a large presets library, seen
    only through the presets manager's public operations and the message loop: the save call
    itself, the longest time the message thread did not come back to its loop until the change was
    in "presets.xml" (retry ticks and whatever brings a write's outcome back included), and the
    manager's construction. Whether the store writes on the message thread or on a thread of its
    own, the same figures mean the same thing.
*/
namespace PresetsManagerBench
{
using Clock = std::chrono::steady_clock;

double msBetween (Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli> (end - start).count();
}

/** Longest a change may take to reach the file, or a list to settle, before the run fails. */
constexpr int settleTimeoutMs = 120000;
/** How long the other instance holds the presets lock once the save has started. */
constexpr auto lockHoldTime = std::chrono::milliseconds (300);
/** Size of the damaged presets file an instance starts beside. */
constexpr size_t damagedFileBytes = 50u * 1024u * 1024u;

//==================================================================================================
/** Presets files made once per process and copied in for each run: a library of 20,000 session
    presets is about 56 MB, and writing it takes longer than the saves into it. They lie below the
    HOME the benchmark binary runs in, which is deleted when the binary ends.
*/
class Sources
{
public:
    /** A presets file of that many session presets, each the body of a fresh instance's state,
        written as an earlier instance would have left it.
    */
    static const juce::File& library (int numPresets)
    {
        auto& file = get().libraries[numPresets];

        if (file == juce::File())
        {
            file = get().folder.getChildFile ("library-" + juce::String (numPresets) + ".xml");
            juce::XmlElement body ("SessionPreset");
            KWProcessor().manager.saveState (body);
            juce::StringArray names;

            for (int i = 0; i < numPresets; ++i)
                names.add ("Library " + juce::String (i));

            PresetsOnDisk::seed (file, names, body, {});
        }

        return file;
    }

    /** 50 MB that do not parse as a presets file. Kind 0: random bytes. Kind 1: the library of
        20,000 presets cut short, as a copy that stopped half way would leave it.
    */
    static const juce::File& damaged (int kind)
    {
        auto& file = get().damagedFiles[kind];

        if (file == juce::File())
        {
            file = get().folder.getChildFile ("damaged-" + juce::String (kind) + ".xml");
            juce::MemoryBlock bytes;

            if (kind == 0)
            {
                juce::Random random (55);
                bytes.setSize (damagedFileBytes);

                for (size_t i = 0; i < damagedFileBytes; ++i)
                    bytes[i] = (char) random.nextInt (256);
            }
            else
            {
                library (20000).loadFileAsData (bytes);
                bytes.setSize (std::min (bytes.getSize(), damagedFileBytes));
            }

            file.replaceWithData (bytes.getData(), bytes.getSize());
        }

        return file;
    }

private:
    Sources()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("presets-bench-sources"))
    {
        folder.createDirectory();
    }

    static Sources& get()
    {
        static Sources sources;
        return sources;
    }

    juce::File folder;
    std::map<int, juce::File> libraries;
    std::map<int, juce::File> damagedFiles;
};

//==================================================================================================
/** One run's HOME, holding a copy of a presets file, and the model root an instance's presets
    manager belongs to. The root is built before the file arrives, so its own presets manager
    reads nothing; it writes only where a scenario saves through it as another instance. A copy
    that could not be made fails the run.
*/
struct Run
{
    Run (const juce::File& source, benchmark::State& state)
        : processor (std::make_unique<KWProcessor>())
    {
        if (! source.existsAsFile() || ! presetsFile.getParentDirectory().createDirectory() || ! source.copyFileTo (presetsFile))
            state.SkipWithError ("the presets file could not be set up");
    }

    double fileMB() const { return (double) presetsFile.getSize() / (1024.0 * 1024.0); }

    ScopedTempHome home;
    std::unique_ptr<KWProcessor> processor;
    const juce::File presetsFile = KWPresetsFile::getDefaultFile();
};

//==================================================================================================
/** A 1 ms timer on the message thread that records the longest gap between its callbacks: how
    long the message thread was kept from its loop.
*/
class Heartbeat : private juce::Timer
{
public:
    Heartbeat() { startTimer (1); }
    ~Heartbeat() override { stopTimer(); }

    /** Runs the loop until the heartbeat has ticked twice more, so a window starts from a fresh
        tick and not from whatever untimed work came before.
    */
    bool settle()
    {
        const auto target = ticks + 2;
        return MessagePump::runUntil ([this, target]
                                      { return ticks >= target; },
                                      settleTimeoutMs);
    }

    /** From here on, the longest gap; the first one counts from the last tick. */
    void beginWindow() { longest = 0.0; }

    /** Runs the loop until the condition holds and the heartbeat has ticked once after that, so
        a stall that ended with the condition is counted too. False when the time ran out.
    */
    bool runUntil (const std::function<bool()>& condition)
    {
        if (! MessagePump::runUntil (condition, settleTimeoutMs))
            return false;

        const auto target = ticks + 1;
        return MessagePump::runUntil ([this, target]
                                      { return ticks >= target; },
                                      settleTimeoutMs);
    }

    double longestGapMs() const noexcept { return longest; }

private:
    void timerCallback() override
    {
        const auto now = Clock::now();

        if (ticks > 0)
            longest = std::max (longest, msBetween (last, now));

        last = now;
        ++ticks;
    }

    Clock::time_point last;
    double longest = 0.0;
    juce::int64 ticks = 0;
};

//==================================================================================================
/** Another instance holding the presets lock, from a thread of the benchmark: taken at once,
    let go a fixed time after the save started.
*/
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere (const juce::File& presetsFile)
        : thread ([this, presetsFile]
                  { hold (presetsFile); })
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this]
                      { return answered; });
    }

    ~LockHeldElsewhere()
    {
        letGoAt (Clock::now());
        thread.join();
    }

    bool isHeld() const { return held; }

    /** The lock goes at that time (at once, if it has passed). */
    void letGoAt (Clock::time_point when)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (! told)
        {
            told = true;
            letGoTime = when;
        }

        changed.notify_all();
    }

private:
    void hold (const juce::File& presetsFile)
    {
        const KWPresetsLock lock (presetsFile, 5000);
        std::unique_lock<std::mutex> guard (mutex);
        held = lock.isHeld();
        answered = true;
        changed.notify_all();
        changed.wait (guard, [this]
                      { return told; });
        const auto when = letGoTime;
        guard.unlock();
        std::this_thread::sleep_until (when);
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false, held = false, told = false;
    Clock::time_point letGoTime;
    std::thread thread;
};

//==================================================================================================
bool listHas (const KWPresetsManager& presets, const juce::String& name)
{
    const auto list = presets.sessionPresets.getValue();
    return std::any_of (list.rbegin(), list.rend(), [&name] (const KWSessionPreset& preset)
                        { return preset.name == name; });
}

/** Whether "presets.xml" names the preset (read outside any timing). */
bool fileHas (const juce::File& presetsFile, const juce::String& name)
{
    juce::MemoryBlock bytes;
    const auto attribute = ("name=\"" + name + "\"").toStdString();
    return presetsFile.loadFileAsData (bytes)
           && std::string_view ((const char*) bytes.getData(), bytes.getSize()).find (attribute) != std::string_view::npos;
}

/** The figures of a run, set as the benchmark's counters at its end. */
struct Figures
{
    void addSave (double ms)
    {
        lastSave = ms;
        saveTotal += ms;
        saveLongest = std::max (saveLongest, ms);
        ++saves;
    }

    void addStartUp (double ms)
    {
        startTotal += ms;
        ++starts;
    }

    void report (benchmark::State& state, double fileMB) const
    {
        state.counters["fileMB"] = fileMB;
        state.counters["save_ms"] = saves > 0 ? saveTotal / saves : 0.0;
        state.counters["save_max_ms"] = saveLongest;
        state.counters["stall_ms"] = stallLongest;
        state.counters["start_ms"] = starts > 0 ? startTotal / starts : 0.0;
    }

    /** The iteration's time: the last save call's own. */
    void setIterationTime (benchmark::State& state) const { state.SetIterationTime (lastSave / 1000.0); }

    double lastSave = 0.0, saveTotal = 0.0, saveLongest = 0.0, stallLongest = 0.0, startTotal = 0.0;
    int saves = 0, starts = 0;
};

std::unique_ptr<KWPresetsManager> startInstance (Run& run, Figures& figures)
{
    const auto start = Clock::now();
    auto presets = std::make_unique<KWPresetsManager> (run.processor->manager);
    figures.addStartUp (msBetween (start, Clock::now()));
    return presets;
}

/** Runs the loop until the manager holds nothing unwritten and its list agrees on the name. */
bool settled (Heartbeat& heartbeat, const KWPresetsManager& presets, const juce::String& name, bool listed)
{
    return heartbeat.runUntil ([&]
                               { return ! presets.holdsUnwrittenChanges() && listHas (presets, name) == listed; });
}

/** One measured save: the call's own time, then the longest stall until the change is in the
    file. The lock, when given, is let go a fixed time after the call started. False (with the
    run failed) when the change did not arrive.
*/
bool measureSave (benchmark::State& state, Heartbeat& heartbeat, KWPresetsManager& presets, const juce::String& name, Figures& figures, LockHeldElsewhere* lock = nullptr)
{
    if (! heartbeat.settle())
    {
        state.SkipWithError ("the message loop did not run");
        return false;
    }

    heartbeat.beginWindow();
    const auto start = Clock::now();

    if (lock != nullptr)
        lock->letGoAt (start + lockHoldTime);

    presets.saveSessionPreset (name);
    const auto saveMs = msBetween (start, Clock::now());

    if (! settled (heartbeat, presets, name, true))
    {
        state.SkipWithError ("the save did not reach the presets file in time");
        return false;
    }

    figures.addSave (saveMs);
    figures.stallLongest = std::max (figures.stallLongest, heartbeat.longestGapMs());

    if (! fileHas (presets.presetsFile, name))
    {
        state.SkipWithError ("the saved preset is not in the presets file");
        return false;
    }

    return true;
}

/** Deletes the preset again (not timed), so the library keeps its size. */
bool deleteAgain (benchmark::State& state, Heartbeat& heartbeat, KWPresetsManager& presets, const juce::String& name)
{
    const auto list = presets.sessionPresets.getValue();

    for (int i = (int) list.size(); --i >= 0;)
    {
        if (list[(size_t) i].name == name)
        {
            presets.deleteSessionPreset (i);
            break;
        }
    }

    if (settled (heartbeat, presets, name, false))
        return true;

    state.SkipWithError ("the delete did not reach the presets file in time");
    return false;
}

juce::String nextName()
{
    static int counter = 0;
    return "Bench " + juce::String (++counter);
}

/** An instance started on the run's library that saved and deleted one preset already, so that
    the saves measured next are later saves; null (with the run failed) when that did not work.
*/
std::unique_ptr<KWPresetsManager> startSavedOnce (benchmark::State& state, Run& run, Figures& figures, Heartbeat& heartbeat)
{
    auto presets = startInstance (run, figures);
    Figures warmUp;
    const auto first = nextName();

    if (state.error_occurred() || ! measureSave (state, heartbeat, *presets, first, warmUp) || ! deleteAgain (state, heartbeat, *presets, first))
        return nullptr;

    return presets;
}

//==================================================================================================
/** One later save, while another instance holds the presets lock when asked; false (with the
    run failed) when it did not reach the file.
*/
bool measureLaterSave (benchmark::State& state, Run& run, Heartbeat& heartbeat, KWPresetsManager& presets, const juce::String& name, Figures& figures, bool lockHeldElsewhere)
{
    if (! lockHeldElsewhere)
        return measureSave (state, heartbeat, presets, name, figures);

    LockHeldElsewhere lock (run.presetsFile);

    if (! lock.isHeld())
    {
        state.SkipWithError ("the presets lock could not be taken");
        return false;
    }

    return measureSave (state, heartbeat, presets, name, figures, &lock);
}

/** Later saves, each deleted again (not timed) so that the library keeps its size. */
void measureLaterSaves (benchmark::State& state, bool lockHeldElsewhere)
{
    Run run (Sources::library ((int) state.range (0)), state);
    const auto fileMB = run.fileMB();
    Figures figures;
    Heartbeat heartbeat;
    const auto presets = startSavedOnce (state, run, figures, heartbeat);

    if (presets == nullptr)
        return;

    for (auto _ : state)
    {
        const auto name = nextName();

        if (! measureLaterSave (state, run, heartbeat, *presets, name, figures, lockHeldElsewhere))
            break;

        figures.setIterationTime (state);

        if (! deleteAgain (state, heartbeat, *presets, name))
            break;
    }

    figures.report (state, fileMB);
}

/** A later save: the instance started on the library and saved once already. */
void PresetsManagerLaterSave (benchmark::State& state)
{
    measureLaterSaves (state, false);
}

/** An instance started while another instance's change waited in its journal and that one held
    the presets lock, so it read the library with the journals and without the lock. The lock is
    free again before the first save, which merges that change too. Returns the waiting preset's
    name, empty (with the run failed) when the lock could not be had.
*/
juce::String startBesideAWaitingChange (benchmark::State& state, Run& run, Figures& figures, std::unique_ptr<KWPresetsManager>& presets)
{
    const KWPresetsLock held (run.presetsFile, 5000);

    if (! held.isHeld())
    {
        state.SkipWithError ("the presets lock could not be taken");
        return {};
    }

    const auto waiting = nextName();
    run.processor->manager.presetsManager.saveSessionPreset (waiting);
    presets = startInstance (run, figures);
    return waiting;
}

/** The first save of an instance just started on the library (argument 1: started beside a
    waiting change); the start-up is each instance's construction. The presets are deleted and
    the instance ends outside the timing.
*/
void PresetsManagerFirstSave (benchmark::State& state)
{
    Run run (Sources::library ((int) state.range (0)), state);
    const auto fileMB = run.fileMB();
    const auto besideAWaitingChange = state.range (1) != 0;
    const auto& other = run.processor->manager.presetsManager;
    Figures figures;
    Heartbeat heartbeat;

    for (auto _ : state)
    {
        std::unique_ptr<KWPresetsManager> presets;
        juce::String waiting;

        if (besideAWaitingChange)
        {
            if ((waiting = startBesideAWaitingChange (state, run, figures, presets)).isEmpty())
                break;
        }
        else
        {
            presets = startInstance (run, figures);
        }

        const auto name = nextName();

        if (! measureSave (state, heartbeat, *presets, name, figures))
            break;

        figures.setIterationTime (state);

        if (waiting.isNotEmpty() && ! fileHas (run.presetsFile, waiting))
        {
            state.SkipWithError ("the waiting change is not in the presets file");
            break;
        }

        // The other instance's journal was merged here: it has nothing left to write either.
        if (! deleteAgain (state, heartbeat, *presets, name) || (waiting.isNotEmpty() && ! deleteAgain (state, heartbeat, *presets, waiting))
            || ! heartbeat.runUntil ([&other]
                                     { return ! other.holdsUnwrittenChanges(); }))
        {
            state.SkipWithError ("the presets did not settle");
            break;
        }
    }

    figures.report (state, fileMB);
}

/** A later save while another instance holds the presets lock, which it lets go 300 ms after the
    save started: the save leaves the change in the journal and a retry tick merges it.
*/
void PresetsManagerSaveWhileLocked (benchmark::State& state)
{
    measureLaterSaves (state, true);
}

/** An instance started beside a damaged "presets.xml" of 50 MB (argument: the kind of damage),
    then its first save, which replaces the file once its bytes are kept aside. Each iteration
    starts from a fresh copy of the damaged file.
*/
void PresetsManagerDamagedFile (benchmark::State& state)
{
    const auto& source = Sources::damaged ((int) state.range (0));
    Figures figures;
    double fileMB = 0.0;

    for (auto _ : state)
    {
        Run run (source, state);

        if (state.error_occurred())
            break;

        fileMB = run.fileMB();
        Heartbeat heartbeat;
        auto presets = startInstance (run, figures);

        if (! measureSave (state, heartbeat, *presets, nextName(), figures))
            break;

        figures.setIterationTime (state);

        const auto kept = run.presetsFile.getSiblingFile ("presets.xml.bak");

        if (kept.getSize() != source.getSize())
        {
            state.SkipWithError ("the damaged file was not kept aside whole");
            break;
        }
    }

    figures.report (state, fileMB);
}
} // namespace PresetsManagerBench

using PresetsManagerBench::PresetsManagerDamagedFile;
using PresetsManagerBench::PresetsManagerFirstSave;
using PresetsManagerBench::PresetsManagerLaterSave;
using PresetsManagerBench::PresetsManagerSaveWhileLocked;

// Manual time: each iteration's time is the save call's own; the counters carry the rest.
// Iterations are fixed, fewer for the large sizes, so that every scenario gets a few saves and
// a whole run stays within minutes.
BENCHMARK (PresetsManagerLaterSave)->Arg (100)->Iterations (20)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerLaterSave)->Arg (4000)->Iterations (10)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerLaterSave)->Arg (20000)->Iterations (6)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerFirstSave)->ArgsProduct ({ { 100 }, { 0, 1 } })->Iterations (10)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerFirstSave)->ArgsProduct ({ { 4000 }, { 0, 1 } })->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerFirstSave)->ArgsProduct ({ { 20000 }, { 0, 1 } })->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerSaveWhileLocked)->Arg (100)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerSaveWhileLocked)->Arg (4000)->Iterations (5)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerSaveWhileLocked)->Arg (20000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerDamagedFile)->Arg (0)->Iterations (3)->Unit (benchmark::kMillisecond)->UseManualTime();
BENCHMARK (PresetsManagerDamagedFile)->Arg (1)->Iterations (2)->Unit (benchmark::kMillisecond)->UseManualTime();
