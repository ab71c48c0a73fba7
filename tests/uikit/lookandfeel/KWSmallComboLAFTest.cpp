/*
 * Checks a combo look through a subclass that records instead of painting. One test calls
 * drawPopupMenuItem and reads back what arrived at the drawItem hook; the other attaches the look
 * to a combo box and inspects the label it lays out.
 */
#include <gtest/gtest.h>

#include "uikit/lookandfeel/KWSmallComboLAF.h"

namespace KWSmallComboLAFTests
{
/** Notes what the base hands to the item hook; names a combo font of its own. */
class RecordingComboLAF : public KWSmallComboLAF
{
public:
    // The label test looks for this height of 17 to prove that the font is asked for through the
    // virtual method.
    juce::Font getComboBoxFont (juce::ComboBox&) override { return juce::Font (17.0f); }

    struct Item
    {
        juce::Rectangle<int> area;
        bool highlighted;
        bool ticked;
        juce::String text;
    };

    std::vector<Item> items;

private:
    // Being private does not matter here, because the base reaches the override through virtual
    // dispatch.
    void drawItem (juce::Graphics&, const juce::Rectangle<int>& area, bool highlighted, bool ticked, const juce::String& text) override
    {
        items.push_back ({ area, highlighted, ticked, text });
    }
};

TEST (KWSmallComboLAF, ItemHookIsHighlightedOnlyWhileActive)
{
    RecordingComboLAF laf;
    juce::Image image (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g (image);

    // Highlighting reaches the hook only when the item is also active, whereas ticked is passed on
    // unchanged even for an inactive item. A separator still arrives as an ordinary item.
    const struct
    {
        const char* name;
        bool separator, active, highlighted, ticked, expectHighlighted;
    } cases[] = {
        { "active and highlighted", false, true, true, false, true },
        { "inactive", false, false, true, true, false },
        { "active only", false, true, false, false, false },
        { "separator", true, true, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The recorder is shared by all cases, so it is emptied to make the count below belong to
        // this call alone.
        laf.items.clear();
        laf.drawPopupMenuItem (g, { 1, 2, 40, 15 }, c.separator, c.active, c.highlighted, c.ticked, true, "7", "Ctrl+7", nullptr, nullptr);
        // This has to stop the test on failure, since the lines below index items[0].
        ASSERT_EQ (laf.items.size(), 1u);
        EXPECT_EQ (laf.items[0].area, juce::Rectangle<int> (1, 2, 40, 15));
        EXPECT_EQ (laf.items[0].highlighted, c.expectHighlighted);
        EXPECT_EQ (laf.items[0].ticked, c.ticked);
        EXPECT_EQ (laf.items[0].text, "7");
    }
}

TEST (KWSmallComboLAF, LabelCoversTheBoxInTheComboFont)
{
    RecordingComboLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.addItem ("-", 1);
    box.setSize (60, 30);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_NEAR (label->getFont().getHeight(), 17.0f, 0.01f);

    juce::Component parent;
    // Without a parent in the options the result is null; otherwise it is the very component that
    // was given.
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
    EXPECT_EQ (laf.getParentComponentForMenuOptions (juce::PopupMenu::Options().withParentComponent (&parent)), &parent);
    box.setLookAndFeel (nullptr);
}

} // namespace KWSmallComboLAFTests
