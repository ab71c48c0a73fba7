#pragma once

#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

/** A saved sequencer: slot, name and the body ("SequencerPreset"), shared by every copy. */
struct KWSequencerPreset
{
    /** The slot value that assigns a preset to no slot. */
    static constexpr std::int32_t noPad = 16;

    /** True on the one preset loaded or saved last in this instance; never stored in the file. */
    bool loaded = false;
    /** 0..15 assigns the preset to slot 1..16 ("Load Preset 1".."16"); any other value to none. */
    std::int32_t padIndex = noPad;
    juce::String name;
    std::shared_ptr<juce::XmlElement> data;

    /** True when padIndex names one of the 16 slots. */
    bool hasPad() const noexcept { return padIndex >= 0 && padIndex < noPad; }
};
