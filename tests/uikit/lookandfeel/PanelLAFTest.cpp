/*
 * Tests how the panel look draws a text button and a text editor. Fills and outlines are checked
 * by sampling pixels of a rendered image, while the text's colour, font and position come from
 * glyphs recorded by textOf(). Button states are first forced through setters, then reached with a
 * simulated press and release, so that being held down and being toggled on can be told apart.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "helpers/X11Errors.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"
#include "uikit/lookandfeel/PanelLAF.h"

#include <type_traits>

namespace PanelLAFTests
{
using namespace LookAndFeelProbes;

static_assert (std::is_base_of_v<juce::TextEditor::Listener, PanelLAF>, "the panel look also listens to the name editor");

TEST (PanelLAF, SaveButtonIsAccentOnlyWhileHeldDown)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The toggled rows differ from their untoggled partners just in the on flag and expect the
    // same face, so a look that coloured by toggle state would fail here.
    const struct
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour face;
    } cases[] = {
        { "normal", false, juce::Button::buttonNormal, KWColours::gridButton },
        { "highlighted", false, juce::Button::buttonOver, KWColours::gridButton },
        { "toggled on", true, juce::Button::buttonNormal, KWColours::gridButton },
        { "pressed", false, juce::Button::buttonDown, KWColours::accent },
        { "toggled on and pressed", true, juce::Button::buttonDown, KWColours::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the button, so it is destroyed after it.
        PanelLAF laf;
        juce::TextButton button ("SAVE");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 200, 50);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);

        const auto image = GuiTestKit::render (button);
        // The face is inset by 2.5 with corners of 6; the outline runs 2.5 in from the edges.
        EXPECT_TRUE (colourIs (image, 12, 25, c.face));
        // Mirrors the previous sample, 12 px from the other end and at another height, so the face
        // must be one flat colour.
        EXPECT_TRUE (colourIs (image, 188, 10, c.face));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        // The outline is centred 2.5 px in, which falls inside pixel column 2. On the right it
        // falls at 200 - 2.5 = 197.5, inside column 197, hence the two columns compared below.
        EXPECT_GT (image.getPixelAt (2, 25).getAlpha(), 200);
        // The outline's gradient runs from a lighter violet at the left to a deeper one at the right.
        EXPECT_GT (image.getPixelAt (2, 25).getRed(), image.getPixelAt (197, 25).getRed());

        const auto text = textOf (button);
        // One glyph per letter of SAVE. An assertion is used because the loop below would pass
        // without checking anything on an empty list.
        ASSERT_EQ (text.size(), 4u);
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, KWColours::text);
            EXPECT_NEAR (g.fontHeight, 20.0f, 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }

        const auto origins = originsBounds (text);
        // 100 is the middle of the 200 px button. A centred run has to start left of it and have
        // its last glyph start to the right.
        EXPECT_LT (origins.getX(), 100.0f);
        EXPECT_GT (origins.getRight(), 100.0f);
        button.setLookAndFeel (nullptr);
    }
}

TEST (PanelLAF, NameEditorIsADarkRoundedField)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Two heights show that the corner scales: 0.12 x 30 gives a radius of 3.6 and 0.12 x 60 gives
    // 7.2. The edge sample below therefore sits at x = 5 and x = 8.
    for (const auto h : { 30, 60 })
    {
        SCOPED_TRACE (h);
        PanelLAF laf;
        juce::TextEditor editor;
        editor.setLookAndFeel (&laf);
        // As its panel does: no outline colours, so only the field is drawn.
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        editor.setBounds (0, 0, 300, h);

        const auto image = GuiTestKit::render (editor);
        EXPECT_TRUE (colourIs (image, 150, h / 2, KWColours::panelDark));
        // One pixel in from the left edge, which shows that the field fills the editor's width
        // without a margin.
        EXPECT_TRUE (colourIs (image, 1, h / 2, KWColours::panelDark));
        // Corners of 12 % of the height leave the very corner pixel empty.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 60);
        // A limit of 60 instead of 0 leaves room for faint antialiasing in the corner pixel.
        EXPECT_LT (image.getPixelAt (299, h - 1).getAlpha(), 60);
        // ...but not a pixel a corner radius away along the edge.
        EXPECT_TRUE (colourIs (image, juce::roundToInt (0.12f * (float) h) + 1, 0, KWColours::panelDark, 40));

        editor.setLookAndFeel (nullptr);
    }
}

TEST (PanelLAF, RealPressTurnsTheFaceAccentUntilReleaseAndAToggleDoesNot)
{
    GUI_TEST_REQUIRE_DISPLAY();
    X11Errors::ignoreErrors();

    PanelLAF laf;
    juce::Component window;
    juce::TextButton button ("SAVE");
    button.setLookAndFeel (&laf);
    // Makes the click flip the toggle state, so after the release the button is on but no longer
    // down.
    button.setClickingTogglesState (true);
    window.setBounds (0, 0, 240, 80);
    button.setBounds (20, 20, 200, 50);
    window.addAndMakeVisible (button);
    window.addToDesktop (0);
    window.setVisible (true);

    GuiTestKit::mouseDown (button, { 100.0f, 25.0f });
    EXPECT_TRUE (button.isDown());
    EXPECT_TRUE (colourIs (GuiTestKit::render (button), 12, 25, KWColours::accent));

    GuiTestKit::mouseUp (button, { 100.0f, 25.0f });
    EXPECT_TRUE (button.getToggleState());
    EXPECT_FALSE (button.isDown());
    // The toggle is on at this point, yet the face is back to its normal colour. This is the check
    // that separates pressed from toggled.
    EXPECT_TRUE (colourIs (GuiTestKit::render (button), 12, 25, KWColours::gridButton));

    window.removeFromDesktop();
    button.setLookAndFeel (nullptr);
}

} // namespace PanelLAFTests
