/*
 * Renders a combo box through the look and reads single pixels back, to fix the fill for each kind
 * of selection and the corner shape with the popup closed, open and closed again. Popup rows are
 * tested by calling the look's drawing methods directly on a GlyphRecorder over an image, so that
 * test needs no display. The box tests share the items from addDashAndSixteen, where index 0 is
 * the dash and 1 to 16 are the pads.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWFastPresetComboLAF.h"

namespace KWFastPresetComboLAFTests
{
using namespace LAFTestUtils;

TEST (KWFastPresetComboLAF, AccentOnlyWhileAPadIsChosen)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWFastPresetComboLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    addDashAndSixteen (box);
    box.setSize (60, 30);

    const struct
    {
        const char* name;
        int index;
        juce::Colour fill;
    } cases[] = {
        { "dash", 0, KWColours::background },
        { "pad 1", 1, KWColours::accent },
        { "pad 16", 16, KWColours::accent },
        { "index past the items", 17, KWColours::background },
        { "nothing", -1, KWColours::background },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Index 17 is one past the last of the 17 items and -1 is no selection; both leave the box
        // empty. They run after "pad 16", so a fill left over from the accent would show.
        box.setSelectedItemIndex (c.index, juce::dontSendNotification);
        const auto image = GuiTestKit::render (box);
        EXPECT_EQ (image.getPixelAt (4, 15), c.fill);
        // While closed all four corners are round.
        EXPECT_EQ (image.getPixelAt (0, 29).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    // The label covers the whole box, and its font follows the height: 0.65 * 30 = 19.5.
    EXPECT_NEAR (label->getFont().getHeight(), 0.65f * 30.0f, 0.01f);
    box.setLookAndFeel (nullptr);
}

TEST (KWFastPresetComboLAF, LowerCornersTurnSquareWhileThePopupIsOpen)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWFastPresetComboLAF laf;
    juce::Component holder;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    addDashAndSixteen (box);
    box.setSelectedItemIndex (3, juce::dontSendNotification);
    holder.addAndMakeVisible (box);
    holder.setBounds (100, 100, 200, 100);
    box.setBounds (10, 10, 60, 30);
    LAFTestUtils::showOnDesktop (holder);

    box.showPopup();
    // The popup is recognised as the current modal component. This must be an ASSERT, because the
    // pointer fetched next is dereferenced.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                        10000));
    auto* popup = juce::Component::getCurrentlyModalComponent();
    EXPECT_TRUE (popup->isOnDesktop()); // these popups are desktop windows
    EXPECT_EQ (GuiTestKit::colourAt (*popup, popup->getWidth() / 2, 0), KWColours::popupBackground);

    const auto image = GuiTestKit::render (box);
    // Both lower corner pixels now carry the accent of pad 3, while the upper left one stays
    // clear.
    EXPECT_TRUE (LAFTestUtils::near (image.getPixelAt (0, 29), KWColours::accent, 4));
    EXPECT_TRUE (LAFTestUtils::near (image.getPixelAt (59, 29), KWColours::accent, 4));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    box.hidePopup();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                                        10000));
    // The same pixel is empty again, so the square shape must not outlast the popup.
    EXPECT_EQ (GuiTestKit::render (box).getPixelAt (0, 29).getAlpha(), 0);
    box.setLookAndFeel (nullptr);
}

TEST (KWFastPresetComboLAF, PopupItems)
{
    KWFastPresetComboLAF laf;
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);

    laf.drawPopupMenuBackground (g, 100, 40);
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, false, true, true, false, false, "3", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (2, 2), KWColours::menuHighlight);
    EXPECT_EQ (image.getPixelAt (0, 0), KWColours::popupBackground);
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::text));
    // The row is inset by 1 px on each side, so the text height is 0.65 * (40 - 2) = 24.7.
    EXPECT_NEAR (recorder.glyphHeights.front(), 0.65f * 38.0f, 0.01f);

    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (h, 30); // a separator keeps the item height
}

} // namespace KWFastPresetComboLAFTests
