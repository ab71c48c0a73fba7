/*
 * Builds left-button events that name one component as both current and original target, with a
 * single timestamp for event and press, so no time passes between them.
 */
#include "helpers/TestMouse.h"

namespace TestMouse
{
juce::MouseEvent event (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downAt,
             now,
             1,
             dragged };
}

const juce::MouseEvent& any()
{
    static juce::Component target;
    // Keeps a pointer to target, which is declared first so that it exists before the event and
    // outlives it.
    static const auto e = event (target);
    return e;
}
} // namespace TestMouse
