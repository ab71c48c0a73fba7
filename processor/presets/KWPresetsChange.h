#pragma once

#include <memory>
#include <variant>

#include <juce_core/juce_core.h>

#include "processor/presets/KWPresetsContents.h"

/** One change an instance makes to the presets: a preset of one of the four kinds added,
    removed, or (a sequencer preset) bound to a slot.

    apply() makes it to lists found in the presets file: an add appends the preset; a remove takes
    the first preset of the same kind that holds the same name and body (the file's copy of a
    preset is never the same object as the one held in memory; a rhythm: the same name, step
    count and steps); a bind gives the file's first copy of the preset the slot. The instance that
    made it keeps its own body in the change, so that its own lists keep it by identity.

    A value: any thread that may allocate; never the audio thread.
*/
struct KWPresetsChange
{
    enum class Operation
    {
        add,
        remove,
        bind
    };

    /** The kinds in the order of the file's sections and of Preset's alternatives. */
    enum class Kind
    {
        session,
        sequencer,
        pads,
        rhythm
    };

    using Preset = std::variant<KWSessionPreset, KWSequencerPreset, KWPadsPreset, KWRhythmicPreset>;

    Operation operation = Operation::add;
    Preset preset;
    /** The slot a bind gives the sequencer preset (0..15, 16 none; others read as none). */
    int slot = KWSequencerPreset::noPad;

    Kind kind() const noexcept { return (Kind) preset.index(); }

    void apply (KWPresetsContents& contents) const;

    /** True when both preset bodies are missing, are one object or hold equivalent XML. */
    static bool sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b);
};
