#include "engine/KWEngine.h"

KWEngine::KWEngine()
    : context { undoManager, sequencer, renderer, dice, *this }, renderer (context), sequencer (undoManager), dice (context)
{
    renderer.connectSequences();
    renderer.playedChord.bind (this, [this] (const KWRenderer::ChordPair& p)
                               { onPlayedChordChanged (p); });
    renderer.sequencerChord.bind (this, [this] (const KWRenderer::ChordPair& p)
                                  { onSequencerChordChanged (p); });
}

KWEngine::~KWEngine()
{
    // The observed values are members destroyed before the KWListener bases would disconnect,
    // and a value does not tell its listeners when it dies: disconnect first.
    unbindAll();
    renderer.unbindAll();
}

void KWEngine::onSequencerChordChanged (const KWRenderer::ChordPair& sounding)
{
    // The adapter reads the chord from the renderer itself.
    if (sounding.first)
        dice.adapter.selectSequencerChord();
    else
        dice.adapter.deselectSequencerChord();
}

void KWEngine::onPlayedChordChanged (const KWRenderer::ChordPair& sounding)
{
    if (sounding.first)
        dice.adapter.selectPlayedChord();
    else
        dice.adapter.deselectPlayedChord();
}
