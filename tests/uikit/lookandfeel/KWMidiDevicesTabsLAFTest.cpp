/*
 * Checks a tab bar with two tabs: first the sizes and gap that the look reports and the bounds the
 * bar derives from them, then the rendered colours, corners, empty areas and label text with each
 * tab in front. The measures derive from the bar's depth, which is 40 px in the rendered cases.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWMidiDevicesTabsLAF.h"
#include "uikit/lookandfeel/LookAndFeelProbes.h"

namespace KWMidiDevicesTabsLAFTests
{
using namespace LookAndFeelProbes;

// A bar with its look attached before the tabs are added. The look is declared first and so
// outlives the bar, and the destructor detaches it.
struct DeviceTabs
{
    KWMidiDevicesTabsLAF laf;
    juce::TabbedButtonBar bar { juce::TabbedButtonBar::TabsAtTop };

    DeviceTabs (int w, int h)
    {
        bar.setLookAndFeel (&laf);
        // An insert index of -1 appends, so INPUTS becomes tab 0 and OUTPUTS tab 1.
        bar.addTab ("INPUTS", juce::Colours::transparentBlack, -1);
        bar.addTab ("OUTPUTS", juce::Colours::transparentBlack, -1);
        bar.setBounds (0, 0, w, h);
        bar.setCurrentTabIndex (0, false);
    }

    ~DeviceTabs() { bar.setLookAndFeel (nullptr); }
};

TEST (KWMidiDevicesTabsLAF, TabsAreFourDepthsWideWithAGapOfAFifth)
{
    GUI_TEST_REQUIRE_DISPLAY();
    DeviceTabs t (500, 40);

    // A negative overlap pushes the tabs apart: a fifth of 40 is a gap of 8, and a fifth of 37,
    // 7.4, becomes 7.
    EXPECT_EQ (t.laf.getTabButtonOverlap (40), -8);
    EXPECT_EQ (t.laf.getTabButtonOverlap (37), -7);
    ASSERT_NE (t.bar.getTabButton (0), nullptr);
    EXPECT_EQ (t.laf.getTabButtonBestWidth (*t.bar.getTabButton (0), 40), 160);

    EXPECT_EQ (t.bar.getTabButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 160, 40));
    // The second tab starts after the first one's width and the gap: 160 + 8 = 168.
    EXPECT_EQ (t.bar.getTabButton (1)->getBounds(), juce::Rectangle<int> (168, 0, 160, 40));
}

TEST (KWMidiDevicesTabsLAF, FrontTabIsDarkerAndNothingIsDrawnAroundTheTabs)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto front : { 0, 1 })
    {
        SCOPED_TRACE (front);
        DeviceTabs t (500, 40);
        t.bar.setCurrentTabIndex (front, false);

        const auto image = GuiTestKit::render (t.bar);
        const juce::Colour frontColour { KWMidiDevicesTabsLAF::frontTabColour };
        const juce::Colour otherColour { KWMidiDevicesTabsLAF::tabColour };

        // Both points lie 10 px inside their tab and, at row 36, below the centred 16 px label, so
        // they show pure fill.
        EXPECT_TRUE (colourIs (image, 10, 36, front == 0 ? frontColour : otherColour));
        EXPECT_TRUE (colourIs (image, 178, 36, front == 1 ? frontColour : otherColour));
        EXPECT_TRUE (colourIs (image, 0, 39, front == 0 ? frontColour : otherColour)); // square bottom corner
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded top corner (radius 8)
        EXPECT_EQ (image.getPixelAt (164, 20).getAlpha(), 0); // the gap between the tabs
        // The second tab ends at 168 + 160 = 328, so column 450 is bare bar.
        EXPECT_EQ (image.getPixelAt (450, 39).getAlpha(), 0); // the bar behind the tabs
        EXPECT_EQ (image.getPixelAt (450, 5).getAlpha(), 0);

        // The text of both tabs is collected, so the front tab must use the same dim colour as the
        // other.
        const auto text = textOf (t.bar);
        ASSERT_FALSE (text.empty());
        for (const auto& g : text)
        {
            EXPECT_EQ (g.colour, KWColours::textDim);
            EXPECT_NEAR (g.fontHeight, 16.0f, 0.01f);
            EXPECT_FLOAT_EQ (g.extraKerning, 0.1f);
        }
    }
}

} // namespace KWMidiDevicesTabsLAFTests
