#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/KWListener.h"

#include <memory>

class KWProcessor;
class KWMainView;

/** The processor's editor: the main view at its full size and a corner resizer. It opens at the
    model's stored size (kept to 4:3 within 256x144..4096x2304), writes its size back on every
    change, and animates between 1024x768 and 820x615 when "collapsed" changes.

    Built by KWProcessor::createEditor on every call; the caller owns it and deletes it before the
    processor. Message thread only.
*/
class KWEditor : public juce::AudioProcessorEditor,
                 public KWListener
{
public:
    explicit KWEditor (KWProcessor& processorToEdit);

    /** Closes open popup menus, ends a running size animation at its final size, stores that
        size, then deletes the main view.
    */
    ~KWEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Slides the editor to 820x615 (true) or 1024x768 over 150 ms, first ending a running slide
        at its final size.
    */
    void collapsedChanged (bool collapsed);

    KWMainView& getMainView() const noexcept { return *mainView; }

    static constexpr int fullWidth = 1024, fullHeight = 768;
    static constexpr int collapsedWidth = 820, collapsedHeight = 615;

private:
    void storeSize();

    KWProcessor* kwProcessor;
    std::unique_ptr<KWMainView> mainView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWEditor)
};
