#pragma once

#include <functional>

/** Message-thread helpers for tests: the model delivers through a 25 ms tick, so tests let the
    message loop run for a while, or until something has happened.
*/
namespace MessagePump
{
/** Runs the message loop of the calling (message) thread for the given time. */
void run (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; true if it held. The
    default time is long on purpose: a loaded CI machine or a sanitizer build can be slow, and a
    condition that holds returns at once. */
bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 30000);
} // namespace MessagePump
