/*
 * Checks the default look for buttons, alert text fields, progress bars, title bars and tabs.
 * Widgets that can paint themselves are rendered through a helper that lends them the look for one
 * snapshot; the progress bar and the title bar are drawn by calling the look directly on an image.
 * Expected values are single pixels chosen away from text and edges, except for button text, where
 * every solid pixel counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "helpers/GuiTestKit.h"
#include "helpers/X11Errors.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWDefaultLAF.h"

namespace KWDefaultLAFTests
{
// The look is attached only while the snapshot is taken, so the component never keeps a pointer to
// it. At scale 1 the image's pixels match the component's own coordinates.
juce::Image paintWith (juce::LookAndFeel& laf, juce::Component& c)
{
    c.setLookAndFeel (&laf);
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    c.setLookAndFeel (nullptr);
    return image;
}

TEST (KWDefaultLAF, DrawableButtonsShowNoBackgroundInEitherState)
{
    KWDefaultLAF laf;
    juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
    button.setBounds (0, 0, 40, 40);

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        EXPECT_EQ (paintWith (laf, button).getPixelAt (20, 20).getAlpha(), 0);
    }
}

TEST (KWDefaultLAF, TextButtonsArePillsWithAccentTextWhileHeldOrOn)
{
    KWDefaultLAF laf;
    juce::TextButton button ("Reset");
    button.setBounds (0, 0, 100, 40);
    button.setColour (juce::TextButton::buttonColourId, KWColours::panelDark);

    const auto image = paintWith (laf, button);
    EXPECT_EQ (image.getPixelAt (50, 2), KWColours::panelDark);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded ends";

    // The font stays at 18 px although the button height passed in is 99.
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 99).getHeight(), 18.0f);

    // The text alone (a clear face): the colour of its solid strokes, taken where a pixel is
    // fully covered. Dim text at rest, the accent while held down or while on.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    // The face must be clear in both toggle states, or its opaque pixels would be collected
    // together with those of the text.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    const struct
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour text;
    } cases[] = {
        { false, juce::Button::buttonNormal, juce::Colour (0xff8685be) },
        { false, juce::Button::buttonDown, juce::Colour (0xff815bf4) },
        { true, juce::Button::buttonNormal, juce::Colour (0xff815bf4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.on ? "on, " : "off, ") + (c.state == juce::Button::buttonDown ? "held" : "at rest"));
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        const auto text = paintWith (laf, button);

        // Partly covered edge pixels have an alpha below 255 and are skipped. Comparing whole sets
        // also fails when no solid pixel is found, so a missing text cannot pass.
        std::set<juce::uint32> solid;
        for (int y = 0; y < text.getHeight(); ++y)
            for (int x = 0; x < text.getWidth(); ++x)
                if (const auto pixel = text.getPixelAt (x, y); pixel.getAlpha() == 255)
                    solid.insert (pixel.getARGB());

        EXPECT_EQ (solid, std::set<juce::uint32> { c.text.getARGB() });
    }
}

TEST (KWDefaultLAF, TextFieldsOfAlertsShowApartFromTheAlert)
{
    // An alert window puts itself on the desktop.
    GUI_TEST_REQUIRE_DISPLAY();
    X11Errors::ignoreErrors();
    KWDefaultLAF laf;

    juce::TextEditor field;
    field.setBounds (0, 0, 100, 20);
    field.setColour (juce::TextEditor::backgroundColourId, KWColours::surface);
    EXPECT_EQ (paintWith (laf, field).getPixelAt (50, 10), KWColours::surface) << "its own colour elsewhere";

    juce::AlertWindow alert ("New Folder", "Please enter the name for the folder", juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&laf);
    alert.addTextEditor ("Folder Name", {}, {}, false);
    auto* inAlert = alert.getTextEditor ("Folder Name");
    ASSERT_NE (inAlert, nullptr);
    // The field has the same background colour as the alert and would not show against it, which
    // is the case the next check is about.
    ASSERT_EQ (inAlert->findColour (juce::TextEditor::backgroundColourId), alert.findColour (juce::AlertWindow::backgroundColourId));

    const auto image = inAlert->createComponentSnapshot (inAlert->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2), KWColours::panelDark);
    alert.setLookAndFeel (nullptr);
}

TEST (KWDefaultLAF, ProgressBarFillsItsShareAndNeverWritesText)
{
    KWDefaultLAF laf;

    const struct
    {
        double progress;
        // The bar is 200 px wide, so 0.5 fills up to x = 100: the sample at x = 50 is inside the
        // fill and the one at 150 outside. A negative progress must leave the bar empty.
        juce::Colour atQuarter, atThreeQuarters;
    } cases[] = {
        { -0.5, KWColours::black, KWColours::black },
        { 0.5, KWColours::accent, KWColours::black },
        { 1.0, KWColours::accent, KWColours::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (image);
            double value = c.progress;
            // The bar keeps a reference to the value, which therefore has to be declared before it
            // and outlive it.
            juce::ProgressBar bar (value);
            laf.drawProgressBar (g, bar, 200, 20, c.progress, "50%");
        }
        EXPECT_EQ (image.getPixelAt (50, 10), c.atQuarter);
        EXPECT_EQ (image.getPixelAt (150, 10), c.atThreeQuarters);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "a pill";
    }
}

TEST (KWDefaultLAF, TitleBarOfZeroSizeDrawsNothingOtherwiseTheBackground)
{
    KWDefaultLAF laf;
    // The last argument keeps the window off the desktop, so this test needs no display.
    juce::DocumentWindow window ("A window name far too long for its space", KWColours::background, 0, false);

    juce::Image image (juce::Image::ARGB, 300, 30, true);
    {
        juce::Graphics g (image);
        // The width is 0 although the title space is 300, so the size check has to come before any
        // drawing.
        laf.drawDocumentWindowTitleBar (window, g, 0, 30, 0, 300, nullptr, false);
    }
    EXPECT_EQ (image.getPixelAt (150, 15).getAlpha(), 0);

    {
        juce::Graphics g (image);
        laf.drawDocumentWindowTitleBar (window, g, 300, 30, 10, 100, nullptr, false);
    }
    // The title space runs from x = 10 to 110, so no letter can reach this pixel.
    EXPECT_EQ (image.getPixelAt (250, 2), KWColours::background);
}

TEST (KWDefaultLAF, TabsLeaveAGapOfAFifthOfTheirDepth)
{
    KWDefaultLAF laf;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("Inputs", bar);
    // A negative overlap moves the tabs apart: 30 / 5 = 6 px of gap.
    EXPECT_EQ (laf.getTabButtonOverlap (30), -6);
    EXPECT_EQ (laf.getTabButtonBestWidth (tab, 30), 90);
}

} // namespace KWDefaultLAFTests
