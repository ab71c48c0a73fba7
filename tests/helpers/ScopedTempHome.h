#pragma once

#include <juce_core/juce_core.h>

/** Points HOME at a fresh temporary folder for its lifetime, then restores HOME and deletes the
    folder. The presets file and the standalone state file live below HOME, so tests that touch
    files open one of these.
*/
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    /** The temporary folder that HOME names meanwhile. */
    const juce::File& folder() const noexcept { return home; }

    /** The user application-data folder as the program sees it under this HOME. */
    juce::File appDataFolder() const;

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};
