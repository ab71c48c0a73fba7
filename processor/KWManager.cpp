/*
 * Ties the model of one instance together: resets it, saves and restores it as XML, and answers
 * the engine's questions about controllers and presets by forwarding them to midiManager and
 * presetsManager. Saving and loading mirror each other: own attributes first, then one child
 * element per group, with KWStateBody handling sequencer and dice and the MIDI manager its own
 * part. Loading checks the editor bounds and tempo before storing them, so bad text leaves the
 * running value in place.
 */
#include "processor/KWManager.h"

#include <cmath>

#include "processor/KWStateBody.h"

namespace
{
using KWWriteFlags::notifyOnly;
}

// The engine base is already built when presetsManager receives *this, but members declared after
// it, such as midiManager and recognizer, are not, so its constructor must not reach them.
KWManager::KWManager (KWProcessor* owner)
    : presetsManager (*this), processor (owner)
{
}

KWManager::~KWManager() = default;

void KWManager::resetAll()
{
    // Outside the undo step: the resets below then edit the dice settings themselves.
    dice.adapter.clearSelection();

    KWUndoManager::ScopedTransaction transaction (undoManager);
    padsClearMode.setValue (false, notifyOnly);
    renderer.resetTempo();
    sequencer.resetToDefaults();
    dice.resetAll();
}

int KWManager::findControllerAction (int channel, int controller) const noexcept
{
    // 0 accepts any channel. With 10 stored, a controller on channel 3 gives -1, the same answer
    // as an unmapped controller.
    const auto wanted = (int) midiManager.ccChannel.load();

    if (wanted != 0 && channel != wanted)
        return -1;

    const auto* action = midiManager.findActionForController (controller);
    return action != nullptr ? (int) action->id : -1;
}

void KWManager::loadSequencerPresetForPad (int padIndex)
{
    presetsManager.loadSequencerPresetForPad (padIndex);
}

bool KWManager::getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept
{
    return presetsManager.getPreparedRhythm (index, out);
}

//==================================================================================================
void KWManager::saveState (juce::XmlElement& element) const
{
    // Of the view settings only these three are saved; the open panels, keyboardStartNote and
    // padsClearMode are not.
    element.setAttribute ("collapsed", (int) collapsed.getValue());
    element.setAttribute ("editorBounds", editorBounds.getValue().toString());
    element.setAttribute ("padsVisible", (int) padsVisible.getValue());

    auto* rendererElement = element.createNewChildElement ("Renderer");
    rendererElement->setAttribute ("bpm", renderer.bpm.getValue());
    rendererElement->setAttribute ("synthIsEnabled", (int) renderer.synthIsEnabled.getValue());

    KWStateBody::writeSequencer (sequencer, *element.createNewChildElement ("Sequencer"));
    KWStateBody::writeDice (dice, *element.createNewChildElement ("Dice"));
    midiManager.saveState (*element.createNewChildElement ("MidiManager"));
}

void KWManager::loadState (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    collapsed.setValue (element->getBoolAttribute ("collapsed", false), notifyOnly);

    if (const auto bounds = element->getStringAttribute ("editorBounds"); bounds.isNotEmpty())
    {
        // Text that holds no usable size would leave the editor without one: it is refused.
        const auto parsed = juce::Rectangle<int>::fromString (bounds);

        if (parsed.getWidth() > 0 && parsed.getHeight() > 0)
            editorBounds.setValue (parsed, notifyOnly);
    }

    padsVisible.setValue (element->getBoolAttribute ("padsVisible", false), notifyOnly);

    if (auto* r = KWStateBody::findChild (*element, "Renderer"))
    {
        // A tempo the renderer cannot divide by, or beyond the host tempi it follows, keeps the
        // running one.
        const auto bpm = r->hasAttribute ("bpm") ? r->getStringAttribute ("bpm").getDoubleValue() : 90.0;

        if (std::isfinite (bpm) && bpm > 0.0 && bpm <= KWRenderer::maximumHostBpm)
            renderer.bpm.setValue (bpm, notifyOnly);

        renderer.synthIsEnabled.setValue (r->getBoolAttribute ("synthIsEnabled", true), notifyOnly);
    }

    if (auto* s = KWStateBody::findChild (*element, "Sequencer"))
        KWStateBody::readSequencer (sequencer, *s, presetsManager.getNumUserRhythms());

    if (auto* d = KWStateBody::findChild (*element, "Dice"))
        KWStateBody::readDice (dice, *d);

    // A missing child arrives as null, which the MIDI manager ignores, keeping its present
    // settings.
    midiManager.loadState (KWStateBody::findChild (*element, "MidiManager"));
}
