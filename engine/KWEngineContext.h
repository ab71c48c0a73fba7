#pragma once

struct KWPreparedRhythm;
class KWDiceModel;
class KWRenderer;
class KWSequencerModel;
class KWUndoManager;

/** What the engine needs from the level above it (the MIDI mappings and the presets), so that no
    engine object reaches the model root.
*/
class KWEngineHost
{
public:
    virtual ~KWEngineHost() = default;

    /** Audio thread included; never allocates or waits: the code of the action that a controller
        message (channel 1..16, controller 0..127) is mapped to, or -1 when it drives none.
    */
    virtual int findControllerAction (int channel, int controller) const noexcept = 0;

    /** Any thread: loads the sequence preset bound to the pad slot 0..15, if any. */
    virtual void loadSequencerPresetForPad (int padIndex) = 0;

    /** Any thread; never allocates: the rhythm of a rhythm index, false (with the first factory
        rhythm) when there is no such rhythm.
    */
    virtual bool getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept = 0;
};

/** The engine objects of one instance as they reach one another: references given to each at
    construction. The objects referred to may still be under construction when the context is
    made; nothing is read through it before all of them exist.
*/
struct KWEngineContext
{
    KWUndoManager& undoManager;
    KWSequencerModel& sequencer;
    KWRenderer& renderer;
    KWDiceModel& dice;
    KWEngineHost& host;
};
