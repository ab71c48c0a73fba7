/*
 * Paints a progress bar into an image and samples single pixels to find where the accent stops and
 * the trough colour starts. The first test calls drawProgressBar directly, so that out-of-range
 * and NaN values reach it just as the table gives them. The second attaches the look to a real bar
 * and collects the text its painting produces, which has to be none.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWProgressBarLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

#include <limits>

namespace KWProgressBarLAFTests
{
using namespace LookAndFeelProbes;

TEST (KWProgressBarLAF, AccentPillGrowsFromTheLeftOfADarkPill)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const juce::Colour trough { KWProgressBarLAF::troughColour };

    const struct
    {
        const char* name;
        double progress;
        double shown; // the part of the width that is accent
    } cases[] = {
        { "below zero", -0.5, 0.0 },
        { "zero", 0.0, 0.0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { "a quarter", 0.25, 0.25 },
        { "half", 0.5, 0.5 },
        { "all", 1.0, 1.0 },
        { "beyond all", 1.5, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KWProgressBarLAF laf;
        // The bar keeps a reference to this variable, so it is declared first and outlives the
        // bar. The drawn value comes from c.progress instead.
        double progress = 0.0;
        juce::ProgressBar bar (progress);
        bar.setLookAndFeel (&laf);
        bar.setBounds (0, 0, 400, 20);

        const auto image = paintInto (400, 20, [&] (juce::Graphics& g)
                                      { laf.drawProgressBar (g, bar, 400, 20, c.progress, "50%"); });
        // A quarter gives 100, so accent is expected at x 97 and trough at x 113.
        const auto end = (int) (c.shown * 400.0);

        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // pill corners stay empty
        EXPECT_EQ (image.getPixelAt (399, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (399, 19).getAlpha(), 0);

        if (end > 0)
        {
            // The cap at 390 keeps a full bar's sample away from the rounded right end.
            EXPECT_TRUE (colourIs (image, juce::jmin (end - 3, 390), 10, KWColours::accent));
            EXPECT_TRUE (colourIs (image, 5, 10, KWColours::accent));
        }
        else
        {
            EXPECT_TRUE (colourIs (image, 5, 10, trough));
            EXPECT_TRUE (colourIs (image, 200, 10, trough));
        }

        if (end < 380)
        {
            EXPECT_TRUE (colourIs (image, end + 13, 10, trough));
        }

        bar.setLookAndFeel (nullptr);
    }
}

TEST (KWProgressBarLAF, NeverDrawsTheProgressText)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWProgressBarLAF laf;
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&laf);
    bar.setBounds (0, 0, 300, 30);

    bar.setPercentageDisplay (true);
    EXPECT_TRUE (textOf (bar).empty());
    // In JUCE a display text replaces the percentage, so this covers the bar's other source of
    // text.
    bar.setTextToDisplay ("Analysing");
    EXPECT_TRUE (textOf (bar).empty());
    bar.setLookAndFeel (nullptr);
}

} // namespace KWProgressBarLAFTests
