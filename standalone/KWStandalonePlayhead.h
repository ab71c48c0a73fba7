#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** The standalone program's transport: what a host's play head gives a plug-in.

    Only the tempo, the sample position and the playing flag are ever reported. The processor
    reads them on the audio thread, Play/Stop and tempo edits write them on the message thread and
    the device callback advances the position, so each field is an atomic of its own.
*/
class KWStandalonePlayhead : public juce::AudioPlayHead
{
public:
    /** The lock that the audio processor player holds around every block; Play/Stop takes it so
        a block never sees half a transport change.
    */
    explicit KWStandalonePlayhead (const juce::CriticalSection& processorCallbackLock);
    ~KWStandalonePlayhead() override;

    /** The reported fields; every one starts at zero (stopped). */
    struct Position
    {
        std::atomic<double> bpm { 0.0 };
        std::atomic<juce::int64> timeInSamples { 0 };
        std::atomic<bool> isPlaying { false };
    };

    Position position;

    /** Called with the new playing state after Play or Stop, still under the callback lock.
        Set it on the message thread before the transport is used; empty by default.
    */
    std::function<void (bool)> playStateCallback;

    /** Any thread. Reports the tempo, the sample position and the playing flag. */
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
        that it stays on the same beat, in double and 64-bit arithmetic. Holds the callback lock
        meanwhile, so a block reads the new tempo only with the moved position. A tempo of 0 or
        less, or one that is not finite, is ignored.
    */
    void setTempo (double newBpm);

    /** Device thread, after every block, playing or not. Never blocks: it takes no lock, so a
        Play/Stop that lands between a block and its advance leaves the position one block past 0.
    */
    void advance (int numSamples) noexcept;

private:
    const juce::CriticalSection& callbackLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandalonePlayhead)
};
