#include "editor/KWEditor.h"

#include "core/KWDeliveryTick.h"
#include "editor/KWCaretFocus.h"
#include "editor/KWMainView.h"
#include "processor/KWProcessor.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWVBlankClock.h"

namespace
{
/** The corner grip: three diagonal strokes. */
class ResizableCorner : public juce::ResizableCornerComponent
{
public:
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();

        juce::Path grip;
        grip.startNewSubPath (0.0f, h);
        grip.lineTo (w, 0.0f);
        grip.startNewSubPath (0.33f * w, h);
        grip.lineTo (w, 0.33f * h);
        grip.startNewSubPath (0.66f * w, h);
        grip.lineTo (w, 0.66f * h);

        g.setColour (juce::Colour (0xff3a386b));
        g.strokePath (grip, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
};

using KWWriteFlags::notifyOnly;
constexpr int cornerSize = 18;

/** The slowest refresh that still delivers within the tick's 25 ms. */
constexpr double slowestDeliveringRefreshHz = 40.0;
} // namespace

/** Lets the window's vertical blanks deliver the model's deferred changes while they arrive:
    the delivery tick's timer pauses from the first blank on, and resumes when the editor leaves
    its window or the blanks stop without its knowing (a window taken off the desktop, a peer
    with no display to pace it), found by a check every quarter second while driving.
*/
class KWEditor::DeliveryDriver : private juce::Timer
{
public:
    explicit DeliveryDriver (juce::Component& editor)
        : clock (
            editor,
            [this]
            { vBlank(); },
            [this] (bool attached)
            {
                if (! attached)
                    drive (false);
            },
            slowestDeliveringRefreshHz)
    {
    }

    ~DeliveryDriver() override { drive (false); }

    bool isDriving() const noexcept { return driving; }

private:
    static constexpr int checkPeriodMs = 250;

    void vBlank()
    {
        lastVBlank = juce::Time::getMillisecondCounter();
        drive (true);
        KWDeliveryTick::deliverNow();
    }

    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounter() - lastVBlank > (juce::uint32) checkPeriodMs)
            drive (false);
    }

    void drive (bool shouldDrive)
    {
        if (shouldDrive == driving)
            return;

        driving = shouldDrive;

        if (driving)
        {
            KWDeliveryTick::attachDriver();
            startTimer (checkPeriodMs);
        }
        else
        {
            stopTimer();
            KWDeliveryTick::detachDriver();
        }
    }

    KWVBlankClock clock;
    bool driving = false;
    juce::uint32 lastVBlank = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeliveryDriver)
};

KWEditor::KWEditor (KWProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , kwProcessor (&processorToEdit)
{
    auto& manager = kwProcessor->manager;
    mainView = std::make_unique<KWMainView> (manager);

    setOpaque (true);

    // Connected only: the stored size already reflects the current value.
    manager.collapsed.connect (this, &KWEditor::collapsedChanged);

    const auto stored = manager.editorBounds.getValue();
    setSize (stored.getWidth(), stored.getHeight());

    setResizeLimits (256, 144, 4096, 2304);
    getConstrainer()->setFixedAspectRatio ((double) (4.0f / 3.0f));
    setResizable (true, false);
    setBoundsConstrained (getBounds());

    resizableCorner = std::make_unique<ResizableCorner> (this, getConstrainer());
    addChildComponent (*resizableCorner);
    resizableCorner->setAlwaysOnTop (true);
    resizableCorner->setVisible (true);
    resizableCorner->setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);

    addAndMakeVisible (*mainView);
    mainView->setBounds (getLocalBounds());

    caretFocus = std::make_unique<KWCaretFocus> (*this);

#if JUCE_LINUX || JUCE_BSD
    // There the vertical blank is a timer of the window that runs while the window exists; it
    // does not pause while the window is hidden or covered.
    deliveryDriver = std::make_unique<DeliveryDriver> (*this);
#endif
}

KWEditor::~KWEditor()
{
    deliveryDriver.reset();
    caretFocus.reset();

    juce::PopupMenu::dismissAllActiveMenus();

    // A slide still running ends at its final size, which is the size to keep.
    cancelComponentAnimation (this);
    storeSize();

    mainView.reset();
    unbindAll();
}

bool KWEditor::isDrivingDelivery() const noexcept
{
    return deliveryDriver != nullptr && deliveryDriver->isDriving();
}

void KWEditor::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::background);
}

void KWEditor::resized()
{
    if (mainView != nullptr)
        mainView->setBounds (0, 0, getWidth(), getHeight());

    storeSize();
}

void KWEditor::storeSize()
{
    const juce::Rectangle<int> size (0, 0, getWidth(), getHeight());
    auto& bounds = kwProcessor->manager.editorBounds;

    // setValue compares under the value's lock: an equal rectangle notifies nobody.
    bounds.setValue (size, notifyOnly);
}

void KWEditor::collapsedChanged (bool collapsed)
{
    cancelComponentAnimation (this);

    const juce::Rectangle<int> target (getX(),
                                       getY(),
                                       collapsed ? collapsedWidth : fullWidth,
                                       collapsed ? collapsedHeight : fullHeight);

    juce::Desktop::getInstance().getAnimator().animateComponent (this, target, 1.0f, 150, false, 0.0, 0.0);
}

juce::AudioProcessorEditor* createTonewispEditor (KWProcessor& processor)
{
    return new KWEditor (processor);
}
