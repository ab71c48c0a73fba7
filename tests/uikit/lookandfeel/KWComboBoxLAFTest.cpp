/*
 * Exercises the combo box look at three levels. Some tests call its menu and layout methods
 * directly and compare numbers, some render a closed box and sample pixels, and some open a real
 * popup and wait on the message loop until it appears or is gone. The popup tests also follow the
 * shadow, which the look keeps for the latest menu window it has prepared and drops once that
 * window goes. Each box is detached from its look before either is destroyed.
 */
#include <gtest/gtest.h>

#include "KWButtonLAFTestUtils.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"
#include "uikit/lookandfeel/KWComboBoxLAF.h"

#include <set>

namespace KWComboBoxLAFTests
{
// Ids run from 1 to count, as JUCE reserves id 0 for no selection; a count of 0 leaves the box
// empty. An item's text is its id, and its index is one less.
void addItems (juce::ComboBox& box, int count)
{
    for (int i = 1; i <= count; ++i)
        box.addItem (juce::String (i), i);
}

/** Channel-wise closeness, for colours drawn with anti-aliasing nearby. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    // Alpha is left out of the comparison, unlike in the shared helper of the same name, so a
    // transparent and an opaque pixel of equal colour count as near.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The open popup window (the modal component while a menu is up), or null. */
juce::Component* openPopup()
{
    // JUCE returns the frontmost modal component whatever its kind, so the callers must not have
    // some other modal component open.
    return juce::Component::getCurrentlyModalComponent();
}

/** Number of distinct left edges among the popup's item components: its columns. */
int columnsOf (juce::Component& popup)
{
    // Items stacked in one column share their left edge and collapse to a single entry; hidden and
    // zero-width children are passed over.
    std::set<int> lefts;
    for (auto* child : popup.getChildren())
        if (child->isVisible() && child->getWidth() > 0)
            lefts.insert (child->getX());
    return (int) lefts.size();
}

/** Pixels of `image` inside `area` that differ from `expected` by more than a small tolerance. */
int differingPixels (const juce::Image& image, const juce::Image& expected, juce::Rectangle<int> area)
{
    // Both images are read at the same coordinates, so they must be drawn at the same size. A
    // channel may be off by up to 24, which lets slight anti-aliasing differences through.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! near (image.getPixelAt (x, y), expected.getPixelAt (x, y), 24))
                ++count;
    return count;
}

/** The combo's face with only the given chevron drawn where the look puts it. */
juce::Image expectedChevron (int w, int h, const juce::Drawable* chevron)
{
    // For a box of 200 × 40 the chevron's cell starts at x = 200 - 28 = 172 and is 12 wide and 40
    // high. The outline and the mark are not drawn here, so the result is only comparable inside
    // the area given by chevronRows.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (KWColours::panelDark);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 0.5f * (float) h);
    chevron->drawWithin (g, { (float) w - 0.7f * (float) h, 0.0f, 0.3f * (float) h, (float) h }, juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// For 200 × 40 this gives x = 172, y = 10, width 12 and height 20, the middle half of the
// chevron's cell. It has to use the same fractions as expectedChevron, or the comparison would
// look beside the chevron.
juce::Rectangle<int> chevronRows (int w, int h)
{
    // Rows clear of the outline at the top and bottom.
    return { w - juce::roundToInt (0.7f * (float) h), h / 4, juce::roundToInt (0.3f * (float) h), h / 2 };
}

TEST (KWComboBoxLAF, PopupOptionsGiveColumnsOf25RowsAndAtMostEight)
{
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);

    // The expected columns equal n / 25 + 1 in whole numbers, capped at 8: 24 gives 1, 25 gives 2,
    // 60 gives 3 and 300 would give 13. The 60 items have three separators as well, and 63 still
    // gives 3.
    const struct
    {
        int items;
        int separators;
        int minColumns;
    } cases[] = { { 0, 0, 1 }, { 24, 0, 1 }, { 25, 0, 2 }, { 60, 3, 3 }, { 199, 0, 8 }, { 300, 0, 8 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.items);
        juce::ComboBox box;
        box.setSize (150, 31);
        addItems (box, c.items);
        for (int s = 0; s < c.separators; ++s)
            box.addSeparator();

        juce::Label label;
        const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), c.minColumns);
        EXPECT_EQ (options.getMaximumNumColumns(), 8);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getMinimumWidth(), 150);
        EXPECT_EQ (options.getStandardItemHeight(), 29); // 31 × 0.95 truncated
        // Nothing is selected in the box, and an id of 0 tells the menu that it need not scroll to
        // an item.
        EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
    }
}

