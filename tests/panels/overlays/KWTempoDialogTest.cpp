/*
 * Covers the tempo dialog from keystroke to stored value: which characters the field accepts, how
 * its text becomes a number and which numbers reach the renderer's tempo. An accepted number is
 * stored and closes the dialog, whereas a refused one leaves the tempo, the undo history and the
 * typed text as they were. Apart from the parsing and layout tests, the dialog is opened inside a
 * standalone editor through its visibility value, and animations are finished before it is used.
 */
#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/overlays/KWTempoDialog.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandalonePlayhead.h"

namespace KWTempoDialogTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** Types the text into the field key by key, as the keyboard would. */
void type (juce::TextEditor& field, const juce::String& text)
{
    // Keys are passed straight to the field one at a time, so each character is accepted or
    // refused separately.
    for (auto c : text)
        field.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
}

/** A standalone editor with the tempo dialog open and in place. */
struct OpenDialog
{
    OpenDialog()
    {
        t.manager().tempoDialogVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
    }

    KWTempoDialog& dialog() const { return t.mainView().getTempoDialog(); }
    juce::TextEditor& field() const { return dialog().getTempoEditor(); }

    TestEditor t { Variant::standalone };
};

TEST (KWTempoDialog, TheFieldTakesOnlyThirteenDigitsAndPoints)
{
    GUI_TEST_REQUIRE_DISPLAY();
    OpenDialog d;

    // Unwanted characters drop out singly without voiding the rest: "1a2b.5e" loses a, b and e and
    // leaves "12.5". A second point is accepted here and dealt with when the number is read.
    const struct
    {
        const char* typed;
        const char* shown;
    } cases[] = {
        { "a", "" },
        { "-", "" },
        { "-120", "120" },
        { "1a2b.5e", "12.5" },
        { "120.5.3", "120.5.3" },
        { "1234567890123", "1234567890123" },
        { "12345678901234", "1234567890123" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        d.field().clear();
        type (d.field(), c.typed);
        EXPECT_EQ (d.field().getText(), juce::String (c.shown));
    }

    // A 14th character is refused even at the front of a full field.
    d.field().setText ("1234567890123", false);
    // With the caret at the front, inserting and then cutting to 13 would give "9123456789012".
    // The unchanged text shows that the new character itself was refused.
    d.field().setCaretPosition (0);
    type (d.field(), "9");
    EXPECT_EQ (d.field().getText(), "1234567890123");
}

TEST (KWTempoDialog, SetHandsOnTheLeadingNumberOrRefusesIt)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // The limits 20 and 999 are themselves accepted, while 19.99 and 999.01 fall just outside.
    // "07.5e" reads as 7.5 and is refused as too low; text without a leading number reads as 0 and
    // is refused the same way.
    const struct
    {
        const char* text;
        double stored; // 0: refused
    } cases[] = {
        { "120.5.3", 120.5 },
        { "133", 133.0 },
        { "20", 20.0 },
        { "999", 999.0 },
        { "07.5e", 0.0 },
        { "", 0.0 },
        { "0", 0.0 },
        { ".", 0.0 },
        { "19.99", 0.0 },
        { "999.01", 0.0 },
        { "1234567890123", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each case gets a new editor, so a tempo accepted earlier cannot carry over and the
        // refused cases can expect the initial 90.
        OpenDialog d;
        // setText bypasses the per-key filtering, which is how a letter such as the e in "07.5e"
        // gets into the field.
        d.field().setText (c.text, false);
        auto* set = GuiTestKit::findButtonByText (d.dialog(), "Set");
        ASSERT_NE (set, nullptr);
        GuiTestKit::click (*set);

        if (c.stored > 0.0)
        {
            EXPECT_EQ (d.t.manager().renderer.bpm.getValue(), c.stored);
            EXPECT_FALSE (d.t.manager().tempoDialogVisible.getValue());
        }
        else
        {
            // Refused: nothing reaches the model and the field keeps what was typed.
            EXPECT_EQ (d.t.manager().renderer.bpm.getValue(), 90.0);
            EXPECT_EQ (d.t.standalonePlayhead()->position.bpm.load(), 90.0);
            EXPECT_FALSE (d.t.manager().undoManager.canUndo());
            EXPECT_TRUE (d.t.manager().tempoDialogVisible.getValue());
            EXPECT_EQ (d.field().getText(), juce::String (c.text));
        }
    }
}

TEST (KWTempoDialog, TheLeadingNumberIsReadLeniently)
{
    // Reading stops at the second point, so ".3" is dropped. Where no number can be read, as in
    // "..5", the result is 0, which lies below the accepted range.
    EXPECT_EQ (KWTempoDialog::parseTempo ("120.5.3"), 120.5);
    EXPECT_EQ (KWTempoDialog::parseTempo (""), 0.0);
    EXPECT_EQ (KWTempoDialog::parseTempo ("90.00"), 90.0);
    EXPECT_EQ (KWTempoDialog::parseTempo ("..5"), 0.0);
}

TEST (KWTempoDialog, ReturnInTheFieldActsAsSet)
{
    GUI_TEST_REQUIRE_DISPLAY();
    OpenDialog d;
    d.field().clear();
    type (d.field(), "140.25");
    d.field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The effect of Return is awaited by pumping messages, because it need not have happened when
    // keyPressed returns.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return d.t.manager().renderer.bpm.getValue() == 140.25; }));
    EXPECT_FALSE (d.t.manager().tempoDialogVisible.getValue());
}

TEST (KWTempoDialog, ConfirmingTheShownTempoStoresItWithTwoDecimals)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    // The field shows 120.126 rounded to "120.13", and Set reads the field's text, so confirming
    // without typing changes the stored tempo to 120.13.
    t.manager().renderer.bpm.setValue (120.126, notifyOnly);
    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    auto& dialog = t.mainView().getTempoDialog();

    GuiTestKit::click (dialog.getSetButton());
    EXPECT_NEAR (t.manager().renderer.bpm.getValue(), 120.13, 1.0e-9);
    EXPECT_FALSE (t.manager().tempoDialogVisible.getValue());

    // Reopened, it shows the current tempo rather than the last text typed.
    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    EXPECT_EQ (dialog.getTempoEditor().getText(), "120.13");
}

TEST (KWTempoDialog, LayoutAndCard)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWTempoDialog dialog;
    dialog.setSize (205, 100);

    // Both controls start at 0.2 of the width and span 0.6 of it: 205 gives 41 and 123.
    EXPECT_EQ (dialog.getTempoEditor().getBounds(), juce::Rectangle<int> (41, 15, 123, 30));
    EXPECT_EQ (dialog.getSetButton().getBounds(), juce::Rectangle<int> (41, 57, 123, 26));
    EXPECT_EQ (dialog.getSetButton().getButtonText(), "Set");
    EXPECT_EQ (dialog.getTempoEditor().getLeftIndent(), 4);

    // The point (20, 50) lies left of both controls and shows the card; (45, 17) falls inside the
    // field and (48, 70) inside the button, near their left edges and away from centred text.
    EXPECT_EQ (GuiTestKit::colourAt (dialog, 20, 50), juce::Colour (0xff272549));
    EXPECT_EQ (GuiTestKit::colourAt (dialog, 45, 17), juce::Colour (0xff22203f));
    EXPECT_EQ (GuiTestKit::colourAt (dialog, 48, 70), juce::Colour (0xff22203f));
}

} // namespace KWTempoDialogTests
