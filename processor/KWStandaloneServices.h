#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What the interface uses of the standalone program: its transport (the play head the processor
    reads) and its MIDI inputs (on the program's device manager). The standalone program registers
    its one implementation on the model root (KWManager::setStandaloneServices) before it creates
    the editor and takes it back after the editor is gone; the plug-ins register none. So the
    interface never needs to know the standalone program's classes.

    Message thread, except isStandaloneProgram.
*/
class KWStandaloneServices
{
public:
    virtual ~KWStandaloneServices() = default;

    /** The one answer to "is this the standalone program?": JUCE's process-wide record of the
        plug-in client in use, which the standalone program sets before it creates its processor.
        Any thread.
    */
    static bool isStandaloneProgram() noexcept;

    /** The transport's tempo range, in quarter notes per minute. */
    static constexpr double minimumBpm = 20.0;
    static constexpr double maximumBpm = 999.0;

    /** True for a finite tempo within minimumBpm..maximumBpm. */
    static bool isAcceptableTempo (double bpm) noexcept;

    /** Gives the transport an acceptable tempo, moving its position so that the musical position
        stays the same; any other tempo changes nothing.
    */
    virtual void moveTransportTempo (double bpm) = 0;

    /** Starts or stops the transport; a change calls the play-state callback. */
    virtual void setTransportPlaying (bool shouldPlay) = 0;

    /** Called with the new playing state after every change of it. The interface sets it and,
        when it goes, clears it only while it is still its own.
    */
    virtual std::function<void (bool)>& playStateCallback() = 0;

    /** True when the MIDI input with this identifier is enabled. */
    virtual bool isMidiInputEnabled (const juce::String& identifier) const = 0;

    /** Opens and starts, or stops and closes, a MIDI input. */
    virtual void setMidiInputEnabled (const juce::String& identifier, bool enabled) = 0;
};
