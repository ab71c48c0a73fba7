#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Calls a function at every vertical blank of the window a component is on, while it is on one:
    work that must run periodically rides on a wake-up that the window's repaints take anyway,
    instead of waking the message thread on a timer of its own.

    Follows the component from window to window; tells its owner when it starts and stops being
    attached, so that the owner can fall back to a timer while the component is on no window (or
    on a display that refreshes slower than the owner needs). Never calls the owner from its
    destructor. Message thread only.
*/
class KWVBlankClock : private juce::ComponentListener
{
public:
    /** onVBlank runs at every vertical blank while attached; onAttachedChanged runs with the new
        state whenever it changes (not from the constructor: ask isAttached()). A display whose
        known refresh rate is below minimumHz attaches nothing.
    */
    KWVBlankClock (juce::Component& componentToFollow,
                   std::function<void()> onVBlank,
                   std::function<void (bool attached)> onAttachedChanged,
                   double minimumHz = 0.0);
    ~KWVBlankClock() override;

    /** True while vertical blanks arrive from the component's window. */
    bool isAttached() const noexcept { return attachment != nullptr; }

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void update();
    bool refreshesFastEnough (const juce::ComponentPeer& peer) const;

    juce::Component& component;
    std::function<void()> vBlank;
    std::function<void (bool)> attachedChanged;
    const double minimumRate;
    juce::ComponentPeer* peer = nullptr;
    std::unique_ptr<juce::VBlankAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWVBlankClock)
};
