/*
 * Renders one 40 x 40 button in each mix of toggled and enabled, and compares a pixel at the
 * centre, on the rim and in the corner with the colours expected.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWRoundButtonLAF.h"

namespace KWRoundButtonLAFTests
{
using namespace LAFTestUtils;

TEST (KWRoundButtonLAF, RingDiscAndDisabledDisc)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWRoundButtonLAF laf;
    juce::TextButton button;
    button.setSize (40, 40);
    button.setLookAndFeel (&laf);

    // The last row shows that disabled wins over toggled on: the disc is all accent, with no alert
    // colour.
    const struct
    {
        const char* name;
        bool on, enabled;
        juce::Colour centre, rim;
    } cases[] = {
        { "off", false, true, KWColours::panelDark, KWColours::accent },
        { "on", true, true, KWColours::alert, KWColours::alert },
        { "disabled", false, false, KWColours::accent, KWColours::accent },
        { "disabled and on", true, false, KWColours::accent, KWColours::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The button is shared by all cases, so both states are set each time and nothing carries
        // over from the row before.
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        const auto image = GuiTestKit::render (button);
        // The centre must match exactly, while the rim pixel, close to the disc's curved edge, is
        // allowed a small difference.
        EXPECT_EQ (image.getPixelAt (20, 20), c.centre);
        // The ring is 0.052 h (about 2 px) wide at the top of the disc.
        EXPECT_TRUE (near (image.getPixelAt (20, 1), c.rim, 4)) << image.getPixelAt (20, 1).toDisplayString (true);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    }
    button.setLookAndFeel (nullptr);
}

} // namespace KWRoundButtonLAFTests
