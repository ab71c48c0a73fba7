#pragma once

/** Xlib's default error handler ends the process. A bare X server (Xvfb, no window manager) lacks
    atoms that JUCE's window code expects, and JUCE installs its tolerant handler only in
    standalone applications; tests that open windows install this one first: errors are counted
    and otherwise ignored, as JUCE's own handler does. Idempotent; a no-op without libX11.
*/
namespace X11Errors
{
void ignoreErrors();

/** X protocol errors seen since ignoreErrors() was first called. */
int count();
} // namespace X11Errors
