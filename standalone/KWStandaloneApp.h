#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/KWStandaloneWindow.h"

#include <memory>

/** The standalone program's application object. Message thread only. */
class KWStandaloneApp : public juce::JUCEApplication
{
public:
    /** Marks the process as the standalone program before anything else of it exists. */
    KWStandaloneApp();
    ~KWStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    /** Opens the window with its holder; the command line is not read. */
    void initialise (const juce::String& commandLine) override;

    /** Saves the state file, then deletes the window. */
    void shutdown() override;

    /** Closes every modal component first and asks again 100 ms later while there were any. */
    void systemRequestedQuit() override;

    std::unique_ptr<KWStandaloneWindow> mainWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandaloneApp)
};
