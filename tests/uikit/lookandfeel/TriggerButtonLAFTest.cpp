#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/lookandfeel/TriggerButtonLAF.h"

namespace TriggerButtonLAFTests
{
TEST (TriggerButtonLAF, ShowsTheTriggerIconOfTheToggleStateAndNoText)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TriggerButtonLAF laf;
    juce::TextButton button ("TRIGGER");
    button.setLookAndFeel (&laf);
    button.setSize (60, 40);

    // The 100 x 100 drawing goes centred into the box inset by a quarter of the height,
    // (10, 10, 40, 20): a 20 x 20 square at (20, 10). Its two arrows' shafts, stroked 8 of 100
    // wide, run at y 34 and 66 of 100: through the pixel rows 16 and 23, from x 24 to 35.
    const juce::Rectangle<int> icon (20, 10, 20, 20);

    const struct
    {
        bool on;
        juce::Colour stroke;
    } cases[] = {
        { false, juce::Colour (0xff5c59aa) },
        { true, juce::Colour (0xff925cfc) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = GuiTestKit::render (button);

        for (const auto& at : { juce::Point<int> (26, 16), juce::Point<int> (30, 16), juce::Point<int> (30, 23), juce::Point<int> (34, 23) })
            EXPECT_EQ (image.getPixelAt (at.x, at.y), c.stroke) << at.toString();

        // Between the shafts, and everywhere outside the drawing's square (no text, no back),
        // nothing is drawn.
        EXPECT_EQ (image.getPixelAt (30, 20).getAlpha(), 0);
        int drawnOutside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! icon.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                    ++drawnOutside;
        EXPECT_EQ (drawnOutside, 0);
    }
    button.setLookAndFeel (nullptr);
}

} // namespace TriggerButtonLAFTests
