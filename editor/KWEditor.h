#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/KWListener.h"

#include <memory>

class KWProcessor;
class KWMainView;
class KWCaretFocus;

/** The processor's editor: the main view at its full size and a corner resizer. It opens at the
    model's stored size (kept to 4:3 within 256x144..4096x2304), writes its size back on every
    change, and animates between 1024x768 and 820x615 when "collapsed" changes.

    While its window's vertical blanks arrive, they deliver the model's deferred changes in place
    of the delivery tick's own timer, and only the focused text field keeps a blinking caret.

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

    /** True while the window's vertical blank delivers the model's deferred changes. */
    bool isDrivingDelivery() const noexcept;

private:
    class DeliveryDriver;

    void storeSize();

    KWProcessor* kwProcessor;
    std::unique_ptr<KWMainView> mainView;
    std::unique_ptr<KWCaretFocus> caretFocus;
    std::unique_ptr<DeliveryDriver> deliveryDriver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWEditor)
};
