/*
 * The button is its own look-and-feel: JUCE's text button painting calls back into the two draw
 * methods here, background first and text second. All sizes derive from the height, so the pill
 * scales as a whole.
 */
#include "panels/sequencer/KWRhythmicPresetButton.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

KWRhythmicPresetButton::KWRhythmicPresetButton()
{
    setLookAndFeel (this);
}

KWRhythmicPresetButton::~KWRhythmicPresetButton()
{
    // The look-and-feel part dies before the button part: the button must not hold it then.
    setLookAndFeel (nullptr);
}

juce::Rectangle<float> KWRhythmicPresetButton::textArea (juce::Rectangle<float> bounds)
{
    const auto W = bounds.getWidth();
    const auto H = bounds.getHeight();
    // For 200 by 40 the name starts at 60 and is 80 wide. A pill narrower than three heights gets
    // width 0, not a negative one.
    return { bounds.getX() + 1.5f * H, bounds.getY(), juce::jmax (0.0f, W - 3.0f * H), H };
}

void KWRhythmicPresetButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto r = button.getLocalBounds().toFloat();
    g.setColour (KWColours::panelDark);
    g.fillRoundedRectangle (r, 0.5f * r.getHeight());
    drawGradientOutline (g, r, 45, 3.0f);
}

void KWRhythmicPresetButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto r = button.getLocalBounds().toFloat();
    const auto W = r.getWidth();
    const auto H = r.getHeight();

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.4f * H, 0.1f));
    g.drawText (button.getButtonText(), textArea (r), juce::Justification::centred, true);

    iconHiHat()->drawWithin (g, { 0.45f * H, 0.0f, 0.6f * H, H }, juce::RectanglePlacement::centred, 1.0f);

    const auto side = 0.34f * H;
    // The box is square around the centre of the wider area: at 200 by 40 that centre is (173, 20)
    // and the side 13.6.
    const auto glyphBox = juce::Rectangle<float> (side, side).withCentre (juce::Rectangle<float> (0.812f * W, 0.33f * H, 0.53f * H, 0.34f * H).getCentre());
    const auto* glyph = button.getToggleState() ? iconCloseAlert() : iconMenu();
    glyph->drawWithin (g, glyphBox, juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination), 1.0f);
}
