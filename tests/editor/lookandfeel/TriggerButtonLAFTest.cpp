/*
 * Checks the trigger button's look by comparing its rendering, pixel by pixel, with the icon drawn
 * alone in the same place. Any caption, background or shifted icon would make the two images
 * differ.
 */
#include <gtest/gtest.h>

#include "editor/KWColours.h"
#include "editor/KWIcons.h"
#include "editor/lookandfeel/TriggerButtonLAF.h"
#include "helpers/GuiTestKit.h"

namespace TriggerButtonLAFTests
{
/** What the icon looks like drawn alone where the look draws it. */
juce::Image iconAlone (const juce::Drawable* icon, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    // The inset is a quarter of the height on all four sides: 60 x 40 leaves a box of 40 x 20 at
    // (10, 10).
    icon->drawWithin (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h).reduced (0.25f * (float) h), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The loops cover the size of a, so both images are expected to be equally large.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (TriggerButtonLAF, ShowsTheTriggerIconOfTheToggleStateAndNoText)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TriggerButtonLAF laf;
    juce::TextButton button ("TRIGGER");
    button.setLookAndFeel (&laf);
    button.setSize (60, 40);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = GuiTestKit::render (button);
        EXPECT_TRUE (sameImage (image, iconAlone (iconTrigger (on), 60, 40)));
        // Without this second comparison a look that ignored the toggle state could pass if both
        // icons were alike.
        EXPECT_FALSE (sameImage (image, iconAlone (iconTrigger (! on), 60, 40)));
        // Outside the inset box nothing is drawn.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
        // This pixel is in the middle column but above the box, which starts at row 10.
        EXPECT_EQ (image.getPixelAt (30, 3).getAlpha(), 0);
    }
    button.setLookAndFeel (nullptr);
}

} // namespace TriggerButtonLAFTests
