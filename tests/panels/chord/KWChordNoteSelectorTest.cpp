/*
 * Drives a row of twelve toggle keys with synthetic clicks and checks where the keys lie, which
 * clicks change the selection and what colours are drawn. A Fixture registers its Recorder before
 * showing the selector, so a notification caused by a later call lands in the recorder's list of
 * masks. Bit i of a mask belongs to key i, so the rightmost character of a bitset string is key 0.
 * Masks set from code must leave that list empty, while clicks must add to it.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "panels/chord/KWChordNoteSelector.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"

#include <bitset>
#include <vector>

namespace KWChordNoteSelectorTests
{
/** Records the mask each notification could read. */
struct Recorder : KWChordNoteSelector::Listener
{
    // Reads the mask back during the callback, so a recorded value shows that the selector had
    // updated its state before it notified.
    void noteSelectionChanged (KWChordNoteSelector* source) override { masks.push_back (source->getSelectedKeys()); }

    std::vector<std::bitset<12>> masks;
};

struct Fixture
{
    explicit Fixture (juce::Rectangle<int> bounds = { 20, 20, 300, 100 })
    {
        selector.addListener (&recorder);
        host.show (selector, bounds);
    }

    juce::Button& key (int i) { return selector.getKeyButton (i); }

    // Declared first so that it outlives the selector shown in it: members are destroyed in
    // reverse order.
    WidgetTestHost host { 400, 400 };
    KWChordNoteSelector selector;
    Recorder recorder;
};

// Compares channel by channel and ignores alpha: with the default tolerance, 200 and 206 match but
// 200 and 207 do not.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST (KWChordNoteSelector, KeysLieInPianoRowsAsSquares)
{
    GUI_TEST_REQUIRE_DISPLAY();

    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool sideFollowsHeight;
    };

    for (const auto& c : { Case { "wide and flat", { 0, 0, 360, 60 }, true }, Case { "tall and narrow", { 0, 0, 120, 300 }, false } })
    {
        SCOPED_TRACE (c.name);
        Fixture f (c.bounds);
        const auto W = (float) c.bounds.getWidth();
        const auto H = (float) c.bounds.getHeight();
        // The smaller candidate sets the side. At 360 x 60 the height gives round (17.4) + 1 = 18,
        // and at 120 x 300 the width gives round (10.8) + 1 = 12.
        const auto side = c.sideFollowsHeight ? juce::roundToInt (0.29f * H) + 1 : juce::roundToInt (0.09f * W) + 1;

        for (int i = 0; i < 12; ++i)
        {
            SCOPED_TRACE (i);
            const auto b = f.key (i).getBounds();
            EXPECT_EQ (b.getWidth(), side);
            EXPECT_EQ (b.getHeight(), side);
            // Semitone indices counted from C. At a height of 60 the black keys start at y = 8 and
            // the white ones at y = 34.
            const bool black = i == 1 || i == 3 || i == 6 || i == 8 || i == 10;
            EXPECT_EQ (b.getY(), juce::roundToInt ((black ? 0.13f : 0.57f) * H));
        }

        // Left to right in pitch order, each black key between its white neighbours.
        for (int i = 1; i < 12; ++i)
            EXPECT_GT (f.key (i).getX(), f.key (i - 1).getX()) << i;
        EXPECT_EQ (f.key (0).getX(), juce::roundToInt (0.039f * W));
    }
}

TEST (KWChordNoteSelector, ClicksToggleKeysButNeverClearTheLastOne)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.selector.setSelectedKeys (std::bitset<12> ("000000000001"));
    EXPECT_TRUE (f.recorder.masks.empty()) << "pushing a mask in tells nobody";

    // From key 0 alone, the first click adds key 4 and the second removes key 0. The third hits
    // the last selected key, so its mask repeats the second one.
    GuiTestKit::click (f.key (4));
    GuiTestKit::click (f.key (0));
    GuiTestKit::click (f.key (4));

    const std::vector<std::bitset<12>> expected { std::bitset<12> ("000000010001"),
                                                  std::bitset<12> ("000000010000"),
                                                  std::bitset<12> ("000000010000") };
    EXPECT_EQ (f.recorder.masks, expected) << "clicking the only selected key leaves it on, and still tells";
    EXPECT_TRUE (f.key (4).getToggleState());
}

TEST (KWChordNoteSelector, AnEmptyMaskPushedInShowsNoKey)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.selector.setSelectedKeys (std::bitset<12> ("000010000001"));
    // Clicks cannot reach an empty selection, but the setter accepts one.
    f.selector.setSelectedKeys ({});

    EXPECT_TRUE (f.selector.getSelectedKeys().none());
    EXPECT_TRUE (f.recorder.masks.empty());
}

TEST (KWChordNoteSelector, TheSoundingKeyIsSolidAndTakesNoClicks)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // Selects keys 0 and 2, so the sounding key is also a selected one and has to stay toggled on.
    f.selector.setSelectedKeys (std::bitset<12> ("000000000101"));
    f.selector.setSoundingKey (2);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (f.key (i).isEnabled(), i != 2) << i;

    GuiTestKit::click (f.key (2));
    EXPECT_TRUE (f.recorder.masks.empty()) << "the marked key receives no click";
    EXPECT_TRUE (f.key (2).getToggleState());

    const auto centreOf = [&f] (int i)
    {
        return f.key (i).getBounds().getCentre();
    };
    // The key centres serve directly as pixel positions in the rendered image.
    const auto image = GuiTestKit::render (f.selector);
    EXPECT_TRUE (near (image.getPixelAt (centreOf (2).x, centreOf (2).y), KWColours::accent)) << "sounding: an accent disc";
    EXPECT_TRUE (near (image.getPixelAt (centreOf (0).x, centreOf (0).y), KWColours::alert)) << "selected: an alert disc";
    EXPECT_TRUE (near (image.getPixelAt (centreOf (4).x, centreOf (4).y), KWColours::panelDark)) << "off: a dark disc";

    // Values on both sides of the range 0 to 11. The first one has to release key 2, and the
    // others must not mark a key.
    for (const auto outside : { -1, 12, 99 })
    {
        f.selector.setSoundingKey (outside);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (f.key (i).isEnabled()) << outside << " " << i;
    }
}

TEST (KWChordNoteSelector, AListenerAddedTwiceHearsEachClickOnce)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The fixture has already added this recorder, so this is its second registration; neither it
    // nor the null listener may change what one click delivers.
    f.selector.addListener (&f.recorder);
    f.selector.addListener (nullptr);

    GuiTestKit::click (f.key (7));
    EXPECT_EQ (f.recorder.masks.size(), 1u);
}

} // namespace KWChordNoteSelectorTests
