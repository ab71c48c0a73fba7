/*
 * Checks a pill-shaped toggle whose thumb and label swap sides with the state. The look's static
 * functions thumbSquare and labelArea give the expected places, which are first compared with
 * fixed numbers and then used to choose the pixels and text positions to examine in a rendered
 * toggle. A second test checks the same geometry at other heights without drawing, and the last
 * one checks that fitting to text leaves the width alone.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWInversionToggleLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWInversionToggleLAFTests
{
using namespace LookAndFeelProbes;

// Keeps a toggle and its look together. The look is declared first, so it is destroyed last, and
// the destructor detaches it before either member goes.
struct VoiceToggle
{
    KWInversionToggleLAF laf;
    juce::ToggleButton toggle { "3" };

    VoiceToggle (int w, int h)
    {
        toggle.setLookAndFeel (&laf);
        toggle.setBounds (0, 0, w, h);
    }

    ~VoiceToggle() { toggle.setLookAndFeel (nullptr); }
};

TEST (KWInversionToggleLAF, OnShowsAccentThumbRightLabelLeftOffTheReverse)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const juce::Colour track { KWInversionToggleLAF::trackColour };

    for (const auto on : { true, false })
    {
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            SCOPED_TRACE (juce::String (on ? "on" : "off") + ", state " + juce::String ((int) state));
            VoiceToggle t (200, 40);
            t.toggle.setToggleState (on, juce::dontSendNotification);
            t.toggle.setState (state);

            // At height 40 the margin is 4 and the side 32, so the thumb starts at 200 - 4 - 32 =
            // 164 when on and at 4 when off.
            const auto thumb = KWInversionToggleLAF::thumbSquare (200.0f, 40.0f, on);
            EXPECT_EQ (thumb, on ? juce::Rectangle<float> (164.0f, 4.0f, 32.0f, 32.0f) : juce::Rectangle<float> (4.0f, 4.0f, 32.0f, 32.0f));

            const auto image = GuiTestKit::render (t.toggle);
            const auto cx = (int) thumb.getCentreX();
            const auto disc = on ? KWColours::accent : KWColours::background;

            EXPECT_TRUE (colourIs (image, cx, 20, disc)); // the disc's middle, inside its ring
            EXPECT_TRUE (colourIs (image, cx, 32, disc)); // the ring's gradient is gone by half the height
            EXPECT_TRUE (colourIs (image, 100, 20, track)); // the track between label and thumb
            EXPECT_TRUE (colourIs (image, 100, 2, track)); // the track reaches the top edge in the middle
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // a pill: its corners stay empty
            EXPECT_EQ (image.getPixelAt (199, 39).getAlpha(), 0);

            // The ring's faint light gradient brightens the top of the disc, a little more when on.
            const auto top = image.getPixelAt (cx, 8);
            // The red values are promoted to int, so a top darker than the disc gives a negative
            // lift and fails the lower bound instead of wrapping round.
            const auto lift = top.getRed() - disc.getRed();
            EXPECT_GE (lift, on ? 5 : 4);
            EXPECT_LE (lift, on ? 15 : 10);

            const auto text = textOf (t.toggle);
            // The text is the single digit "3", hence exactly one entry.
            ASSERT_EQ (text.size(), 1u);
            EXPECT_EQ (text[0].colour, KWColours::text);
            EXPECT_NEAR (text[0].fontHeight, 20.0f, 0.01f);
            EXPECT_FLOAT_EQ (text[0].extraKerning, 0.1f);

            const auto label = KWInversionToggleLAF::labelArea (200.0f, 40.0f, on);
            // On: 0.28 * 40 = 11.2 rounds to 11. Off: 200 - 0.91 * 40 = 163.6 rounds to 164. The
            // top is 0.1416 * 40 = 5.664, rounded to 6.
            EXPECT_EQ (label, on ? juce::Rectangle<int> (11, 6, 32, 32) : juce::Rectangle<int> (164, 6, 32, 32));
            EXPECT_GE (text[0].origin.x, (float) label.getX());
            EXPECT_LT (text[0].origin.x, (float) label.getRight());
        }
    }
}

TEST (KWInversionToggleLAF, ThumbPlacesScaleWithTheHeight)
{
    // The height of 37 gives fractional places: the thumb keeps its margin of 3.7, while the
    // label's left edge when on, 10.36, is rounded to 10.
    for (const auto h : { 20.0f, 37.0f, 80.0f })
    {
        SCOPED_TRACE (h);
        const auto w = 5.0f * h;
        EXPECT_FLOAT_EQ (KWInversionToggleLAF::thumbSquare (w, h, false).getX(), 0.1f * h);
        EXPECT_FLOAT_EQ (KWInversionToggleLAF::thumbSquare (w, h, true).getRight(), w - 0.1f * h);
        EXPECT_FLOAT_EQ (KWInversionToggleLAF::thumbSquare (w, h, true).getHeight(), 0.8f * h);
        EXPECT_EQ (KWInversionToggleLAF::labelArea (w, h, true).getX(), juce::roundToInt (0.28f * h));
        EXPECT_EQ (KWInversionToggleLAF::labelArea (w, h, false).getX(), juce::roundToInt (w - 0.91f * h));
        EXPECT_EQ (KWInversionToggleLAF::labelArea (w, h, false).getY(), juce::roundToInt (0.1416f * h));
    }
}

TEST (KWInversionToggleLAF, KeepsItsWidthWhenAskedToFitItsText)
{
    VoiceToggle t (200, 40);
    t.toggle.setButtonText ("a much longer label than the toggle is wide");
    // JUCE passes this call on to the look, which could resize the toggle; here the width must
    // stay at 200 however long the text is.
    t.toggle.changeWidthToFitText();
    EXPECT_EQ (t.toggle.getWidth(), 200);
}

} // namespace KWInversionToggleLAFTests
