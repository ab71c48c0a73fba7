/*
 * Drives a child process over a line protocol: a command goes out through `post`, its answer comes
 * back through `readLine`, and the query methods parse that answer's prefix. `running` gates both
 * directions, so once it is false no command reaches the pipe. Answers carry no identifier, so
 * each posted line's answer must be read before the next is sent.
 */
#include "helpers/PresetsInstance.h"

#include <csignal>

#include <unistd.h>

PresetsInstance::PresetsInstance (const juce::String& program, const juce::String& tag, const juce::File& home, int startTimeoutMs)
    : process (ChildProcess::spawn (program, { tag, "0", "live" }, home))
{
    running = process.pid > 0;
    const auto line = readLine (startTimeoutMs);

    // A failed spawn also lands in the last branch, where `hung` stays false because nothing ran.
    if (line.startsWith ("ready "))
        startTime = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    else if (! hung)
        killHung();
}

PresetsInstance::~PresetsInstance()
{
    if (running)
        end();

    ChildProcess::finish (process, 10000);
}

void PresetsInstance::killHung()
{
    // Must read `running` before it is cleared: only a process that was still running counts as
    // hung.
    hung = hung || running;
    running = false;

    if (process.pid > 0)
        ::kill (process.pid, SIGKILL);
}

bool PresetsInstance::post (const juce::String& line)
{
    if (! running)
        return false;

    const auto text = line + "\n";
    // A partial write counts as failure.
    return ::write (process.input, text.toRawUTF8(), text.getNumBytesAsUTF8()) == (ssize_t) text.getNumBytesAsUTF8();
}

juce::String PresetsInstance::readLine (int timeoutMs)
{
    juce::String line;

    if (! running)
        return {};

    if (! ChildProcess::readLine (process, line, timeoutMs))
    {
        killHung();
        return {};
    }

    return line;
}

juce::String PresetsInstance::send (const juce::String& command, int timeoutMs)
{
    return post (command) ? readLine (timeoutMs) : juce::String();
}

double PresetsInstance::change (const juce::String& command, int timeoutMs)
{
    const auto answer = send (command, timeoutMs);
    // "ok 12.5" gives 12.5; a refusal gives -1 but leaves the instance running.
    return answer.startsWith ("ok ") ? answer.substring (3).getDoubleValue() : -1.0;
}

bool PresetsInstance::lists (const juce::String& name, int timeoutMs)
{
    return send ("has " + name, timeoutMs) == "yes";
}

juce::String PresetsInstance::status (int timeoutMs)
{
    // Empty also when no answer came; `hasHung` tells the two apart.
    return send ("status", timeoutMs).fromFirstOccurrenceOf ("status ", false, false);
}

bool PresetsInstance::written (int timeoutMs)
{
    return send ("written", timeoutMs) == "yes";
}

double PresetsInstance::longestWaitMs (int timeoutMs)
{
    const auto answer = send ("longest", timeoutMs);
    return answer.startsWith ("longest ") ? answer.substring (8).getDoubleValue() : -1.0;
}

double PresetsInstance::end (int timeoutMs)
{
    const auto answer = send ("end", timeoutMs);

    if (! answer.startsWith ("ended "))
        return -1.0;

    // Cleared so that the destructor does not send "end" again.
    running = false;
    ChildProcess::finish (process, timeoutMs);
    return answer.substring (6).getDoubleValue();
}

void PresetsInstance::kill()
{
    if (process.pid > 0)
        ::kill (process.pid, SIGKILL);

    running = false;
    ChildProcess::finish (process, 10000);
}