TEST (KWComboBoxLAF, IdealItemSizeFollowsTheStandardHeight)
{
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    int w = 0, h = 0;

    laf.getIdealPopupMenuItemSize ("12", false, 20, w, h);
    EXPECT_EQ (h, 20);
    const auto font = laf.getPopupMenuFont();
    // The text width is rounded up to whole pixels so that the last letter is not cut.
    EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat ("12")) + 20);

    laf.getIdealPopupMenuItemSize ("12", false, 0, w, h);
    // Without a standard height the font decides: 12 × 1.3 = 15.6, rounded to 16.
    EXPECT_EQ (h, juce::roundToInt (12.0f * 1.3f));

    laf.getIdealPopupMenuItemSize ({}, true, 40, w, h);
    // Separators are lower than items. Their height does not simply scale: 40 gives 8, a fifth,
    // while 10 gives 4 and not 2.
    EXPECT_EQ (h, 8);
    laf.getIdealPopupMenuItemSize ({}, true, 10, w, h);
    EXPECT_EQ (h, 4);
}

TEST (KWComboBoxLAF, TextLabelIsPlacedBetweenTheMarkAndTheChevron)
{
    KWComboBoxLAF laf (0.5f, juce::Justification::centredLeft);
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (200, 40);
    addItems (box, 3);
    box.setSelectedId (2, juce::dontSendNotification);

    // JUCE's combo box creates its text label as its first child. The cast and the assertion stop
    // the test here if that ever changes, before the label is used.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // d = 20; width = (200 - 20) - 28 = 152; y = round (0.8 + 1) = 2; height 38.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (20, 2, 152, 38));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);

    // A box narrower than its height leaves no room for text instead of a negative width.
    box.setSize (10, 40);
    // The 28 px kept free at the right of a 40 px high box already exceed the 10 px there are, so
    // the width is held at 0.
    EXPECT_EQ (label->getWidth(), 0);
    box.setLookAndFeel (nullptr);
}

TEST (KWComboBoxLAF, FaceOutlineAndMarkFollowTheDarkSetting)
{
    GUI_TEST_REQUIRE_DISPLAY();
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark face" : "normal face");
        KWComboBoxLAF laf (0.5f, juce::Justification::centred);
        laf.darkFace = dark;
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        box.setSize (200, 40);

        const auto image = GuiTestKit::render (box);
        const auto face = dark ? juce::Colour (0xff22203f) : KWColours::panelDark;
        EXPECT_TRUE (near (image.getPixelAt (100, 20), face)) << image.getPixelAt (100, 20).toDisplayString (true);

        // The outline runs 2 px inside the top edge (5 % of the height), 1.2 px thick.
        const auto onOutline = image.getPixelAt (100, 2);
        // One comparison covers both faces: the outline must melt into the dark face and must
        // stand out from the normal one.
        EXPECT_EQ (near (onOutline, face, 10), dark) << onOutline.toDisplayString (true);

        // The mark sits at 15 % of the width: some accent-coloured pixels there, none when dark.
        int accentPixels = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 30; x < 45; ++x)
                if (near (image.getPixelAt (x, y), KWColours::accent, 30))
                    ++accentPixels;
        EXPECT_EQ (accentPixels > 0, ! dark);
        box.setLookAndFeel (nullptr);
    }
}

