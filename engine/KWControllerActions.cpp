/*
 * Turns a MIDI controller message into one action on the sequencer, the dice, the step clock or
 * the pads. handleController asks the host for the action mapped to the channel and controller
 * number and drops the message when the answer is negative. runControllerAction then switches on
 * the code, and two blocks of sixteen codes are handled by range after the switch. A new generated
 * pattern or a loaded preset is marked on the clock only after it is in place, so that order must
 * stay.
 */
#include "engine/KWControllerActions.h"

#include "core/KWSequencerModel.h"
#include "engine/KWDiceModel.h"
#include "engine/KWPadsAndNoteInput.h"
#include "engine/KWStepClock.h"

namespace
{
namespace ActionCode
{
    constexpr int globalDice = 0;
    constexpr int infinityOnOff = 1;
    constexpr int infinitySteps = 2;
    constexpr int sequencerSteps = 3;
    constexpr int quantization = 4;
    constexpr int octaveTranspose = 5;
    constexpr int inversionsDice = 6;
    constexpr int velocityDice = 7;
    constexpr int timingDice = 8;
    constexpr int sequencerDice = 9;
    constexpr int firstLoadPreset = 101;
    constexpr int firstTriggerPad = 121;
    constexpr int numSlots = 16;
} // namespace ActionCode

/** A controller value 0..127 onto lowest..lowest + span, in single precision, truncated toward 0. */
int scaleController (int value, int span, int lowest) noexcept
{
    // The top result needs the full 127: with span 15 and lowest 1, 64 gives 8.56 and so 8, and
    // 126 still gives 15. With a negative lowest, truncation toward 0 widens the middle: span 4
    // from -2 gives -2 at 0 only, -1 for 1..31, 0 for 32..95, 1 for 96..126 and 2 at 127.
    return (int) ((float) value / 127.0f * (float) span + (float) lowest);
}
} // namespace

KWControllerActions::KWControllerActions (KWEngineContext& engineContext, KWStepClock& stepClock, KWPadsAndNoteInput& pads) noexcept
    : context (engineContext), clock (stepClock), padsAndNotes (pads)
{
}

void KWControllerActions::handleController (const juce::MidiMessage& message, int t) noexcept
{
    const auto* data = message.getRawData();
    // The lookup takes channels as 1..16, hence the + 1. Three bytes are read with no check of the
    // message type, so the caller must pass a controller message.
    const auto action = context.host.findControllerAction ((data[0] & 0x0f) + 1, data[1] & 0x7f);

    if (action < 0)
        return;

    runControllerAction (action, (int) (data[2] & 0x7f), t);
}

void KWControllerActions::runControllerAction (int code, int v, int t) noexcept
{
    using namespace ActionCode;
    using KWWriteFlags::notifyOnly;
    auto& sequencer = context.sequencer;
    auto& dice = context.dice;
    // Only 127 counts as a press; for infinityOnOff every lower value switches off.
    const auto pressed = v == 127;

    switch (code)
    {
        case globalDice:
            if (pressed)
            {
                dice.diceGlobal();
            }
            return;
        case infinityOnOff:
            sequencer.infinityEnabled.setValue (pressed, notifyOnly);
            return;
        case infinitySteps:
            sequencer.infinityCycles.setValue (scaleController (v, 15, 1), notifyOnly);
            return;
        case sequencerSteps:
            sequencer.steps.setValue (scaleController (v, 63, 1), notifyOnly);
            return;
        case quantization:
            sequencer.noteLength.setValue ((KWNoteLength) scaleController (v, 11, 0), notifyOnly);
            return;
        case octaveTranspose:
            sequencer.globalOctave.setValue (scaleController (v, 4, -2), notifyOnly);
            return;
        case inversionsDice:
            if (pressed)
            {
                dice.diceInversions();
            }
            return;
        case velocityDice:
            if (pressed)
            {
                dice.diceVelocities();
            }
            return;
        case timingDice:
            if (pressed)
            {
                dice.diceTimings();
            }
            return;
        case sequencerDice:
            if (pressed)
            {
                dice.generateSequence (false);
                clock.markGeneratedSequenceChanged();
            }
            return;
        default:
            break;
    }

    if (code >= firstLoadPreset && code < firstLoadPreset + numSlots)
    {
        // Done before the host is asked for another preset, so that the release acts on the
        // patterns still in place.
        clock.releasePatterns (t);
        context.host.loadSequencerPresetForPad (code - firstLoadPreset);
        // The loaded patterns play from this sample on, not from the listeners' next tick: the
        // step clock takes them before it next reads a pattern.
        clock.markGeneratedSequenceChanged();
        clock.markUserSequenceChanged();
        return;
    }

    if (code >= firstTriggerPad && code < firstTriggerPad + numSlots)
    {
        // Runs for every value, so letting go of a pad ends its chord and a new press first ends
        // the previous one.
        padsAndNotes.releasePadChord();

        if (! pressed)
            return;

        const auto pads = sequencer.padChords.getValue();

        for (const auto& chord : pads)
        {
            // Code 124 looks for the chord whose firstStep is 3. The first match wins; with no
            // match no new chord is set.
            if ((int) chord.firstStep == code - firstTriggerPad)
            {
                padsAndNotes.setPadsConfiguration (chord);
                return;
            }
        }
    }
}
