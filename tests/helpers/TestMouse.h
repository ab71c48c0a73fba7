#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events for calling a component's or a list model's mouse handlers directly. */
namespace TestMouse
{
/** A left-button event on the component at `position`, for a press that began at `downAt`. */
juce::MouseEvent event (juce::Component& component,
                        juce::Point<float> position = {},
                        juce::Point<float> downAt = {},
                        bool dragged = false);

/** An event on a component of its own, for handlers that take the event but do not read it. */
const juce::MouseEvent& any();
} // namespace TestMouse
