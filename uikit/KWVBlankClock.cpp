/*
 * Ties a callback to the vertical blanks of whichever window the followed component is on. The
 * constructor attaches at once if it can; after that, each change in the component's parent chain
 * leads to update, which compares the window with the remembered one and replaces the attachment
 * when they differ.
 */
#include "uikit/KWVBlankClock.h"

KWVBlankClock::KWVBlankClock (juce::Component& componentToFollow,
                              std::function<void()> onVBlank,
                              std::function<void (bool)> onAttachedChanged,
                              double minimumHz)
    : component (componentToFollow)
    , vBlank (std::move (onVBlank))
    , attachedChanged (std::move (onAttachedChanged))
    , minimumRate (minimumHz)
{
    component.addComponentListener (this);

    if (auto* p = component.getPeer(); p != nullptr && refreshesFastEnough (*p))
    {
        peer = p;
        attachment = std::make_unique<juce::VBlankAttachment> (&component, [this]
                                                               { vBlank(); });
    }
}

KWVBlankClock::~KWVBlankClock()
{
    // Stopped first, so no blank can call in while the members are being destroyed.
    attachment.reset();
    component.removeComponentListener (this);
}

void KWVBlankClock::componentParentHierarchyChanged (juce::Component&)
{
    update();
}

bool KWVBlankClock::refreshesFastEnough (const juce::ComponentPeer& p) const
{
    if (minimumRate <= 0.0)
        return true;

    // An unknown rate is served by the framework's fallback of 100 Hz.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (p.getBounds());
    // With a minimum of 50, a 60 Hz display passes and a 30 Hz one does not; an unknown rate
    // passes.
    return display == nullptr || ! display->verticalFrequencyHz.has_value() || *display->verticalFrequencyHz <= 0.0
           || *display->verticalFrequencyHz >= minimumRate;
}

void KWVBlankClock::update()
{
    auto* p = component.getPeer();

    if (p != nullptr && ! refreshesFastEnough (*p))
        p = nullptr;

    if (p == peer)
        return;

    // Read before the reset below, since isAttached looks at the attachment. A move between two
    // suitable windows thus goes unreported.
    const auto wasAttached = isAttached();

    // A new attachment rather than the old one following along: the framework's attachment stays
    // on a window that the component has left.
    attachment.reset();
    peer = p;

    if (peer != nullptr)
        attachment = std::make_unique<juce::VBlankAttachment> (&component, [this]
                                                               { vBlank(); });

    if (wasAttached != isAttached() && attachedChanged)
        attachedChanged (isAttached());
}
