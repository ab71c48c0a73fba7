#include "editor/KWEditor.h"

#include "core/KWDeliveryTick.h"
#include "editor/KWCaretFocus.h"
#include "editor/KWColours.h"
#include "editor/KWDrawingHelpers.h"
#include "editor/KWMainView.h"
#include "editor/KWVBlankClock.h"
#include "processor/KWProcessor.h"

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
    // There the vertical blank is a timer of the window that runs while the window exists, so
    // the deliveries never pause with it.
    deliveryClock = std::make_unique<KWVBlankClock> (
        *this, []
        { KWDeliveryTick::deliverNow(); },
        [this] (bool attached)
        { setDrivingDelivery (attached); },
        slowestDeliveringRefreshHz);
    setDrivingDelivery (deliveryClock->isAttached());
#endif
}

KWEditor::~KWEditor()
{
    deliveryClock.reset();
    setDrivingDelivery (false);
    caretFocus.reset();

    juce::PopupMenu::dismissAllActiveMenus();

    // A slide still running ends at its final size, which is the size to keep.
    cancelComponentAnimation (this);
    storeSize();

    mainView.reset();
    unbindAll();
}

void KWEditor::setDrivingDelivery (bool shouldDrive)
{
    if (shouldDrive == drivingDelivery)
        return;

    drivingDelivery = shouldDrive;

    if (shouldDrive)
        KWDeliveryTick::attachDriver();
    else
        KWDeliveryTick::detachDriver();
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
