/*
 * Checks a combo box look in which the dash alone gives the pill its background colour and each
 * other selection tried, even none, gives the accent. The first test renders the box after
 * selecting in different ways; the others need no display and examine the label, the popup options
 * and popup rows drawn directly into a recorded image.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWMidiMappingComboLAF.h"

namespace KWMidiMappingComboLAFTests
{
using namespace LAFTestUtils;

TEST (KWMidiMappingComboLAF, PillIsBackgroundOnlyForTheDash)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWMidiMappingComboLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    addDashAndSixteen (box);
    box.setSize (60, 30);

    const struct
    {
        const char* name;
        // A function rather than an index, because the cases reach the box by id, by item index
        // and through its Value. The ids are one above the channel: the dash is 1 and channel 5 is
        // 6, while 0 clears the selection.
        std::function<void()> select;
        juce::Colour fill;
    } cases[] = {
        { "dash", [&]
          { box.setSelectedId (1, juce::dontSendNotification); },
          KWColours::background },
        { "channel 5", [&]
          { box.setSelectedId (6, juce::dontSendNotification); },
          KWColours::accent },
        { "nothing", [&]
          { box.setSelectedId (0, juce::dontSendNotification); },
          KWColours::accent },
        { "index past the items", [&]
          { box.setSelectedItemIndex (40, juce::dontSendNotification); },
          KWColours::accent },
        { "unknown id", [&]
          { box.getSelectedIdAsValue().setValue (99); },
          KWColours::accent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one box, so each starts from the selection the one before it left.
        c.select();
        // A point on the pill's left end, clear of the centred text.
        const auto image = GuiTestKit::render (box);
        EXPECT_EQ (image.getPixelAt (4, 15), c.fill);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
    box.setLookAndFeel (nullptr);
}

TEST (KWMidiMappingComboLAF, LabelFillsTheBoxAndPopupOptions)
{
    KWMidiMappingComboLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    addDashAndSixteen (box);
    box.setSize (60, 30);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_NEAR (label->getFont().getHeight(), 0.85f * 30.0f, 0.01f);

    // The popup takes its measures from the box: rows as high as its 30 px and a menu at least as
    // wide as its 60 px.
    const auto options = laf.getOptionsForComboBoxPopupMenu (box, *label);
    EXPECT_EQ (options.getMaximumNumColumns(), 4);
    EXPECT_EQ (options.getStandardItemHeight(), 30);
    EXPECT_EQ (options.getMinimumWidth(), 60);
    // With no parent component, JUCE opens the menu as a desktop window of its own.
    EXPECT_EQ (laf.getParentComponentForMenuOptions (options), nullptr);
    box.setLookAndFeel (nullptr);
}

TEST (KWMidiMappingComboLAF, PopupItems)
{
    KWMidiMappingComboLAF laf;
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    GlyphRecorder recorder (image);
    juce::Graphics g (recorder);

    laf.drawPopupMenuBackground (g, 100, 40);
    EXPECT_EQ (image.getPixelAt (50, 20), KWColours::popupBackground);

    // This row is active, highlighted and ticked; the tick is what turns the text to the accent,
    // as the unticked row below uses the normal text colour.
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, false, true, true, true, false, "7", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (2, 2), KWColours::menuHighlight);
    EXPECT_EQ (image.getPixelAt (0, 0), KWColours::popupBackground); // the 1-px margin
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::accent));
    // The 1 px margin on each side leaves 38 px, and 0.9 * 38 = 34.2.
    EXPECT_NEAR (recorder.glyphHeights.front(), 0.9f * 38.0f, 0.01f);

    // Image and recorder are reused, so the old highlight is painted over and the accent glyphs
    // are cleared; either would spoil the checks of the second row.
    laf.drawPopupMenuBackground (g, 100, 40);
    recorder.glyphColours.clear();
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, false, false, true, false, false, "8", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (2, 2), KWColours::popupBackground); // inactive: never highlighted
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::text));
}

} // namespace KWMidiMappingComboLAFTests
