#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"

#include <memory>

class KWManager;

/** The scale recognizer overlay (kind 4): the drop area, the progress of a run and its three best
    matches. The main view opens it when a file is dragged over the editor.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWRecognizerPanel : public juce::Component,
                          public KWListener
{
public:
    explicit KWRecognizerPanel (KWManager& managerToUse);
    ~KWRecognizerPanel() override;

    /** True while the results of a finished run are on show; a file drag is then refused. */
    bool isShowingResults() const;

    /** Drops the results view, if any; a new run starts from the drop area. */
    void discardResults();

    /** The value the progress bar shows, 0..1. */
    double getProgressValue() const noexcept { return progressValue; }
    void setProgressValue (double newValue);

private:
    KWManager& manager;
    double progressValue = 0.0;
    std::unique_ptr<juce::Component> results;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRecognizerPanel)
};
