#include "processor/KWManager.h"

namespace
{
constexpr int notifyOnly = 1;
}

KWManager::KWManager (KWProcessor* owner)
    : renderer (this), sequencer (undoManager), processor (owner)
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
    KWUndoManager::ScopedTransaction transaction (undoManager);
    padsClearMode.setValue (false, notifyOnly);
    renderer.resetTempo();
    sequencer.resetToDefaults();
}

void KWManager::onSequencerChordChanged (const KWRenderer::ChordPair&)
{
    // The chord configuration adapter follows the sounding sequencer chord once it exists.
}

void KWManager::onPlayedChordChanged (const KWRenderer::ChordPair&)
{
    // The chord configuration adapter follows the played chord once it exists.
}
