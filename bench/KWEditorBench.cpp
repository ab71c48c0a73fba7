#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KWEditor.h"
#include "helpers/X11Errors.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandaloneHolder.h"
#include "standalone/KWStandalonePlayhead.h"
#include "uikit/KWFonts.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace juce
{
// JUCE's own dispatch step: the shared-code library is built without modal loops, so the loop
// that blocks for the next message is driven here.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The deliverable the editor believes it runs in, for the lifetime of the object. */
struct ScopedWrapper
{
    explicit ScopedWrapper (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapper()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    }

    juce::AudioProcessor::WrapperType previous;
};

/** Runs the message loop as the program does (blocking until the next message) for a while. */
void runMessageLoop (double seconds)
{
    std::atomic<bool> done { false };
    juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&done]
                                 { done = true; });

    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}

//==================================================================================================
// Opening the whole editor as a host does: the processor exists; the editor is constructed, laid
// out at 1024 x 768 and painted once (everything, into an image of the window's size). Argument:
// 0 plug-in, 1 standalone (with its play head, as the program installs it).
void EditorOpen (benchmark::State& state)
{
    const auto standalone = state.range (0) == 1;
    ScopedWrapper wrapper (standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<KWProcessor>();
    std::unique_ptr<KWStandalonePlayhead> playhead;

    if (standalone)
    {
        playhead = std::make_unique<KWStandalonePlayhead>();
        processor->setPlayHead (playhead.get());
    }

    juce::Image image (juce::Image::ARGB, 1024, 768, true);

    struct Phases
    {
        double construct = 0.0, layout = 0.0, paint = 0.0;
        double total() const { return construct + layout + paint; }
    };

    const auto open = [&]
    {
        Phases p;
        const auto start = wallSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        const auto built = wallSeconds();
        editor->setBounds (0, 0, 1024, 768);
        const auto laidOut = wallSeconds();
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
        const auto painted = wallSeconds();
        p.construct = built - start;
        p.layout = laidOut - built;
        p.paint = painted - laidOut;

        processor->editorBeingDeleted (editor.get());
        editor.reset();

        // Let the timers and deferred deletions of the closed editor run out.
        for (int i = 0; i < 50 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        return p;
    };

    // The process's first editor also loads the fonts and drawings every later one shares. What
    // JUCE itself does once per process before any text is drawn (the scan of the system's font
    // folders behind the default typeface) and the loading of the three embedded fonts are timed
    // apart from it.
    static Phases firstOpenOfProcess;
    static bool measuredFirst = false;
    static double systemFontScan = 0.0;
    static double embeddedFonts = 0.0;
    if (! measuredFirst)
    {
        const auto scanStart = wallSeconds();
        benchmark::DoNotOptimize (juce::Font (14.0f).getStringWidthFloat ("Tonewisp"));
        systemFontScan = wallSeconds() - scanStart;

        const auto embeddedStart = wallSeconds();
        for (const auto& font : { fontBold (14.0f, 0.0f), fontSemiBold (14.0f, 0.0f), fontExtraBold (14.0f, 0.0f) })
            benchmark::DoNotOptimize (font.getStringWidthFloat ("Tonewisp"));
        embeddedFonts = wallSeconds() - embeddedStart;
    }
    const auto first = open();
    if (! measuredFirst)
        firstOpenOfProcess = first;
    measuredFirst = true;

    Phases sum;
    for (auto _ : state)
    {
        const auto p = open();
        sum.construct += p.construct;
        sum.layout += p.layout;
        sum.paint += p.paint;
        state.SetIterationTime (p.total());
    }

    const auto n = (double) state.iterations();
    state.counters["construct_ms"] = 1000.0 * sum.construct / n;
    state.counters["layout_ms"] = 1000.0 * sum.layout / n;
    state.counters["paint_ms"] = 1000.0 * sum.paint / n;
    state.counters["process_system_fonts_ms"] = 1000.0 * systemFontScan;
    state.counters["process_embedded_fonts_ms"] = 1000.0 * embeddedFonts;
    state.counters["process_first_construct_ms"] = 1000.0 * firstOpenOfProcess.construct;
    state.counters["process_first_layout_ms"] = 1000.0 * firstOpenOfProcess.layout;
    state.counters["process_first_paint_ms"] = 1000.0 * firstOpenOfProcess.paint;
    processor->setPlayHead (nullptr);
}

BENCHMARK (EditorOpen)->Arg (0)->Arg (1)->ArgName ("standalone")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30)->Repetitions (3);

//==================================================================================================
/** Stands in for the sound card: a 48 kHz device with 512-sample blocks and two outputs. */
class TimedDevice : public juce::AudioIODevice
{
public:
    TimedDevice()
        : juce::AudioIODevice ("bench", "bench") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
};

// What an open, idle standalone editor costs the message thread: the program's holder (processor,
// play head, state file, editor) with the editor in a window of its own, the message loop running
// as in the program, and a thread standing in for the sound card that runs a block every 10.7 ms
// in real time. Argument: 0 nothing playing, 1 the sequencer playing. Reports the message
// thread's CPU time as a share of one core over the measured time (60 s by default; set
// TONEWISP_IDLE_SECONDS for a shorter run).
void EditorIdleMessageThread (benchmark::State& state)
{
    const auto playing = state.range (0) == 1;
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("TONEWISP_IDLE_SECONDS", "60").getDoubleValue();
    ScopedWrapper wrapper (juce::AudioProcessor::wrapperType_Standalone);

    for (auto _ : state)
    {
        KWStandaloneHolder holder (false);
        auto& editor = *holder.editor;
        editor.setBounds (0, 0, 1024, 768);
        X11Errors::ignoreErrors();
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);

        TimedDevice device;
        holder.audioDeviceAboutToStart (&device);

        // Steps the message thread saw the renderer move to: shows that the sequencer really ran.
        struct StepCounter : KWListener
        {
            int changes = 0;
        } steps;
        holder.processor->manager.renderer.currentStep.connect (&steps, [&steps]
                                                                { ++steps.changes; });

        if (playing)
        {
            holder.processor->manager.sequencer.enabled.setValue (true, 1);
            holder.playhead.setPlaying (true);
        }

        std::atomic<bool> stopDevice { false };
        std::thread deviceThread ([&]
                                  {
                                      juce::AudioBuffer<float> outputs (2, TimedDevice::blockSize);
                                      const auto period = std::chrono::duration<double> (TimedDevice::blockSize / TimedDevice::sampleRate);
                                      auto next = std::chrono::steady_clock::now();
                                      juce::AudioIODeviceCallbackContext context;

                                      while (! stopDevice)
                                      {
                                          holder.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, TimedDevice::blockSize, context);
                                          next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                                          std::this_thread::sleep_until (next);
                                      } });

        // The first seconds (fonts, first paints, the window mapping) are not idle time.
        runMessageLoop (3.0);

        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = wallSeconds();
        runMessageLoop (seconds);
        const auto cpu = threadCpuSeconds() - cpuStart;
        const auto wall = wallSeconds() - wallStart;

        stopDevice = true;
        deviceThread.join();
        holder.audioDeviceStopped();
        holder.playhead.setPlaying (false);

        state.SetIterationTime (wall);
        state.counters["message_thread_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["seconds"] = wall;
        state.counters["steps_seen"] = steps.changes;
        steps.unbindAll();
    }
}

BENCHMARK (EditorIdleMessageThread)->Arg (0)->Arg (1)->ArgName ("playing")->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1);
} // namespace
