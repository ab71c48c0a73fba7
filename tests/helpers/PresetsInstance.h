#pragma once

#include <juce_core/juce_core.h>

#include "helpers/ChildProcess.h"

/** One plug-in instance in a process of its own on a given HOME (the presets writer's "live"
    mode): its message loop runs all along, so its retries come by themselves, and it takes one
    command at a time. An instance that does not answer within the time given has hung: it is
    killed then, and every later command fails at once, so a drill never waits on it for good.
*/
class PresetsInstance
{
public:
    /** Starts the program and waits up to startTimeoutMs for its instance to be built. */
    PresetsInstance (const juce::String& program, const juce::String& tag, const juce::File& home, int startTimeoutMs = 60000);
    /** Ends the instance as a host would, when it still runs (killed if that does not answer). */
    ~PresetsInstance();

    bool isRunning() const noexcept { return running; }
    bool hasHung() const noexcept { return hung; }
    /** How long building the instance took; -1 when it did not answer in time. */
    double startMs() const noexcept { return startTime; }

    /** Sends one command and returns its answer; empty when none came within timeoutMs. */
    juce::String send (const juce::String& command, int timeoutMs = 30000);
    /** Writes one line without waiting for an answer (see readLine). */
    bool post (const juce::String& line);
    /** The next line the instance writes, within timeoutMs; empty (and hung) when none came. */
    juce::String readLine (int timeoutMs = 30000);

    /** A change ("session <name>", "delete-session <name>", "bind <name> <slot>"): the time it
        took on the instance's message thread; -1 when it did not answer or was refused.
    */
    double change (const juce::String& command, int timeoutMs = 30000);
    /** True when the session preset is in the instance's list. */
    bool lists (const juce::String& name, int timeoutMs = 30000);
    /** The instance's status line under its presets lists. */
    juce::String status (int timeoutMs = 30000);
    /** True once the status line is empty and every change of the instance is in the file. */
    bool written (int timeoutMs = 30000);
    /** The longest the instance's message thread was busy at once since it was built, in ms. */
    double longestWaitMs (int timeoutMs = 30000);
    /** Ends the instance as a host would; how long that took, -1 when it did not answer. */
    double end (int timeoutMs = 30000);
    /** Kills the process, as a crash would end it, before its instance ends. */
    void kill();

private:
    void killHung();

    ChildProcess::Spawned process;
    bool running = false, hung = false;
    double startTime = -1.0;

    JUCE_DECLARE_NON_COPYABLE (PresetsInstance)
};
