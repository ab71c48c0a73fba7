#pragma once

#include "core/KWListener.h"
#include "core/KWSequencerModel.h"
#include "core/KWUndoManager.h"
#include "engine/KWDiceModel.h"
#include "engine/KWEngineContext.h"
#include "engine/KWRenderer.h"

/** The engine of one instance: the undo history, the renderer, the sequencer model and the dice
    model, wired to one another. The level above derives from it and supplies what the engine
    needs of it (KWEngineHost: the MIDI mappings and the presets); the engine itself never sees
    that level.

    Built and destroyed on the message thread (the values' timers need it).
*/
class KWEngine : public KWListener, public KWEngineHost
{
public:
    KWEngine();
    ~KWEngine() override;

    /** Message thread, from the renderer's chord values' timers: the sounding chord becomes (or
        stops being) a target of the chord configuration adapter.
    */
    void onSequencerChordChanged (const KWRenderer::ChordPair& sounding);
    void onPlayedChordChanged (const KWRenderer::ChordPair& sounding);

    /** The engine objects as they reach one another; what the MIDI-file writers take. */
    operator KWEngineContext&() noexcept { return context; }
    operator const KWEngineContext&() const noexcept { return context; }

    KWUndoManager undoManager;

private:
    /** Refers to the members below; made before them and read only once they all exist. */
    KWEngineContext context;

public:
    KWRenderer renderer;
    KWSequencerModel sequencer;
    /** The dice settings with the chord configuration adapter. */
    KWDiceModel dice;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWEngine)
};
