#pragma once

#include <juce_core/juce_core.h>

class KWSequencerModel;
class KWUndoManager;

/** What the presets need of the model they belong to: the whole state as a session preset's
    body, loading such a body back, the sequencer that sequencer, pads and rhythm presets are
    made from and applied to, and the undo history their loads close a transaction in.

    Message thread, except where the presets manager says otherwise.
*/
class KWPresetsOwner
{
public:
    /** Writes the whole state into the body the caller made. */
    virtual void saveState (juce::XmlElement& body) const = 0;
    /** Applies a body saveState wrote, every value with the notify flag alone; null does nothing. */
    virtual void loadState (const juce::XmlElement* body) = 0;
    virtual KWSequencerModel& getPresetsSequencer() noexcept = 0;
    virtual KWUndoManager& getPresetsUndoManager() noexcept = 0;

protected:
    ~KWPresetsOwner() = default;
};
