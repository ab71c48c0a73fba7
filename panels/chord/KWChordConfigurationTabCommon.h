#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/lookandfeel/KWDiceButtonLAF.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"

/** The parts every voice editor of the chord editor shares: a title and, in a column at the left
    edge, a die (random values for the editor's group), an infinity switch (the group is drawn
    again in the infinity loop), a lock switch (the dice leave the group alone) and a reset button.

    The base lays the parts out and paints their shadows and the die's glyph; it registers no
    listener: each derived editor listens to the four buttons and wires them to its own values.
    Message thread only.
*/
class KWChordConfigurationTabCommon : public juce::Component
{
public:
    /** titleToUse: "VELOCITY", "VOICES" or empty. */
    explicit KWChordConfigurationTabCommon (const juce::String& titleToUse);
    ~KWChordConfigurationTabCommon() override;

    /** Places the four buttons and the title in the editor's area (ax, ay, aw, ah); every derived
        resized() calls it. Each coordinate is rounded to the nearest pixel; the title is placed
        relative to the editor's origin, not to the area's.
    */
    void layoutHeader (juce::Rectangle<float> area);

    /** The die's glyph and the shadows under the four buttons (and under the title strip of
        "VELOCITY").
    */
    void paint (juce::Graphics& g) override;

    const juce::String& getTitle() const noexcept { return title; }
    /** True for the velocity editor's title: three-pip die, title shadow, its own title place. */
    bool isVelocityTitle() const { return title.contains ("VELOCITY"); }

    juce::TextButton& getDiceButton() noexcept { return diceButton; }
    KWRoundedDrawableButton& getInfinityButton() noexcept { return infinityButton; }
    KWRoundedDrawableButton& getLockButton() noexcept { return lockButton; }
    KWRoundedDrawableButton& getResetButton() noexcept { return resetButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

protected:
    juce::TextButton diceButton;
    KWRoundedDrawableButton infinityButton;
    KWRoundedDrawableButton lockButton;
    KWRoundedDrawableButton resetButton;
    const juce::String title;
    juce::Label titleLabel;
    juce::GlowEffect glow;
    KWDiceButtonLAF diceLookAndFeel { false, false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordConfigurationTabCommon)
};
