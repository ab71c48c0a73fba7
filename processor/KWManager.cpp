#include "processor/KWManager.h"

namespace
{
constexpr int notifyOnly = 1;
}

KWManager::KWManager (KWProcessor* owner)
    : renderer (this), sequencer (undoManager), dice (this), processor (owner)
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
