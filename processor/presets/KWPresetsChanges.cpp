#include "processor/presets/KWPresetsChanges.h"

#include <algorithm>

#include "processor/presets/KWPresetsXml.h"

namespace
{
template <typename Preset>
bool samePreset (const Preset& a, const Preset& b)
{
    return a.name == b.name && KWPresetsChanges::sameBody (a.data, b.data);
}

bool sameRhythm (const KWRhythmicPreset& a, const KWRhythmicPreset& b)
{
    return a.name == b.name && a.stepsCount == b.stepsCount && a.steps == b.steps;
}

/** A change that appends the preset to one of the lists. */
template <typename Preset>
KWPresetsChanges::Change appendTo (std::vector<Preset> KWPresetsContents::*list, const Preset& preset)
{
    return [list, preset] (KWPresetsContents& c)
    { (c.*list).push_back (preset); };
}

/** A change that removes the list's first preset the same as this one. */
template <typename Preset, typename Same>
KWPresetsChanges::Change eraseFrom (std::vector<Preset> KWPresetsContents::*list, const Preset& preset, Same same)
{
    return [list, preset, same] (KWPresetsContents& c)
    {
        auto& presets = c.*list;
        auto it = std::find_if (presets.begin(), presets.end(), [&] (const Preset& p)
                                { return same (p, preset); });

        if (it != presets.end())
            presets.erase (it);
    };
}

KWPresetsJournal::Entry makeEntry (KWPresetsJournal::Entry::Operation operation, const char* section, juce::XmlElement* preset)
{
    KWPresetsJournal::Entry entry;
    entry.operation = operation;
    entry.section = section;
    entry.preset = std::shared_ptr<const juce::XmlElement> (preset);
    return entry;
}

} // namespace

bool KWPresetsChanges::sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b)
{
    if (a == nullptr || b == nullptr)
        return a == b;

    return a == b || a->isEquivalentTo (b.get(), false);
}

KWPresetsChanges::Change KWPresetsChanges::addSession (const KWSessionPreset& preset)
{
    return appendTo (&Contents::sessions, preset);
}

KWPresetsChanges::Change KWPresetsChanges::removeSession (const KWSessionPreset& preset)
{
    return eraseFrom (&Contents::sessions, preset, samePreset<KWSessionPreset>);
}

KWPresetsChanges::Change KWPresetsChanges::addSequencer (const KWSequencerPreset& preset)
{
    return appendTo (&Contents::sequencers, preset);
}

KWPresetsChanges::Change KWPresetsChanges::removeSequencer (const KWSequencerPreset& preset)
{
    return eraseFrom (&Contents::sequencers, preset, samePreset<KWSequencerPreset>);
}

KWPresetsChanges::Change KWPresetsChanges::setSequencerPadIndex (const KWSequencerPreset& preset, int padIndex)
{
    return [preset, padIndex] (Contents& c)
    {
        for (auto& p : c.sequencers)
        {
            if (samePreset (p, preset))
            {
                p.padIndex = padIndex;
                return;
            }
        }
    };
}

KWPresetsChanges::Change KWPresetsChanges::addPads (const KWPadsPreset& preset)
{
    return appendTo (&Contents::pads, preset);
}

KWPresetsChanges::Change KWPresetsChanges::removePads (const KWPadsPreset& preset)
{
    return eraseFrom (&Contents::pads, preset, samePreset<KWPadsPreset>);
}

KWPresetsChanges::Change KWPresetsChanges::addRhythm (const KWRhythmicPreset& preset)
{
    return appendTo (&Contents::rhythms, preset);
}

KWPresetsChanges::Change KWPresetsChanges::removeRhythm (const KWRhythmicPreset& preset)
{
    return eraseFrom (&Contents::rhythms, preset, sameRhythm);
}

//==================================================================================================
KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWSessionPreset& preset)
{
    auto result = makeEntry (operation, KWPresetsXml::tagOf (KWPresetsXml::Section::sessions), KWPresetsXml::presetElement (preset));
    result.body = preset.data;
    return result;
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWSequencerPreset& preset, int padIndex)
{
    auto result = makeEntry (operation, KWPresetsXml::tagOf (KWPresetsXml::Section::sequencers), KWPresetsXml::presetElement (preset));
    result.padIndex = padIndex;
    result.body = preset.data;
    return result;
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWPadsPreset& preset)
{
    auto result = makeEntry (operation, KWPresetsXml::tagOf (KWPresetsXml::Section::pads), KWPresetsXml::presetElement (preset));
    result.body = preset.data;
    return result;
}

KWPresetsJournal::Entry KWPresetsChanges::entry (Operation operation, const KWRhythmicPreset& preset)
{
    return makeEntry (operation, KWPresetsXml::tagOf (KWPresetsXml::Section::rhythms), KWPresetsXml::presetElement (preset));
}

KWPresetsChanges::Change KWPresetsChanges::changeFor (const KWPresetsJournal::Entry& entry)
{
    if (entry.preset == nullptr)
        return {};

    // The preset is read as the file's reader would read it in its section.
    juce::XmlElement root ("Presets");
    root.createNewChildElement (entry.section)->addChildElement (new juce::XmlElement (*entry.preset));
    auto c = KWPresetsXml::readTree (root);

    // The instance that made the change keeps its own body in its own lists.
    if (entry.body != nullptr)
        for (auto* data : { c.sessions.empty() ? nullptr : &c.sessions[0].data, c.sequencers.empty() ? nullptr : &c.sequencers[0].data, c.pads.empty() ? nullptr : &c.pads[0].data })
            if (data != nullptr)
                *data = entry.body;

    const auto add = entry.operation == Operation::add;
    const auto remove = entry.operation == Operation::remove;

    if (! c.sessions.empty())
        return add ? addSession (c.sessions[0]) : (remove ? removeSession (c.sessions[0]) : Change());

    if (! c.sequencers.empty())
    {
        if (entry.operation == Operation::bind)
        {
            const auto padIndex = entry.padIndex >= 0 && entry.padIndex <= KWSequencerPreset::noPad ? entry.padIndex : KWSequencerPreset::noPad;
            return setSequencerPadIndex (c.sequencers[0], padIndex);
        }

        return add ? addSequencer (c.sequencers[0]) : removeSequencer (c.sequencers[0]);
    }

    if (! c.pads.empty())
        return add ? addPads (c.pads[0]) : (remove ? removePads (c.pads[0]) : Change());

    if (! c.rhythms.empty())
        return add ? addRhythm (c.rhythms[0]) : (remove ? removeRhythm (c.rhythms[0]) : Change());

    return {};
}
