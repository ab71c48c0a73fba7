#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** The standalone program's transport: what a host's play head gives a plug-in.

    Only the tempo, the sample position and the playing flag are ever reported. The processor
    reads them on the audio thread, Play/Stop and tempo edits write them on the message thread and
    the device callback advances the position. Each field is an atomic of its own; a spin lock held
    only for the copy or the store of a change keeps a block from reading half of one (a new
    playing state with the old position, a new tempo with the unmoved position), and the message
    thread never holds a lock that the audio thread takes while it calls anybody.
*/
class KWStandalonePlayhead : public juce::AudioPlayHead
{
public:
    KWStandalonePlayhead();
    ~KWStandalonePlayhead() override;

    /** The reported fields; every one starts at zero (stopped). Written only through the
        operations below.
    */
    struct Position
    {
        std::atomic<double> bpm { 0.0 };
        std::atomic<juce::int64> timeInSamples { 0 };
        std::atomic<bool> isPlaying { false };
    };

    Position position;

    /** Called on the message thread with the new playing state after Play or Stop, once the
        change is stored. Set it on the message thread; empty by default.
    */
    std::function<void (bool)> playStateCallback;

    /** Any thread. Reports the tempo, the sample position and the playing flag of one moment. */
    juce::Optional<PositionInfo> getPosition() const override;

    bool canControlTransport() override { return false; }
    void transportPlay (bool) override {}
    void transportRecord (bool) override {}
    void transportRewind() override {}

    /** Message thread. A change of state restarts the position at sample 0 and calls
        playStateCallback; asking for the current state does nothing.
    */
    void setPlaying (bool shouldPlay);

    /** Message thread. Sets the tempo in quarter notes per minute and moves the sample position so
        that it stays on the same beat, in double and 64-bit arithmetic; a block reads the new
        tempo only with the moved position. The tempo it already has, a tempo of 0 or less, or
        one that is not finite, changes nothing.
    */
    void setTempo (double newBpm);

    /** Device thread, after every block, playing or not. Never waits longer than another
        thread's store of a change.
    */
    void advance (int numSamples) noexcept;

private:
    mutable juce::SpinLock lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandalonePlayhead)
};
