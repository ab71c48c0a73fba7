/*
 * Drives a slider box with simulated mouse and key input and checks its value, its field's state
 * and the order of its notifications. Fixture shows the box and a second control in one desktop
 * window, while Recorder turns callbacks into strings that can be compared as a list. Each test
 * first asks for a display, before any component is made. Table tests build a new Fixture per row,
 * so neither value nor recorded calls carry over. Focus changes arrive through the message loop,
 * so checks that depend on them pump messages first.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWIcons.h"
#include "uikit/widgets/KWSliderBox.h"

#include <string>
#include <vector>

namespace KWSliderBoxTests
{
/** Records every notification with the value the box held at that moment. */
struct Recorder : KWSliderBox::Listener
{
    void sliderBoxValueChanged (KWSliderBox* box) override { calls.push_back ("changed " + std::to_string (box->getValue())); }
    void sliderBoxEditStarted (KWSliderBox* box) override { calls.push_back ("started " + std::to_string (box->getValue())); }
    void sliderBoxIconClicked (KWSliderBox*) override { calls.push_back ("icon"); }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The start value is set before the recorder is added, so the recorded list covers only what a
// test does afterwards. The box is shown at 200 by 40 pixels, which the click points below rely
// on: onNumber() gives (130, 20), left of the arrows that begin at x 160.
struct Fixture
{
    explicit Fixture (int startValue = 30)
    {
        box.setArrowsVisible();
        box.setLabel ("STEPS");
        box.setValue (startValue);
        box.addListener (&recorder);
        host.show (box, { 20, 200, 200, 40 });
        host.show (otherControl, { 260, 200, 80, 30 });
    }

    /** A point in the number's half, left of the arrows' column. */
    juce::Point<float> onNumber() const { return { 0.65f * (float) box.getWidth(), 0.5f * (float) box.getHeight() }; }

    // A failed ASSERT leaves only this helper, not the calling test. The focus is waited for
    // because keys sent through the host go to whatever holds it; typing too early would miss the
    // field.
    void openEditor()
    {
        GuiTestKit::click (box, onNumber());
        ASSERT_TRUE (box.isEditing());
        ASSERT_TRUE (GuiTestKit::pumpUntil ([this]
                                            { return box.getEditor().hasKeyboardFocus (true); }))
            << "the field takes the keyboard focus";
    }

    bool editorClosed()
    {
        return GuiTestKit::pumpUntil ([this]
                                      { return ! box.isEditing(); });
    }

    // Declared before the widgets so that it is destroyed after them, as WidgetTestHost requires.
    WidgetTestHost host { 400, 400 };
    KWSliderBox box { { 2, 64 } };
    juce::TextButton otherControl { "other" };
    Recorder recorder;
};

TEST (KWSliderBox, BuildsItsButtonsHiddenAndNamed)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWSliderBox box ({ 1, 16 });
    box.setSize (200, 40);

    for (const auto* name : { "up", "down", "icon" })
    {
        SCOPED_TRACE (name);
        auto* child = GuiTestKit::findByName (box, name);
        ASSERT_NE (child, nullptr);
        EXPECT_FALSE (child->isVisible());
    }

    // The arrows cover y 15 to 20 and 22 to 27, with a gap of two pixels; the field ends at x 154,
    // short of their left edge at 160.
    EXPECT_EQ (box.getUpButton().getBounds(), juce::Rectangle<int> (160, 15, 15, 5));
    EXPECT_EQ (box.getDownButton().getBounds(), juce::Rectangle<int> (160, 22, 15, 5));
    EXPECT_EQ (box.getEditor().getBounds(), juce::Rectangle<int> (110, 8, 44, 28));
    EXPECT_FALSE (box.isEditing());

    // The expected side of 30 is 0.75 of the box height of 40, which leaves 5 pixels above and
    // below.
    box.setIcon (iconChordsCount(), nullptr, 0.75f);
    EXPECT_TRUE (box.getIconButton().isVisible());
    EXPECT_EQ (box.getIconButton().getBounds(), juce::Rectangle<int> (40, 5, 30, 30));
}

