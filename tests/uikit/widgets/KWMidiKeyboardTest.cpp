/*
 * Drives an on-screen keyboard widget by hand and checks its key geometry, painted pixels and note
 * traffic. Each test builds a Fixture, which joins the widget to the renderer of a real processor.
 * A press goes from the mouse into the renderer's keyboard state, becomes a chord when the next
 * audio block is processed, and comes back to the widget as lit keys. Because the return path
 * needs the message loop, the click test processes a block first and pumps messages afterwards.
 */
#include <gtest/gtest.h>

#include "core/KWRandom.h"
#include "engine/KWRenderer.h"
#include "helpers/BlockDriver.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWProcessor.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/widgets/KWMidiKeyboard.h"

#include <vector>

namespace KWMidiKeyboardTests
{
using KWWriteFlags::notifyOnly;

/** A keyboard of the design size (1024 wide, white keys of 64 pixels) on a processor's renderer. */
struct Fixture
{
    Fixture() { host.show (keyboard, { 0, 0, 1024, 160 }); }

    KWRenderer& renderer() { return processor.manager.renderer; }

    /** A point on the lower, white-only part of key n. */
    juce::Point<float> onWhiteKey (int n) const
    {
        // At a height of 160 the point lies at y = 120, well below the black keys' row, which ends
        // at 48, so a neighbouring black key can't catch the press.
        const auto key = keyboard.getRectangleForKey (n);
        return { key.getCentreX(), 0.75f * (float) keyboard.getHeight() };
    }

    /** A point in the upper part of white key n's face, clear of its name and glow. */
    juce::Point<int> onFace (int n) const
    {
        const auto key = keyboard.getRectangleForKey (n);
        const auto w = key.getWidth();
        // For a 64 x 160 key this gives 65.28 + 6.4 = 71.68, and the 6 pixels added below round
        // the sampled row to 78.
        const auto faceTop = 1.02f * w + 0.04f * key.getHeight();
        return { juce::roundToInt (key.getCentreX()), juce::roundToInt (faceTop + 6.0f) };
    }

    // The order of these members matters: the keyboard's initialiser calls renderer(), so the
    // processor must already exist, and reverse destruction lets the processor outlive the
    // keyboard that was given its renderer.
    KWProcessor processor;
    WidgetTestHost host { 1024, 160 };
    KWMidiKeyboard keyboard { renderer() };
};

// Keeps the order of the events, so comparing the result with a vector checks the sequence as well
// as the set of notes. JUCE by default counts a note-on of velocity 0 as a note-off, and so does
// this helper.
std::vector<int> notesOf (const std::vector<BlockDriver::Event>& events, bool on)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (on ? e.message.isNoteOn() : e.message.isNoteOff())
            notes.push_back (e.message.getNoteNumber());
    return notes;
}

// Allows a difference of 2 per colour channel for rounding while drawing; red, for example, passes
// from 56 to 60. Alpha is not compared.
bool isFlatFace (juce::Colour c)
{
    const juce::Colour flat (0xff3a386b);
    return std::abs (c.getRed() - flat.getRed()) <= 2 && std::abs (c.getGreen() - flat.getGreen()) <= 2 && std::abs (c.getBlue() - flat.getBlue()) <= 2;
}

TEST (KWMidiKeyboard, ShowsTwentySevenKeysFromItsStartNote)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& kb = f.keyboard;

    EXPECT_EQ (kb.getRangeStart(), 60);
    EXPECT_EQ (kb.getRangeEnd(), 86);
    EXPECT_EQ (KWMidiKeyboard::noteNameOf (kb.getRangeStart()), "C4");
    EXPECT_EQ (KWMidiKeyboard::noteNameOf (kb.getRangeEnd()), "D6");
    EXPECT_EQ (KWMidiKeyboard::noteNameOf (61), "C#4");
    EXPECT_FLOAT_EQ (kb.getKeyWidth(), 64.0f) << "a sixteenth of the width";
    EXPECT_FLOAT_EQ (kb.getKeyStartPosition (60), 0.0f);
    EXPECT_FLOAT_EQ (kb.getRectangleForKey (86).getRight(), 1024.0f) << "sixteen white keys fill the strip";
    EXPECT_TRUE (kb.areNoteNamesShown());

    // The end is the requested start plus 26, and each end is then limited to the MIDI range
    // 0..127. A start of -5 therefore gives 0..21, not 0..26, and 120 leaves just eight keys.
    const struct
    {
        int start;
        int low;
        int high;
    } cases[] = { { 96, 96, 122 }, { 120, 120, 127 }, { -5, 0, 21 }, { 60, 60, 86 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        kb.setStartNote (c.start);
        EXPECT_EQ (kb.getRangeStart(), c.low);
        EXPECT_EQ (kb.getRangeEnd(), c.high);
    }
}

