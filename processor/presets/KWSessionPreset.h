#pragma once

#include <memory>

#include <juce_core/juce_core.h>

/** A saved session: a name and the whole state body ("SessionPreset"). The body is never changed
    after creation, so copies of a list share it.
*/
struct KWSessionPreset
{
    juce::String name;
    std::shared_ptr<juce::XmlElement> data;
};
