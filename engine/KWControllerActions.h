#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/KWEngineContext.h"

class KWPadsAndNoteInput;
class KWStepClock;

/** The renderer's mappable actions: an incoming controller runs the action its mapping names.
    Audio thread only; never allocates.
*/
class KWControllerActions
{
public:
    KWControllerActions (KWEngineContext& engineContext, KWStepClock& stepClock, KWPadsAndNoteInput& pads) noexcept;

    void handleController (const juce::MidiMessage& message, int t) noexcept;

private:
    void runControllerAction (int code, int value, int t) noexcept;

    KWEngineContext& context;
    KWStepClock& clock;
    KWPadsAndNoteInput& padsAndNotes;

    JUCE_DECLARE_NON_COPYABLE (KWControllerActions)
};
