#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/KWStandaloneHolder.h"

#include <memory>

/** The standalone program's one window. It owns the device holder and shows the holder's editor
    as its content without owning it. Message thread only.
*/
class KWStandaloneWindow : public juce::DocumentWindow
{
public:
    explicit KWStandaloneWindow (const juce::String& title);
    ~KWStandaloneWindow() override;

    /** Quits the application directly. */
    void closeButtonPressed() override;

    std::unique_ptr<KWStandaloneHolder> holder;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWStandaloneWindow)
};
