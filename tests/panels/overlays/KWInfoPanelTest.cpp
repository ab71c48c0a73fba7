/*
 * Checks the layout, the link and the closing of the info panel. Two tests use a bare panel
 * without an editor, the last one opens it in an editor through infoVisible and clicks on it. The
 * close area fills the panel and the link lies in front of it on one band, so the position of a
 * click decides which of the two receives it.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWInfoPanel.h"
#include "processor/KWProcessor.h"
#include "uikit/KWColours.h"

namespace KWInfoPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

TEST (KWInfoPanel, TheCloseAreaCoversItAndTheLinkLiesOnItsBand)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWInfoPanel panel;
    panel.setSize (1024, 768);
    panel.setVisible (true);

    EXPECT_EQ (panel.getCloseArea().getBounds(), panel.getLocalBounds());
    EXPECT_EQ (panel.getCloseArea().getButtonText(), "");
    EXPECT_EQ (panel.getWebLink().getBounds(), juce::Rectangle<int> (0, 499, 1024, 77));
    EXPECT_EQ (panel.getWebLink().getURL().toString (false), juce::String (KWInfoPanel::webAddress));
    // The band covers y from 499 to 575. So 540 hits the link, although the close area lies there
    // too, while 100 and 600 fall through to the close area.
    EXPECT_EQ (panel.getComponentAt (512, 540), &panel.getWebLink());
    EXPECT_EQ (panel.getComponentAt (512, 100), &panel.getCloseArea());
    EXPECT_EQ (panel.getComponentAt (512, 600), &panel.getCloseArea());

    EXPECT_EQ (GuiTestKit::colourAt (panel, 3, 100), KWColours::background);
    EXPECT_EQ (GuiTestKit::colourAt (panel, 3, 760), KWColours::background);
    // The year comes from the argument, not from the clock, so the result does not depend on the
    // day of the run.
    EXPECT_TRUE (KWInfoPanel::noticeText (2031).contains ("2031"));
}

TEST (KWInfoPanel, TheLinkLeadsToTheLicenceTheNoticeNames)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWInfoPanel panel;
    const auto url = panel.getWebLink().getURL();

    // Read only: the test never opens the address.
    EXPECT_EQ (url.toString (false), "https://www.gnu.org/licenses/gpl-3.0.html");
    EXPECT_EQ (url.getDomain(), "www.gnu.org");
    EXPECT_TRUE (url.isWellFormed());
    EXPECT_TRUE (KWInfoPanel::noticeText (2031).contains ("GNU General Public License v3"));
}

TEST (KWInfoPanel, AClickOnItsTextClosesIt)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // In a panel 768 high these are about y 77, 230, 461 and 691. All of them miss the link's
    // band, where a click would go to the link instead of closing the panel.
    for (const auto at : { 0.1f, 0.3f, 0.6f, 0.9f })
    {
        SCOPED_TRACE (at);
        // The click closes the panel, so each height needs a new editor.
        TestEditor t (Variant::plugin);
        t.manager().infoVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        auto& panel = t.mainView().getInfoPanel();
        ASSERT_TRUE (panel.isShowing());

        GuiTestKit::click (panel, { 0.5f * (float) panel.getWidth(), at * (float) panel.getHeight() });
        EXPECT_FALSE (t.manager().infoVisible.getValue());
        EXPECT_EQ (t.mainView().getOpenKind(), 0);
    }
}

} // namespace KWInfoPanelTests