TEST (KWSliderBox, VerticalDragSpansTheRangeInAHundredPixels)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The range 2 to 64 spans 62 steps, so a pixel is worth 0.62. Fifty pixels up give 30 + 31 =
    // 61. One pixel down gives 29.38 and so 29, while one up gives 30.62, which stays 30 because
    // the fraction is dropped. In the last row the pointer ends at y 120, below the 40 pixel box,
    // so the release is no click and the field stays shut.
    const struct
    {
        const char* name;
        int start;
        float dy;
        int expected;
        bool opensField;
    } cases[] = {
        { "a hundred pixels up reach the maximum", 30, -100.0f, 64, false },
        { "fifty up cover half the range", 30, -50.0f, 61, false },
        { "one pixel down already steps", 30, 1.0f, 29, false },
        { "one pixel up does not, and counts as a click", 30, -1.0f, 30, true },
        { "a hundred down reach the minimum", 30, 100.0f, 2, false },
        { "clamped at the minimum: nothing sent, released off the box", 2, 100.0f, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f (c.start);
        const auto from = f.onNumber();
        GuiTestKit::drag (f.box, from, from.translated (0.0f, c.dy));

        EXPECT_EQ (f.box.getValue(), c.expected);
        EXPECT_EQ (f.box.isEditing(), c.opensField) << "a drag that changed the value never opens the field";

        if (c.expected == c.start)
        {
            EXPECT_TRUE (f.recorder.calls.empty());
            continue;
        }

        // Stops before front() and back() could be called on an empty list. Only a lower bound is
        // set, as the number of changes sent on the way is not part of the expectation.
        ASSERT_GE (f.recorder.calls.size(), 2u);
        EXPECT_EQ (f.recorder.calls.front(), "started " + std::to_string (c.start)) << "before the first change, old value still held";
        EXPECT_EQ (f.recorder.calls.back(), "changed " + std::to_string (c.expected));
        // rfind with position 0 matches only at the start of the string, so this is a prefix test:
        // after the first entry no second "started" may follow.
        for (size_t i = 1; i < f.recorder.calls.size(); ++i)
            EXPECT_EQ (f.recorder.calls[i].rfind ("changed", 0), 0u) << "one edit start per gesture";
    }
}

TEST (KWSliderBox, ArrowsStepByOneWithinTheRange)
{
    GUI_TEST_REQUIRE_DISPLAY();

    const struct
    {
        int start;
        const char* arrow;
        int expected;
    } cases[] = { { 30, "up", 31 }, { 30, "down", 29 }, { 2, "down", 2 }, { 64, "up", 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.start) + " " + c.arrow);
        Fixture f (c.start);
        GuiTestKit::click (*GuiTestKit::findByName (f.box, c.arrow));

        EXPECT_EQ (f.box.getValue(), c.expected);
        // An arrow sends a single "started" that already carries the new value, unlike a drag,
        // whose "started" still has the old one. At either end of the range the value stays put
        // and nothing is sent.
        EXPECT_EQ (f.recorder.calls, c.expected == c.start ? Calls {} : Calls { "started " + std::to_string (c.expected) });
        EXPECT_FALSE (f.box.isEditing());
    }
}

TEST (KWSliderBox, TypedNumberIsCommittedByAClickOnAnArrowThenStepped)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.openEditor();
    EXPECT_EQ (f.box.getEditor().getText(), "30");
    EXPECT_EQ (f.box.getEditor().getHighlightedRegion(), juce::Range<int> (0, 2)) << "all text selected";

    // Typing replaces the selected text, hence "7" and not "307".
    f.host.type ('7');
    EXPECT_EQ (f.box.getEditor().getText(), "7");

    // The press has to commit the typed 7 before the arrow steps, giving 8; a step from the old
    // value would give 31. Commit and step each send their own "started".
    GuiTestKit::click (f.box.getUpButton());
    EXPECT_FALSE (f.box.isEditing());
    EXPECT_EQ (f.box.getValue(), 8);
    EXPECT_EQ (f.recorder.calls, (Calls { "started 7", "started 8" }));

    // The field's late focus-loss message finds the entry ended and changes nothing.
    GuiTestKit::pumpBriefly();
    EXPECT_EQ (f.recorder.calls.size(), 2u);
    EXPECT_FALSE (f.box.getUpButton().hasKeyboardFocus (true)) << "the arrows never take the focus";
}

