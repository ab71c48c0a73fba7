#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** A saved set of pad chords: a name and the body ("PadPreset"), shared by every copy. */
struct KWPadsPreset
{
    juce::String name;
    std::shared_ptr<juce::XmlElement> data;
};
