/*
 * Applies one recorded change to the lists of presets: the variant's type picks the list and the
 * operation decides what happens there. Adding appends without looking for duplicates, while
 * removing and binding first search for an equal preset by content.
 */
#include "processor/presets/KWPresetsChange.h"

#include <algorithm>
#include <type_traits>

namespace
{
template <typename Preset>
bool samePreset (const Preset& a, const Preset& b)
{
    return a.name == b.name && KWPresetsChange::sameBody (a.data, b.data);
}

bool samePreset (const KWRhythmicPreset& a, const KWRhythmicPreset& b)
{
    return a.name == b.name && a.stepsCount == b.stepsCount && a.steps == b.steps;
}

// The second parameter is never read; its type alone lets the generic lambda in apply pick the
// matching list at compile time.
std::vector<KWSessionPreset>& listOf (KWPresetsContents& c, const KWSessionPreset&) { return c.sessions; }
std::vector<KWSequencerPreset>& listOf (KWPresetsContents& c, const KWSequencerPreset&) { return c.sequencers; }
std::vector<KWPadsPreset>& listOf (KWPresetsContents& c, const KWPadsPreset&) { return c.pads; }
std::vector<KWRhythmicPreset>& listOf (KWPresetsContents& c, const KWRhythmicPreset&) { return c.rhythms; }

int slotOf (int slot) noexcept
{
    return slot >= 0 && slot <= KWSequencerPreset::noPad ? slot : KWSequencerPreset::noPad;
}
} // namespace

bool KWPresetsChange::sameBody (const std::shared_ptr<juce::XmlElement>& a, const std::shared_ptr<juce::XmlElement>& b)
{
    if (a == nullptr || b == nullptr)
        return a == b;

    // Passing false makes attribute order count, so two bodies with the same attributes in a
    // different order are not the same.
    return a == b || a->isEquivalentTo (b.get(), false);
}

void KWPresetsChange::apply (KWPresetsContents& contents) const
{
    std::visit (
        [this, &contents] (const auto& given)
        {
            auto& list = listOf (contents, given);

            if (operation == Operation::add)
            {
                list.push_back (given);
                return;
            }

            // The slot of a sequencer preset is not compared, so a copy is found whichever pad it
            // is bound to at the moment.
            const auto same = std::find_if (list.begin(), list.end(), [&given] (const auto& p)
                                            { return samePreset (p, given); });

            // A preset that is no longer in the list, for example because it was already removed,
            // leaves the contents unchanged.
            if (same == list.end())
                return;

            if (operation == Operation::remove)
                list.erase (same);
            else if constexpr (std::is_same_v<std::decay_t<decltype (given)>, KWSequencerPreset>)
                same->padIndex = slotOf (slot);
        },
        preset);
}