TEST (KWSliderBox, TypedEntryEndsAsTheKeyOrPressSays)
{
    GUI_TEST_REQUIRE_DISPLAY();

    enum class End
    {
        returnKey,
        escapeKey,
        pressOnOtherControl,
        focusMovedAway,
    };

    // Fixture starts at 30, so an expected 30 stands for "nothing changed, nothing sent" in the
    // checks below. A new row that should commit a change needs another number.
    const struct
    {
        const char* name;
        const char* typed;
        End end;
        int expected;
    } cases[] = {
        { "Return commits", "7", End::returnKey, 7 },
        { "Return clamps to the minimum", "1", End::returnKey, 2 },
        { "a third digit is refused", "123", End::returnKey, 12 },
        { "an emptied field is discarded", "", End::returnKey, 30 },
        { "Escape discards", "5", End::escapeKey, 30 },
        { "a press on another control commits", "9", End::pressOnOtherControl, 9 },
        { "focus moving away commits", "44", End::focusMovedAway, 44 },
        { "the unchanged number sends nothing", "30", End::returnKey, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.openEditor();

        // The field opens with all its text selected, so one backspace empties it. The row with no
        // typed text thus ends on an empty field.
        f.host.type (juce::KeyPress (juce::KeyPress::backspaceKey));
        for (const auto* p = c.typed; *p != 0; ++p)
            f.host.type ((juce::juce_wchar) *p);

        switch (c.end)
        {
            case End::returnKey:
                f.host.type (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case End::escapeKey:
                f.host.type (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case End::pressOnOtherControl:
                GuiTestKit::click (f.otherControl);
                break;
            case End::focusMovedAway:
                f.otherControl.grabKeyboardFocus();
                break;
        }

        EXPECT_TRUE (f.editorClosed());
        // Gives late focus messages time to arrive, so that a second commit of the same entry
        // would show up as an extra recorded call.
        GuiTestKit::pumpBriefly();
        EXPECT_EQ (f.box.getValue(), c.expected);
        EXPECT_EQ (f.recorder.calls, c.expected == 30 ? Calls {} : Calls { "started " + std::to_string (c.expected) });
    }
}

TEST (KWSliderBox, FieldOpensOnlyForAStillClickLeftOfTheArrows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;

    // This is (170, 6): within the arrows' column but above the up arrow, which starts at y 15.
    // The click therefore lands on the box itself and tests its own column check.
    GuiTestKit::click (f.box, { 0.85f * (float) f.box.getWidth(), 0.15f * (float) f.box.getHeight() });
    EXPECT_FALSE (f.box.isEditing()) << "the arrows' column";

    GuiTestKit::click (f.box, { 0.1f * (float) f.box.getWidth(), 0.5f * (float) f.box.getHeight() });
    EXPECT_TRUE (f.box.isEditing()) << "the caption's half opens it too";
    f.host.type (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (f.editorClosed());

    // A second entry right after the first is not ended by the first one's focus loss.
    f.openEditor();
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (f.box.isEditing());
    EXPECT_TRUE (f.recorder.calls.empty());
}

TEST (KWSliderBox, SetValueRepaintsWithoutNotifying)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.box.setValue (12);
    f.box.setRange ({ 1, 12 });
    EXPECT_EQ (f.box.getValue(), 12);
    EXPECT_TRUE (f.recorder.calls.empty());

    GuiTestKit::click (f.box.getUpButton());
    EXPECT_EQ (f.box.getValue(), 12) << "the new maximum applies to the next step";

    // Narrowing the range leaves 12 in place although it is now above the maximum. The next step
    // down computes 11 and is then limited to 8.
    f.box.setRange ({ 1, 8 });
    EXPECT_EQ (f.box.getValue(), 12) << "the shown value is not clamped";
    GuiTestKit::click (f.box.getDownButton());
    EXPECT_EQ (f.box.getValue(), 8);
}

TEST (KWSliderBox, IconClickReachesTheListeners)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.box.setIcon (iconInfinity (false), iconInfinity (true), 1.2f);
    Recorder second;
    // Registers the same listener twice and then a null one; the click below must get past both.
    f.box.addListener (&second);
    f.box.addListener (&second);
    f.box.addListener (nullptr);

    GuiTestKit::click (f.box.getIconButton());
    EXPECT_EQ (f.recorder.calls, Calls { "icon" });
    EXPECT_EQ (second.calls, Calls { "icon" }) << "a listener added twice is called once";
}

TEST (KWSliderBox, PaintsThePillWithItsBackground)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWSliderBox box ({ 2, 64 });
    box.setSize (200, 40);
    box.setBackgroundColour (KWColours::panelDark);

    // The first point is at the middle of the top edge region, above the field that starts at y 8;
    // the second lies in the corner that the rounding cuts away.
    EXPECT_EQ (GuiTestKit::colourAt (box, 100, 4), KWColours::panelDark);
    EXPECT_EQ (GuiTestKit::colourAt (box, 1, 1).getAlpha(), 0) << "rounded end";
}

} // namespace KWSliderBoxTests