TEST (KWComboBoxLAF, SelectionOutsideTheItemsShowsNothingSelected)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (200, 40);
    addItems (box, 4);
    // Four items have the indices 0 to 3, so 7 selects nothing.
    box.setSelectedItemIndex (7, juce::dontSendNotification);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    // This writes the id through the shared Value instead of the setter, as a bound Value would.
    // No item has id 99, so the box has to report 0 and an empty text.
    box.getSelectedIdAsValue().setValue (99);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), juce::String());

    const auto image = GuiTestKit::render (box);
    EXPECT_TRUE (near (image.getPixelAt (100, 20), KWColours::panelDark));
    juce::Label label;
    EXPECT_EQ (laf.getOptionsForComboBoxPopupMenu (box, label).getMinimumNumColumns(), 1);
    box.setLookAndFeel (nullptr);
}

//==================================================================================================
class KWComboBoxLAFPopup : public ::testing::TestWithParam<int>
{
};

// Runs once for each editor width listed in the instantiation below. It follows one popup from
// closed through open to closed again, and the box is rendered at each stage so that the chevrons
// can be compared.
TEST_P (KWComboBoxLAFPopup, OpensInsideTheMainViewInColumnsWithAShadow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto width = GetParam();
    GuiTestKit::TestEditor t;
    // The editor keeps a 4:3 shape, so the sizes are 1024 × 768 and 512 × 384.
    t.editor().setSize (width, width * 3 / 4);
    auto& view = t.mainView();
    ASSERT_EQ (view.getWidth(), width);

    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    {
        // The box is destroyed at the end of this block and leaves the view then, while the look
        // and the editor still exist.
        juce::ComboBox box;
        box.setLookAndFeel (&laf);
        addItems (box, 60);
        view.addAndMakeVisible (box);
        box.setBounds (KWLayout::proportional (view.getLocalBounds(), 0.45f, 0.45f, 0.15f, 0.04f));

        // Taken before the popup opens, as the reference for the closed chevron.
        const auto closed = GuiTestKit::render (box);
        box.showPopup();
        // The assertion ends the test if no popup comes up, since the pointer taken next is used
        // without a null check.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([]
                                            { return openPopup() != nullptr && openPopup()->isShowing(); },
                                            10000));

        auto* popup = openPopup();
        // The menu must be a child of the main view and not a desktop window of its own, and it
        // has to fit inside the view even at half size.
        EXPECT_EQ (popup->getParentComponent(), &view);
        EXPECT_FALSE (popup->isOnDesktop());
        EXPECT_TRUE (view.getLocalBounds().contains (popup->getBounds())) << popup->getBounds().toString();
        // 60 items ask for at least 3 columns (60 / 25 + 1); 8 is the most the options allow.
        EXPECT_GE (columnsOf (*popup), 3);
        EXPECT_LE (columnsOf (*popup), 8);
        EXPECT_EQ (laf.getShadowedWindow(), popup);
        EXPECT_TRUE (laf.hasShadow());

        // The popup's one-pixel frame and surface.
        const auto menu = GuiTestKit::render (*popup);
        EXPECT_EQ (menu.getPixelAt (0, menu.getHeight() / 2), juce::Colour (0xff3a386b));

        // Up chevron while open, down again once closed (at the design size, where the chevron is
        // large enough to tell apart).
        const auto w = box.getWidth(), h = box.getHeight();
        const auto open = GuiTestKit::render (box);
        if (width == 1024)
        {
            // Fewer than 3 differing pixels count as the same chevron, more than 3 as the other
            // one. The second check shows that the measure can tell the two apart.
            EXPECT_LT (differingPixels (open, expectedChevron (w, h, iconChevronUp (true)), chevronRows (w, h)), 3);
            EXPECT_GT (differingPixels (open, expectedChevron (w, h, iconChevronDown (true)), chevronRows (w, h)), 3);
            EXPECT_LT (differingPixels (closed, expectedChevron (w, h, iconChevronDown (true)), chevronRows (w, h)), 3);
        }

        box.hidePopup();
        // The window may outlive the call that hides it, so the test waits until the look has let
        // go of it before checking the shadow.
        EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return laf.getShadowedWindow() == nullptr; },
                                            10000));
        EXPECT_FALSE (laf.hasShadow());
        const auto reclosed = GuiTestKit::render (box);
        if (width == 1024)
        {
            EXPECT_LT (differingPixels (reclosed, expectedChevron (w, h, iconChevronDown (true)), chevronRows (w, h)), 3);
        }
        box.setLookAndFeel (nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, KWComboBoxLAFPopup, ::testing::Values (1024, 512));

