#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "core/KWChord.h"
#include "core/KWListener.h"

class KWRenderer;

/** The playable piano strip: 27 keys (two octaves and a major second from a C) drawn as rounded
    buttons, small square black keys on top of tall white ones, each white key with its note name
    while names are shown. A key lights while it is held as a chord trigger or sounds as a note of
    the playing chord, as the renderer reports.

    Clicks play into the renderer's keyboard state, from which the renderer takes them in its next
    audio block like any incoming note (channel 1, velocity from the click's height in the key).

    Message thread only; the keyboard state has its own lock for the audio thread.
*/
class KWMidiKeyboard : public juce::MidiKeyboardComponent,
                       public KWListener
{
public:
    /** Plays into the renderer's keyboard state and lights keys from its held keys; the renderer
        must outlive the keyboard.
    */
    explicit KWMidiKeyboard (KWRenderer& rendererToUse);
    ~KWMidiKeyboard() override;

    /** Shows or hides the white keys' names (and the lit keys' glow); repaints in any case. */
    void setNoteNamesShown (bool shown);
    bool areNoteNamesShown() const noexcept { return noteNamesShown; }

    /** Shows the 27 keys from startNote on, each end held within 0..127. */
    void setStartNote (int startNote);

    /** True while note n is held as a trigger or sounds, as last reported by the renderer. */
    bool isKeyLit (int note) const noexcept;

    /** The name drawn on a white key: sharps, middle C (60) in octave 4, so 60 is "C4". */
    static juce::String noteNameOf (int note);

    void resized() override;
    juce::Range<float> getKeyPosition (int midiNoteNumber, float targetKeyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver, juce::Colour noteFillColour) override;

    /** Keys shown from the start note on. */
    static constexpr int numKeys = 27;

private:
    bool noteNamesShown = true;
    KWKeyBitset litKeys;
    KWRenderer* renderer;
    float blackKeyWidthRatio = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMidiKeyboard)
};
