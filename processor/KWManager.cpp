#include "processor/KWManager.h"

#include <cmath>

#include "processor/KWStateBody.h"

namespace
{
constexpr int notifyOnly = KWValue<int>::notify;
}

KWManager::KWManager (KWProcessor* owner)
    : renderer (this), sequencer (undoManager), dice (this), presetsManager (*this), processor (owner)
{
    renderer.connectSequences();
    renderer.playedChord.bind (this, [this] (const KWRenderer::ChordPair& p)
                               { onPlayedChordChanged (p); });
    renderer.sequencerChord.bind (this, [this] (const KWRenderer::ChordPair& p)
                                  { onSequencerChordChanged (p); });
}

KWManager::~KWManager()
{
    // The observed values are members destroyed before the KWListener bases would disconnect,
    // and a value does not tell its listeners when it dies: disconnect first.
    unbindAll();
    renderer.unbindAll();
}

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

void KWManager::onSequencerChordChanged (const KWRenderer::ChordPair& sounding)
{
    // The adapter reads the chord from the renderer itself.
    if (sounding.first)
        dice.adapter.selectSequencerChord();
    else
        dice.adapter.deselectSequencerChord();
}

void KWManager::onPlayedChordChanged (const KWRenderer::ChordPair& sounding)
{
    if (sounding.first)
        dice.adapter.selectPlayedChord();
    else
        dice.adapter.deselectPlayedChord();
}

//==================================================================================================
void KWManager::saveState (juce::XmlElement& element) const
{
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

    midiManager.loadState (KWStateBody::findChild (*element, "MidiManager"));
}