// The counterpart of the test above: with no main view among the box's parents, the popup has to
// become a top-level window.
TEST (KWComboBoxLAF, PopupWithoutAMainViewBecomesADesktopWindow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    juce::Component holder;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    addItems (box, 5);
    holder.addAndMakeVisible (box);
    holder.setBounds (100, 100, 300, 200);
    box.setBounds (20, 20, 150, 30);
    // The holder has to be showing on the desktop itself, so that the popup has a place on the
    // screen to open from.
    LAFTestUtils::showOnDesktop (holder);

    box.showPopup();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return openPopup() != nullptr; },
                                        10000));
    EXPECT_EQ (openPopup()->getParentComponent(), nullptr);
    EXPECT_TRUE (openPopup()->isOnDesktop());

    box.hidePopup();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return laf.getShadowedWindow() == nullptr; },
                                        10000));
    box.setLookAndFeel (nullptr);
}

TEST (KWComboBoxLAF, NamedParentComponentIsKept)
{
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    juce::Component parent, target;
    // A parent named in the options wins. With no parent named, and no main view above the target,
    // the answer is null, which makes JUCE open the menu as a desktop window.
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&parent)), &parent);
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&target)), nullptr);
}

// An older window going after a newer one was prepared must leave the newer one's shadow, and a
// window that outlives the look must not call into it.
TEST (KWComboBoxLAF, FollowsOnlyTheLatestWindow)
{
    // The look and both windows are held by pointers so that the test can choose the order in
    // which they are destroyed.
    auto laf = std::make_unique<KWComboBoxLAF> (0.5f, juce::Justification::centred);
    juce::Component parent;
    parent.setSize (400, 400);
    auto first = std::make_unique<juce::Component>();
    auto second = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*first);
    parent.addAndMakeVisible (*second);
    first->setBounds (10, 10, 50, 50);
    second->setBounds (100, 100, 50, 50);

    laf->preparePopupMenuWindow (*first);
    EXPECT_EQ (laf->getShadowedWindow(), first.get());
    laf->preparePopupMenuWindow (*second);
    EXPECT_EQ (laf->getShadowedWindow(), second.get());

    // The look has already moved on to the second window, so the end of the first one must change
    // nothing.
    first.reset();
    EXPECT_EQ (laf->getShadowedWindow(), second.get());
    EXPECT_TRUE (laf->hasShadow());

    // Preparing the same window again keeps one subscription and one shadow.
    laf->preparePopupMenuWindow (*second);
    EXPECT_TRUE (laf->hasShadow());

    // The look goes before the window it still follows, so it has to unsubscribe in its
    // destructor; otherwise deleting the window would notify an object that no longer exists.
    laf.reset();
    second.reset(); // under ASan: no call into the deleted look
}