TEST (KWMidiKeyboard, KeyPositionsAndSquareBlackKeys)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& kb = f.keyboard;

    // Black keys don't sit evenly between the white ones: each has its own offset in white-key
    // widths from the C of its octave. Note 61 starts at 0.55 * 64 = 35.2, while note 72, the next
    // C, starts after seven white keys at 448.
    const struct
    {
        int note;
        float start;
        float width;
    } cases[] = {
        { 60, 0.0f, 64.0f },
        { 61, 64.0f * 0.55f, 64.0f },
        { 63, 64.0f * 1.59f, 64.0f },
        { 66, 64.0f * 3.54f, 64.0f },
        { 68, 64.0f * 4.58f, 64.0f },
        { 70, 64.0f * 5.58f, 64.0f },
        { 72, 64.0f * 7.0f, 64.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto key = kb.getRectangleForKey (c.note);
        EXPECT_NEAR (key.getX(), c.start, 0.01f);
        EXPECT_NEAR (key.getWidth(), c.width, 0.01f);
    }

    EXPECT_NEAR (kb.getRectangleForKey (61).getHeight(), 0.3f * 160.0f, 0.01f) << "the black keys' row";
    EXPECT_NEAR (kb.getRectangleForKey (60).getHeight(), 160.0f, 0.01f);

    // The black key's face is a square of 0.88 of its width below a small gap.
    const auto black = kb.getRectangleForKey (61);
    const auto image = GuiTestKit::render (kb);
    // The sample is the middle of the face's height: x = 35.2 + 28.8 = 64 and y = 11.7 + 28.2,
    // rounded to 40. The second sample, at y = 4, falls in the gap above the face, which must stay
    // transparent.
    const auto inside = image.getPixelAt (juce::roundToInt (black.getX() + 0.45f * black.getWidth()), juce::roundToInt (0.183f * black.getWidth() + 0.5f * 0.88f * black.getWidth()));
    EXPECT_EQ (inside, juce::Colour (0xff2b2850));
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (black.getX() + 0.45f * black.getWidth()), 4).getAlpha(), 0) << "no background of its own";
}

// A size with no width or no height must not disturb the last valid key width, even when the other
// dimension has changed. Once both are positive the layout follows again: 512 / 16 = 32.
TEST (KWMidiKeyboard, ZeroSizeLeavesTheLayout)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.keyboard.setSize (0, 160);
    EXPECT_FLOAT_EQ (f.keyboard.getKeyWidth(), 64.0f);
    f.keyboard.setSize (512, 0);
    EXPECT_FLOAT_EQ (f.keyboard.getKeyWidth(), 64.0f);
    f.keyboard.setSize (512, 80);
    EXPECT_FLOAT_EQ (f.keyboard.getKeyWidth(), 32.0f);
}

TEST (KWMidiKeyboard, ClickOnC4PlaysTheDefaultChordInTheNextBlock)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // A fixed seed makes any random choice drawn from this thread's generator repeat from run to
    // run.
    getThreadRandom().setSeed (7);
    BlockDriver driver (f.processor, 512);
    driver.run (1);

    GuiTestKit::mouseDown (f.keyboard, f.onWhiteKey (60));
    EXPECT_TRUE (f.renderer().keyboardState.isNoteOn (1, 60)) << "the press went into the renderer's keyboard state";

    const auto pressed = driver.process();
    EXPECT_EQ (notesOf (pressed, true), (std::vector<int> { 60, 63, 67, 70, 77 })) << "the default chord";

    // Lit keys arrive through the message loop, so the test has to pump until they show. Key 63
    // was never pressed, so its light can come only from the chord.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.keyboard.isKeyLit (60); }))
        << "the renderer's held keys reach the keyboard";
    EXPECT_TRUE (f.keyboard.isKeyLit (63)) << "sounding notes light too";
    EXPECT_FALSE (f.keyboard.isKeyLit (62));

    GuiTestKit::mouseUp (f.keyboard, f.onWhiteKey (60));
    EXPECT_FALSE (f.renderer().keyboardState.isNoteOn (1, 60));
    const auto released = driver.process();
    EXPECT_EQ (notesOf (released, false), (std::vector<int> { 60, 63, 67, 70, 77 }));
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! f.keyboard.isKeyLit (60) && ! f.keyboard.isKeyLit (63); }));
}

TEST (KWMidiKeyboard, LitKeysShowTheAccentFaceAndFlatKeysTheirOwnColour)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;

    KWKeyBitset keys;
    keys.soundingNotes.set (64);
    keys.triggerKeys.set (67);
    // There is no pumping between this call and the checks below, so the widget must take over the
    // new value before setValue returns.
    f.renderer().heldKeys.setValue (keys, notifyOnly);
    ASSERT_TRUE (f.keyboard.isKeyLit (64)) << "a sounding note not held as a trigger lights";
    ASSERT_TRUE (f.keyboard.isKeyLit (67));

    for (const auto names : { true, false })
    {
        SCOPED_TRACE (names ? "names shown" : "names hidden");
        f.keyboard.setNoteNamesShown (names);
        const auto image = GuiTestKit::render (f.keyboard);
        const auto at = [&] (int n)
        { return image.getPixelAt (f.onFace (n).x, f.onFace (n).y); };

        EXPECT_TRUE (isFlatFace (at (60))) << at (60).toDisplayString (true);
        EXPECT_FALSE (isFlatFace (at (64))) << "accent gradient face";
        // The flat face has a blue value of 0x6b, far below this limit, so a face that is merely a
        // little lighter than flat would still fail.
        EXPECT_GT (at (64).getBlue(), 0xc0);
        EXPECT_GT (at (67).getBlue(), 0xc0);
    }
}

} // namespace KWMidiKeyboardTests
