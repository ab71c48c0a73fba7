#pragma once

#include "processor/presets/KWPresetsJournal.h"

/** Small journal entries for the presets tests: a session preset that tells one from another by
    its tempo, and the name an entry's session preset carries.
*/
namespace JournalEntries
{
inline KWSessionPreset session (const juce::String& name, int bpm)
{
    auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
    body->createNewChildElement ("Renderer")->setAttribute ("bpm", bpm);
    return { name, body };
}

/** The name of the session preset an entry adds or removes; empty for any other entry. */
inline juce::String nameOf (const KWPresetsJournal::Entry& entry)
{
    const auto* preset = entry.change.has_value() ? std::get_if<KWSessionPreset> (&entry.change->preset) : nullptr;
    return preset != nullptr ? preset->name : juce::String();
}
} // namespace JournalEntries