TEST (KWComboBoxLAF, PopupItemsSeparatorsAndHeaders)
{
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    // Drawing through the recorder still reaches the image, so a single call can be checked both
    // by pixels and by glyphs.
    LAFTestUtils::GlyphRecorder recorder (image);
    juce::Graphics g (recorder);

    laf.drawPopupMenuBackground (g, 100, 40);
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colour (0xff3a386b));
    EXPECT_EQ (image.getPixelAt (50, 20), KWColours::surface);

    // Ticked: accent text and no tick mark; highlighted and active: the whole area lit.
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, false, true, true, true, false, "Major", "Ctrl+M", nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (0, 0), KWColours::menuHighlight);
    EXPECT_EQ (image.getPixelAt (97, 20), KWColours::menuHighlight); // no shortcut text at the right
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::accent));
    // Five glyphs are the letters of "Major" alone; a drawn shortcut text would add to the count.
    EXPECT_EQ ((int) recorder.glyphColours.size(), 5);
    // 0.45 × 38 = 17.1, where 38 is 2 px less than the row's height of 40.
    EXPECT_NEAR (recorder.glyphHeights.front(), 0.45f * 38.0f, 0.01f);

    // Inactive items are never highlighted.
    laf.drawPopupMenuBackground (g, 100, 40);
    // The recorder keeps adding to its list, so the accent glyphs of "Major" would otherwise fail
    // the next colour check.
    recorder.glyphColours.clear();
    // The flags are, in order, separator, active, highlighted, ticked and submenu: this item is
    // highlighted but not active.
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, false, false, true, false, false, "Minor", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (50, 2), KWColours::surface);
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::text));

    // A separator: a text-coloured bar over the middle 80 % × 60 %.
    laf.drawPopupMenuBackground (g, 100, 40);
    laf.drawPopupMenuItem (g, { 0, 0, 100, 40 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    // In 100 × 40 the bar spans x from 10 to 90 and y from 8 to 32. The centre is inside it, while
    // (5, 20) lies left of it and (50, 4) above it.
    EXPECT_EQ (image.getPixelAt (50, 20), KWColours::text);
    EXPECT_EQ (image.getPixelAt (5, 20), KWColours::surface);
    EXPECT_EQ (image.getPixelAt (50, 4), KWColours::surface);

    recorder.glyphColours.clear();
    laf.drawPopupMenuSectionHeader (g, { 0, 0, 100, 40 }, "Scales");
    EXPECT_TRUE (recorder.allGlyphsIn (KWColours::textDim));
}

// A second popup prepared before the first window is deleted: the first window going afterwards
// must leave the second one's shadow in place.
TEST (KWComboBoxLAF, SecondPopupKeepsItsShadowWhenTheFirstWindowGoes)
{
    GUI_TEST_REQUIRE_DISPLAY();
    GuiTestKit::TestEditor t;
    auto& view = t.mainView();
    KWComboBoxLAF laf (0.5f, juce::Justification::centred);
    {
        juce::ComboBox first, second;
        for (auto* box : { &first, &second })
        {
            box->setLookAndFeel (&laf);
            addItems (*box, 10);
            view.addAndMakeVisible (*box);
        }
        first.setBounds (100, 300, 150, 30);
        second.setBounds (600, 300, 150, 30);

        first.showPopup();
        ASSERT_TRUE (GuiTestKit::pumpUntil ([]
                                            { return openPopup() != nullptr; },
                                            10000));
        auto* firstWindow = openPopup();
        // Becomes null when the window is deleted, which the plain pointer cannot show.
        juce::Component::SafePointer<juce::Component> firstAlive (firstWindow);

        // Closed, but deleted only later by the modal manager: the second window is prepared first.
        first.hidePopup();
        // The scenario depends on the first window still existing at this point.
        ASSERT_NE (firstAlive, nullptr);
        second.showPopup();
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return firstAlive == nullptr && openPopup() != nullptr; },
                                            10000));
        // The old pointer may dangle by now, so it is only compared and never followed.
        EXPECT_NE (openPopup(), firstWindow);
        EXPECT_EQ (laf.getShadowedWindow(), openPopup());
        EXPECT_TRUE (laf.hasShadow());

        second.hidePopup();
        EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return laf.getShadowedWindow() == nullptr; },
                                            10000));
        first.setLookAndFeel (nullptr);
        second.setLookAndFeel (nullptr);
    }
}

} // namespace KWComboBoxLAFTests
