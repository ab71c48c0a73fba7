#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "core/KWFactoryTables.h"
#include "processor/KWMidiDevices.h"

/** What the program knows about MIDI devices and MIDI control: the present inputs and outputs
    (rescanned every 3000 ms), each output's on/off state and channel, the controller channel and
    the controller of each of the 42 actions of midiActionTable. Copies every block's MIDI to the
    open outputs, each on its own channel.

    Threads: everything is for the message thread except where a comment says otherwise. The
    audio thread calls processBlock and the controller lookups; they never allocate, never wait
    for an output's thread and only take the output list's spin lock, which no other thread holds
    for more than a few pointer moves.
*/
class KWMidiManager : private juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr std::uint8_t none = 255;
    static constexpr int numActions = numMidiActions;
    static constexpr int rescanIntervalMs = 3000;

    /** Told when the device lists, the outputs or the mappings change. Always called on the message
        thread, the last added first; a call made on another thread is delivered there soon after.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiInputsChanged() = 0;
        virtual void midiOutputsChanged() = 0;
        virtual void midiMappingsChanged() = 0;
    };

    /** A copy of one output's record as the settings panel shows it. */
    struct OutputState
    {
        juce::String name;
        juce::String identifier;
        std::uint8_t channel = 1;
        bool enabled = false;
    };

    /** Uses the system's MIDI devices. */
    KWMidiManager();

    /** Uses the given devices (tests give recording ones). */
    explicit KWMidiManager (std::unique_ptr<KWMidiDevices> devicesToUse);

    /** Stops the rescan and closes every output (no All Notes Off). */
    ~KWMidiManager() override;

    /** Channel on which controllers drive actions: 0 any, 1..16 that one. Any thread reads it; the
        settings panel and loadState write it.
    */
    std::atomic<std::uint8_t> ccChannel { 0 };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================================
    /** The inputs and outputs found by the last scan. */
    juce::Array<juce::MidiDeviceInfo> getInputs() const;
    juce::Array<juce::MidiDeviceInfo> getOutputs() const;

    /** Scans the devices now, as the timer does every 3000 ms. Any thread but the audio thread;
        the listeners hear of it on the message thread.
    */
    void rescan();

    /** Puts other devices in place of the present ones and scans them at once (tests give
        recording ones to a manager that a processor built). Outputs of vanished devices close.
        Message thread.
    */
    void useDevices (std::unique_ptr<KWMidiDevices> devicesToUse);

    /** Brings the output records in line with the last scanned outputs: records of vanished
        devices are closed and removed, new devices get a record switched off on channel 1.
    */
    void reopenOutputs();

    int getNumOutputRecords() const;

    /** The record at index; a default state when out of range. Any thread but the audio thread. */
    OutputState getOutputState (int index) const;

    /** Opens or closes output index. Closing sends what is still queued for it, then a note-off
        for every note it sounded and left on, then controller 123 on its channel. Tells the
        listeners, also when the device would not open. Out-of-range indexes do nothing.
    */
    void setOutputEnabled (int index, bool on);

    /** Sets output index's channel (1..16; others are refused). An open output ends every note it
        sounded on the old channel, after what is already queued there, then gets controller 123
        on it.
    */
    void setOutputChannel (int index, int channel);

    /** True when the record exists, is switched on and its device is open. */
    bool isOutputOpen (int index) const;

    //==============================================================================================
    /** The rate of the sample positions processBlock receives. Called from prepareToPlay. */
    void setSampleRate (double newSampleRate);
    double getSampleRate() const noexcept { return sampleRate.load(); }

    /** Queues the block on every open output, each channel message rewritten to the output's
        channel, each event to leave at now + its position at the rate of setSampleRate; system
        messages pass unchanged. The buffer itself is left as it is.
        Audio thread only; never allocates, never waits.
    */
    void processBlock (const juce::MidiBuffer& block);

    //==============================================================================================
    /** Every action unmapped. Listeners are not told. */
    void clearMappings();

    /** Action i on controller 14 + i. Listeners are not told. */
    void resetMappings();

    /** Maps action to controller (255 or any number above 127 unmaps it). Returns the action that
        held the controller before, or 255; an action above 41 returns 255 and changes nothing.
    */
    std::uint8_t setMapping (int action, int controller);

    /** The action on the controller, 255 when none. Any thread, the audio thread included. */
    std::uint8_t getActionForController (int controller) const noexcept;

    /** The mapped action's row of midiActionTable, or null. Any thread, the audio thread included. */
    const KWMidiAction* findActionForController (int controller) const noexcept;

    /** The controller of action, 255 when unmapped or the action is above 41. Any thread. */
    std::uint8_t getControllerForAction (int action) const noexcept;

    //==============================================================================================
    /** Appends "Inputs", "Outputs" and "Mappings" to the element. */
    void saveState (juce::XmlElement& element) const;

    /** Restores what saveState wrote; a null element does nothing, a missing child leaves its part
        as it is. Values out of range are refused: see the source. Message thread, or the thread
        that restores state before the editor exists.
    */
    void loadState (const juce::XmlElement* element);

private:
    struct OutputRecord
    {
        juce::String name;
        juce::String identifier;
        std::atomic<std::uint8_t> channel { 1 };
        bool enabled = false;
        std::unique_ptr<KWMidiOutputDevice> device;
    };

    enum Notification : int
    {
        inputsChanged = 1,
        outputsChanged = 2,
        mappingsChanged = 4
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void notify (int which);
    void callListeners (int which);
    void callEach (void (Listener::*slot)());

    static void closeDevice (std::unique_ptr<KWMidiOutputDevice> device);
    void rebuildControllerActions (const std::array<std::uint8_t, numActions>& controllers, int priorityFrom);

    std::unique_ptr<KWMidiDevices> devices;
    std::atomic<double> sampleRate { 44100.0 };
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::Array<juce::MidiDeviceInfo> outputs;

    // Serialises the message-side operations (a host may restore state on its own thread while
    // the rescan runs); never taken by the audio thread.
    mutable juce::CriticalSection controlLock;

    // Changed under both locks; the audio thread reads under the spin lock alone, which is held
    // only for pointer moves.
    std::vector<std::unique_ptr<OutputRecord>> outputRecords;
    mutable juce::SpinLock lock;

    std::array<std::atomic<std::uint8_t>, numActions> actionControllers;
    std::array<std::atomic<std::uint8_t>, 128> controllerActions;

    // Message thread only.
    std::vector<Listener*> listeners;
    std::atomic<int> pendingNotifications { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMidiManager)
};
