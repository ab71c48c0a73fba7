/*
 * Tests a tab header made of four buttons and a title label: how it is built, where it is laid out
 * and what the tab paints beneath it. The construction and layout tests compare properties and
 * bounds, so they never render. The last two tests lay the tab out over its own bounds, hide the
 * children that would cover the probed spot, and read the alpha of single pixels. Expected
 * positions are fractions of the area passed to layoutHeader, so a change to a fraction in the
 * component has to be repeated here, including in the pixel probes.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordConfigurationTabCommon.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"

namespace KWChordConfigurationTabCommonTests
{
// Rounds position and size separately, so the right and bottom edges are not rounded on their own.
// With a 300 wide area at x 5, the infinity button gets x = 17.3 -> 17 and width = 26.4 -> 26.
juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}

TEST (KWChordConfigurationTabCommon, BuildsFourButtonsAndTheTitle)
{
    KWChordConfigurationTabCommon tab ("VELOCITY");

    // The child order is also the painting order, back to front, so the checks by index pin which
    // child lies on top.
    ASSERT_EQ (tab.getNumChildComponents(), 5);
    EXPECT_EQ (tab.getChildComponent (0), &tab.getInfinityButton());
    EXPECT_EQ (tab.getChildComponent (1), &tab.getLockButton());
    EXPECT_EQ (tab.getChildComponent (2), &tab.getResetButton());
    EXPECT_EQ (tab.getChildComponent (3), &tab.getDiceButton());
    EXPECT_EQ (tab.getChildComponent (4), &tab.getTitleLabel());

    EXPECT_EQ (tab.getTitleLabel().getName(), "title");
    EXPECT_EQ (tab.getTitleLabel().getText(), "VELOCITY");
    EXPECT_NE (tab.getTitleLabel().getComponentEffect(), nullptr);
    EXPECT_TRUE (tab.getDiceButton().getButtonText().isEmpty());
    // The pointer form of dynamic_cast yields null for any other look-and-feel class, so this
    // checks the type that is in effect on the button.
    EXPECT_NE (dynamic_cast<KWDiceButtonLAF*> (&tab.getDiceButton().getLookAndFeel()), nullptr);

    EXPECT_TRUE (tab.getInfinityButton().getClickingTogglesState());
    EXPECT_TRUE (tab.getLockButton().getClickingTogglesState());
    // Reset acts as a plain push button, while infinity and lock keep an on/off state.
    EXPECT_FALSE (tab.getResetButton().getClickingTogglesState());
    EXPECT_TRUE (tab.getResetButton().pressedLook);
    EXPECT_EQ (tab.getInfinityButton().imagePercent, 22);
    EXPECT_EQ (tab.getLockButton().imagePercent, 19);
    EXPECT_EQ (tab.getResetButton().imagePercent, 22);
}

TEST (KWChordConfigurationTabCommon, LayoutHeaderPlacesTheColumnAndTheTitle)
{
    struct Case
    {
        const char* title;
        float k;
    };

    // The factor k depends on the title text. VOICES shows that 1.262 belongs to other titles too,
    // not just to the empty one. For a width of 300 the title's left edge is 223.2 -> 223 with
    // 1.244 and 228.6 -> 229 with 1.262.
    for (const auto c : { Case { "VELOCITY", 1.244f }, Case { "", 1.262f }, Case { "VOICES", 1.262f } })
    {
        SCOPED_TRACE (c.title);
        KWChordConfigurationTabCommon tab (c.title);
        // The tab's size differs from the area on purpose: fractions taken from the component
        // instead of the area would give other bounds.
        tab.setSize (329, 192);
        const juce::Rectangle<float> area (5.0f, 7.0f, 300.0f, 180.0f);
        tab.layoutHeader (area);

        const auto aw = 300.0f, ah = 180.0f;
        EXPECT_EQ (tab.getInfinityButton().getBounds(), rounded (0.041f * aw + 5.0f, 0.38f * ah + 7.0f, 0.088f * aw, 0.15f * ah));
        EXPECT_EQ (tab.getLockButton().getBounds(), rounded (0.041f * aw + 5.0f, 0.574f * ah + 7.0f, 0.088f * aw, 0.15f * ah));
        EXPECT_EQ (tab.getResetButton().getBounds(), rounded (0.041f * aw + 5.0f, 0.77f * ah + 7.0f, 0.088f * aw, 0.15f * ah));

        // The die: a square above the infinity switch, sharing its centre x.
        const auto dice = tab.getDiceButton().getBounds();
        // The smaller share sets the side: min (40.5, 36.9) = 36.9, rounded to 37, so here the
        // height decides.
        const auto s = juce::roundToInt (juce::jmin (0.135f * aw, 0.205f * ah));
        EXPECT_EQ (dice.getWidth(), s);
        EXPECT_EQ (dice.getHeight(), s);
        // Both rectangles are already rounded to whole pixels, so their centres can only be
        // compared to within a pixel.
        EXPECT_NEAR (dice.toFloat().getCentreX(), tab.getInfinityButton().getBounds().toFloat().getCentreX(), 1.0f);
        EXPECT_NEAR (dice.toFloat().getCentreY(), tab.getInfinityButton().getBounds().toFloat().getCentreY() - 0.253f * ah, 1.0f);

        // The title ignores the area's offset.
        EXPECT_EQ (tab.getTitleLabel().getBounds(), rounded (c.k * aw - 0.5f * aw, -0.011f * ah, 0.5f * aw, 0.2f * ah));
        EXPECT_FLOAT_EQ (tab.getTitleLabel().getFont().getHeight(), 0.062f * ah);
    }
}

TEST (KWChordConfigurationTabCommon, EmptyAreaGivesEmptyButtons)
{
    KWChordConfigurationTabCommon tab ("");
    // A zero area must collapse the buttons to nothing instead of leaving them at some minimum
    // size.
    tab.layoutHeader ({});
    EXPECT_TRUE (tab.getDiceButton().getBounds().isEmpty());
    EXPECT_TRUE (tab.getInfinityButton().getBounds().isEmpty());
}

TEST (KWChordConfigurationTabCommon, OnlyTheVelocityTitleGetsAShadowedStrip)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // With the label hidden only the tab's own painting shows in the title strip.
    auto stripAlpha = [] (const juce::String& title)
    {
        KWChordConfigurationTabCommon tab (title);
        tab.setSize (329, 192);
        tab.layoutHeader (tab.getLocalBounds().toFloat());
        tab.getTitleLabel().setVisible (false);

        const auto W = 329.0f, H = 192.0f;
        // The probe lies a tenth of the tab's width inside the title's left edge: x = 277.7 -> 278
        // and y = 19.97 -> 20, within the title's height.
        const auto x = juce::roundToInt ((1.244f - 0.5f) * W + 0.1f * W);
        const auto y = juce::roundToInt (-0.011f * H + 0.103f * H + 0.012f * H);
        return GuiTestKit::colourAt (tab, x, y).getAlpha();
    };

    EXPECT_GT (stripAlpha ("VELOCITY"), 0);
    EXPECT_EQ (stripAlpha (""), 0);
}

TEST (KWChordConfigurationTabCommon, ButtonsStandOnShadows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWChordConfigurationTabCommon tab ("");
    tab.setSize (329, 192);
    tab.layoutHeader (tab.getLocalBounds().toFloat());
    // The casts give the braced list a single element type. The die stays visible because it sits
    // above the column and does not cover the reset button's centre.
    for (auto* b : { static_cast<juce::Component*> (&tab.getInfinityButton()), static_cast<juce::Component*> (&tab.getLockButton()), static_cast<juce::Component*> (&tab.getResetButton()) })
        b->setVisible (false);

    const auto reset = tab.getResetButton().getBounds();
    EXPECT_GT (GuiTestKit::colourAt (tab, reset.getCentreX(), reset.getCentreY()).getAlpha(), 0);
    // The column ends at about x = 42 and this probe is at 164, so any alpha here would mean that
    // the shadow spreads across the tab.
    EXPECT_EQ (GuiTestKit::colourAt (tab, tab.getWidth() / 2, reset.getCentreY()).getAlpha(), 0) << "nothing beside the column";
}

} // namespace KWChordConfigurationTabCommonTests
