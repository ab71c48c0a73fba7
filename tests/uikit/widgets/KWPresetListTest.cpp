/*
 * Checks a column made of a caption, a name field, a save button and a list box. The fixture plays
 * the owner: it listens to the field and the button, and reads the field's text when the button is
 * clicked, since a click carries no name itself. Mouse and key input goes through a host window,
 * so the tests cover stacking and focus as well as the listeners. Drawing is compared with and
 * without a list model, as the column has to work before an owner supplies one.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/widgets/KWPresetList.h"

namespace KWPresetListTests
{
struct Fixture : juce::Button::Listener, juce::TextEditor::Listener
{
    Fixture()
    {
        host.show (column, { 0, 0, 300, 600 });
        column.getSaveButton().addListener (this);
        column.getNameEditor().addListener (this);
    }

    // The fixture detaches before its members go. The recorded strings are declared after the
    // column and so die before it, and a late callback would write into dead objects.
    ~Fixture() override
    {
        column.getSaveButton().removeListener (this);
        column.getNameEditor().removeListener (this);
    }

    // Appending, rather than overwriting, makes a second unwanted save visible as an additional
    // entry.
    void buttonClicked (juce::Button*) override { savedNames.add (column.getNameEditor().getText()); }
    void textEditorTextChanged (juce::TextEditor& e) override { typed = e.getText(); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override { ++returns; }

    WidgetTestHost host { 300, 600 };
    KWPresetList column { "SAVE SESSION" };
    juce::StringArray savedNames;
    juce::String typed;
    int returns = 0;
};

// Two rows are far fewer than fit on screen, which separates the number of rows the box can show
// from the number the model has.
struct TwoRows : juce::ListBoxModel
{
    int getNumRows() override { return 2; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
};

struct NoRows : juce::ListBoxModel
{
    int getNumRows() override { return 0; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
};

TEST (KWPresetList, LaysOutCaptionFieldButtonAndList)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& c = f.column;

    EXPECT_EQ (c.getCaptionLabel().getName(), "captionLabel");
    EXPECT_EQ (c.getCaptionLabel().getText(), "SAVE SESSION");
    EXPECT_EQ (c.getSaveButton().getButtonText(), "SAVE");

    // The parts are stacked from the top of the 600 pixel column: caption 28..40, field 53..86,
    // button 92..125 and list 138..593. The click positions and pixel samples in the other tests
    // depend on these bands.
    EXPECT_EQ (c.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 28, 300, 12));
    EXPECT_EQ (c.getNameEditor().getBounds(), juce::Rectangle<int> (0, 53, 300, 33));
    EXPECT_EQ (c.getSaveButton().getBounds(), juce::Rectangle<int> (0, 92, 300, 33));
    EXPECT_EQ (c.getPresetListBox().getBounds(), juce::Rectangle<int> (0, 138, 300, 455));
    EXPECT_EQ (c.getPresetListBox().getRowHeight(), 24);
    EXPECT_NE (c.getCaptionLabel().getComponentEffect(), nullptr) << "the caption glows";
    EXPECT_EQ (&c.getSaveButton().getLookAndFeel(), static_cast<juce::LookAndFeel*> (&c));

    for (auto* child : { (juce::Component*) &c.getNameEditor(), (juce::Component*) &c.getSaveButton(), (juce::Component*) &c.getPresetListBox(), (juce::Component*) &c.getCaptionLabel() })
        EXPECT_TRUE (child->isVisible());
}

TEST (KWPresetList, TypedNameAndSaveReachTheOwnersListeners)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;

    // Clicks land where the column shows its parts (a 300 x 600 column: the field's band from
    // y 53 to 86, the button's from 92 to 125), through the window as a user's do: the column's
    // layout and stacking decide which part gets them, and the getters must hand the owner those
    // very parts.
    GuiTestKit::click (f.column, { 150.0f, 69.0f });
    // Keys go to whichever component has the focus, so typing has to wait until the click has
    // moved it into the field; without focus the rest of the test would say nothing.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.column.getNameEditor().hasKeyboardFocus (true); }));
    for (auto ch : juce::String ("Chill"))
        f.host.type (ch);
    f.host.type (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return f.typed == "Chill" && f.returns == 1; }))
        << "the name field reports through its listener";
    EXPECT_TRUE (f.savedNames.isEmpty()) << "typing and return save nothing";

    GuiTestKit::click (f.column, { 150.0f, 108.0f });
    EXPECT_EQ (f.savedNames, juce::StringArray ("Chill")) << "one click, the field read at that moment";

    // A click on the caption above the field or in the gap between field and button reaches
    // neither listener.
    GuiTestKit::click (f.column, { 150.0f, 34.0f });
    GuiTestKit::click (f.column, { 150.0f, 89.0f });
    EXPECT_EQ (f.savedNames, juce::StringArray ("Chill"));
}

TEST (KWPresetList, SaveButtonFaceTurnsAccentWhilePressed)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    auto& button = f.column.getSaveButton();
    // A point near the left edge of a button 300 pixels wide keeps the sample away from its
    // middle, so the colour read is that of the face.
    const juce::Point<int> face { 20, button.getHeight() / 2 };

    EXPECT_EQ (GuiTestKit::colourAt (button, face.x, face.y), KWColours::background);
    GuiTestKit::mouseDown (button, face.toFloat());
    EXPECT_EQ (GuiTestKit::colourAt (button, face.x, face.y), KWColours::accent);
    GuiTestKit::mouseUp (button, face.toFloat());
    EXPECT_EQ (GuiTestKit::colourAt (button, face.x, face.y), KWColours::background);
}

TEST (KWPresetList, DrawsTheSameWithOrWithoutAModel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    const auto without = GuiTestKit::render (f.column);
    EXPECT_EQ (without.getPixelAt (150, 400), KWColours::surface) << "the list's back";
    EXPECT_EQ (without.getPixelAt (150, 128).getAlpha(), 0) << "the gap between button and list";

    NoRows empty;
    f.column.getPresetListBox().setModel (&empty);
    const auto with = GuiTestKit::render (f.column);

    // Every seventh pixel in each direction is compared, 43 x 86 = 3698 samples over the whole
    // column. ASSERT ends the test at the first difference, which avoids thousands of repeated
    // failures.
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 300; x += 7)
            ASSERT_EQ (with.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;

    TwoRows rows;
    f.column.getPresetListBox().setModel (&rows);
    // The whole rows that fit are counted: 455 / 24 is 18 in integer division, and the 23 pixels
    // left over don't count.
    EXPECT_EQ (f.column.getPresetListBox().getNumRowsOnScreen(), 455 / 24);
    // The list box keeps a plain pointer to its model, and rows, declared after the fixture, is
    // destroyed before it. Detaching here keeps the box from holding a dead model while it is torn
    // down.
    f.column.getPresetListBox().setModel (nullptr);
}

} // namespace KWPresetListTests
