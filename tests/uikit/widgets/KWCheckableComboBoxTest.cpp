/*
 * Tests a combo box whose popup rows can be checked as well as selected. Fixture puts a six-item
 * box into an open editor's main view, opens its popup with simulated clicks and logs listener
 * calls as strings in a Recorder. The tests compare that log with the box's own state, so both
 * missing and surplus notifications show up. Popups open and close through the message loop, so
 * the tests pump messages before they judge the result. The last test renders two boxes directly,
 * without an editor.
 */
#include <gtest/gtest.h>

#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "helpers/TestMouse.h"
#include "uikit/widgets/KWCheckableComboBox.h"
#include "uikit/widgets/KWCheckableComboBoxArpLook.h"

#include <memory>
#include <string>
#include <vector>

namespace KWCheckableComboBoxTests
{
using GuiTestKit::TestEditor;

using Calls = std::vector<std::string>;

struct Recorder : KWCheckableComboBox::Listener
{
    void checkableComboBoxItemChecked (KWCheckableComboBox*) override { calls.push_back ("checked"); }
    // Reads the index during the callback, so the log also proves that the box stored the new
    // selection before it notified.
    void checkableComboBoxSelectionChanged (KWCheckableComboBox* box) override { calls.push_back ("selected " + std::to_string (box->getSelectedIndex())); }
    void checkableComboBoxAllToggled (KWCheckableComboBox*) override { calls.push_back ("all"); }

    Calls calls;
};

const char* const noteNamesForTest[] = { "C", "C#", "D", "D#", "E", "F" };

/** A box of six roots inside an open editor's main view; "D" (index 2) disabled. */
struct Fixture
{
    explicit Fixture (bool withTriggers = true)
        : box (std::make_unique<KWCheckableComboBox> (withTriggers))
    {
        // Ids run from 1 while rows are addressed from 0: "D" has id 3 and index 2.
        for (int i = 0; i < 6; ++i)
            box->addItem (i + 1, noteNamesForTest[i], i != 2);

        // Attached after the items are added, so nothing from the setup can end up in the log.
        box->addListener (&recorder);
        box->setBounds (100, 120, 200, 30);
        t.mainView().addAndMakeVisible (*box);
    }

    ~Fixture()
    {
        // Must come first. The recorder is declared after the box and would otherwise be destroyed
        // before it, leaving the box with a dead listener.
        box.reset();
        // Lets a popup that a test left open finish its modal state here, so it does not leak into
        // the next test.
        GuiTestKit::pumpUntil ([]
                               { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                               5000);
    }

    // Returns void because the ASSERT macros need it. A failed assertion leaves just this helper,
    // and the calling test carries on.
    void open()
    {
        GuiTestKit::click (*box);
        ASSERT_TRUE (box->isPopupOpen());
        ASSERT_TRUE (GuiTestKit::pumpUntil ([this]
                                            { return row (0).isShowing(); }))
            << "the popup shows its rows";
    }

    bool closed()
    {
        return GuiTestKit::pumpUntil ([this]
                                      { return ! box->isPopupOpen(); });
    }

    // Dereferences without a check, so i must name an existing row.
    KWCheckableComboBox::KWCheckableComponent& row (int i) { return *box->getRow (i); }

    void clickText (int i)
    {
        auto& r = row (i);
        // A fifth of the way across and halfway down, a point that has to hit the row itself and
        // not its trigger button, since the two react differently.
        GuiTestKit::click (r, { 0.2f * (float) r.getWidth(), 0.5f * (float) r.getHeight() });
    }

    // Declared first and so destroyed last: the editor stays until the box and the recorder are
    // gone.
    TestEditor t;
    std::unique_ptr<KWCheckableComboBox> box;
    Recorder recorder;
};

// Counts visible direct children named "menu", the name JUCE gives its popup windows. A popup
// opened as a separate desktop window would not be counted.
int menuWindowsIn (juce::Component& view)
{
    int n = 0;
    for (auto* c : view.getChildren())
        n += c->getName() == "menu" && c->isVisible() ? 1 : 0;
    return n;
}

TEST (KWCheckableComboBox, PopupOpensInsideTheMainViewBelowTheBox)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.open();

    EXPECT_TRUE (f.t.mainView().isParentOf (&f.row (0)));
    EXPECT_EQ (menuWindowsIn (f.t.mainView()), 1);
    // The row is nested inside the popup, so its bounds are converted to the main view, where the
    // box's own position is measured. The box ends at 120 + 30 = 150, so the row may start at 149
    // at the earliest.
    const auto rowTop = f.t.mainView().getLocalArea (&f.row (0), f.row (0).getLocalBounds()).getY();
    EXPECT_GE (rowTop, f.box->getBottom() - 1);
    EXPECT_EQ (f.row (0).getHeight(), 30) << "rows as tall as the box";
    EXPECT_TRUE (f.row (0).getTriggerButton().isVisible());

    // A press on the box while the popup is open opens no second one.
    GuiTestKit::click (*f.box);
    GuiTestKit::pumpBriefly();
    // The press may already have dismissed the popup, so zero windows is as good as one.
    EXPECT_LE (menuWindowsIn (f.t.mainView()), 1);
    EXPECT_TRUE (f.closed());
    EXPECT_TRUE (f.recorder.calls.empty()) << "dismissed without a choice";
}

TEST (KWCheckableComboBox, TriggerClicksCheckAndUncheckWithThePopupOpen)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.open();

    GuiTestKit::click (f.row (1).getTriggerButton());
    EXPECT_TRUE (f.box->isItemChecked (1));
    EXPECT_TRUE (f.row (1).getTriggerButton().getToggleState());
    EXPECT_EQ (f.recorder.calls, Calls { "checked" });
    GuiTestKit::pumpBriefly();
    EXPECT_TRUE (f.box->isPopupOpen()) << "a check leaves the popup open";

    GuiTestKit::click (f.row (1).getTriggerButton());
    EXPECT_FALSE (f.box->isItemChecked (1));
    // Unchecking is reported through the same callback as checking. The extra parentheses keep the
    // macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ (f.recorder.calls, (Calls { "checked", "checked" }));

    GuiTestKit::click (f.row (2).getTriggerButton());
    EXPECT_FALSE (f.box->isItemChecked (2)) << "a disabled row ignores clicks";
    EXPECT_EQ (f.recorder.calls.size(), 2u);
    EXPECT_TRUE (f.box->isPopupOpen());
}

TEST (KWCheckableComboBox, DoubleClickOnATriggerTogglesAll)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;

    // The owner's reaction: everything on when nothing is, else everything off, mirrored silently.
    struct Owner : KWCheckableComboBox::Listener
    {
        explicit Owner (KWCheckableComboBox& b)
            : box (b) {}
        void checkableComboBoxItemChecked (KWCheckableComboBox*) override {}
        void checkableComboBoxSelectionChanged (KWCheckableComboBox*) override {}
        void checkableComboBoxAllToggled (KWCheckableComboBox*) override
        {
            // Looks at every flag before changing one. Deciding inside the second loop would mix
            // old and new values.
            bool any = false;
            for (int i = 0; i < box.getNumItems(); ++i)
                any = any || box.isItemChecked (i);
            for (int i = 0; i < box.getNumItems(); ++i)
                box.setItemCheckedSilently (i, ! any);
        }
        KWCheckableComboBox& box;
    } owner (*f.box);
    f.box->addListener (&owner);

    f.open();
    GuiTestKit::doubleClick (f.row (4).getTriggerButton());
    // The double click first arrives as two single clicks. They check row 4 and uncheck it again,
    // so nothing is checked when "all" comes and the owner switches everything on.
    EXPECT_EQ (f.recorder.calls, (Calls { "checked", "checked", "all" }));

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (f.box->isItemChecked (i));
        // The disabled row's flag in the box is set like the others. Just its trigger button is
        // left alone, which is checked after the loop.
        if (i != 2)
        {
            EXPECT_TRUE (f.row (i).getTriggerButton().getToggleState()) << "every row refreshed";
        }
    }

    EXPECT_FALSE (f.row (2).getTriggerButton().getToggleState()) << "a disabled row keeps its trigger state";
    EXPECT_TRUE (f.box->isPopupOpen());
}

TEST (KWCheckableComboBox, ClickOnARowSelectsItAndClosesThePopup)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.open();
    f.clickText (3);
    EXPECT_TRUE (f.closed());
    EXPECT_EQ (f.box->getSelectedIndex(), 3);
    EXPECT_EQ (f.recorder.calls, Calls { "selected 3" });

    // Empties the log so that the next check sees just the second choice.
    f.recorder.calls.clear();
    f.open();
    f.clickText (3);
    EXPECT_TRUE (f.closed());
    EXPECT_TRUE (f.recorder.calls.empty()) << "the item already selected: no call";

    f.open();
    f.clickText (2);
    GuiTestKit::pumpBriefly();
    // Still 3 from the first choice.
    EXPECT_EQ (f.box->getSelectedIndex(), 3) << "a disabled row is not chosen";
    EXPECT_TRUE (f.recorder.calls.empty());
}

TEST (KWCheckableComboBox, SettersStoreWithoutNotifyingAndOutOfRangeIndicesAreIgnored)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    // The box already has its first item selected, although the fixture never selects one.
    EXPECT_EQ (f.box->getSelectedIndex(), 0);

    f.box->setSelectedIndex (4);
    EXPECT_EQ (f.box->getSelectedIndex(), 4);
    f.box->setItemCheckedSilently (1, true);
    EXPECT_TRUE (f.box->isItemChecked (1));
    // The flag is already true, so even the notifying setter stays quiet. Setting it to false
    // below is a real change and is logged.
    f.box->setItemChecked (1, true);
    EXPECT_TRUE (f.recorder.calls.empty()) << "unchanged flag, silent setters";
    f.box->setItemChecked (1, false);
    EXPECT_EQ (f.recorder.calls, Calls { "checked" });

    // Valid indices are 0 to 5, so 6 is the first one past the end.
    for (const int bad : { 6, -1, 100 })
    {
        SCOPED_TRACE (bad);
        // A bad index clears the selection instead of keeping the old one. For the check flags
        // below, a bad index changes nothing.
        f.box->setSelectedIndex (bad);
        EXPECT_EQ (f.box->getSelectedIndex(), -1) << "nothing selected";
        f.box->setItemChecked (bad, true);
        f.box->setItemCheckedSilently (bad, true);
        EXPECT_FALSE (f.box->isItemChecked (bad));
        EXPECT_TRUE (GuiTestKit::render (*f.box).isValid()) << "paints without an item";
    }

    EXPECT_EQ (f.recorder.calls.size(), 1u);

    // From nothing selected, any choice is a change.
    f.open();
    // Index 0 was also the initial selection, but the loop left it at -1, so choosing it now
    // counts as a change.
    f.clickText (0);
    EXPECT_TRUE (f.closed());
    EXPECT_EQ (f.recorder.calls.back(), "selected 0");
}

TEST (KWCheckableComboBox, BoxWithoutTriggersHasPlainRows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f (false);
    f.open();
    EXPECT_FALSE (f.row (1).hasTriggerButton());
    // The trigger button exists even in a box without triggers. It is merely hidden, so the
    // accessor can still be called.
    EXPECT_FALSE (f.row (1).getTriggerButton().isVisible());
    f.clickText (1);
    EXPECT_TRUE (f.closed());
    EXPECT_EQ (f.recorder.calls, Calls { "selected 1" });
}

TEST (KWCheckableComboBox, RowsPaintHoverAndTheDisabledVeil)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Fixture f;
    f.open();

    const auto disabled = GuiTestKit::render (f.row (2));
    // Sampled near the lower left corner, to stay clear of the row's text. 0xbf is 191 of 255, a
    // veil of about 75 % opacity.
    const auto veil = disabled.getPixelAt (2, disabled.getHeight() - 2);
    EXPECT_NEAR (veil.getAlpha(), 0xbf, 2) << "veil over the disabled row";

    GuiTestKit::mouseMove (f.row (3), { 0.2f * (float) f.row (3).getWidth(), 2.0f });
    const auto hovered = GuiTestKit::render (f.row (3));
    EXPECT_EQ (hovered.getPixelAt (2, 2), KWColours::background);

    // The trigger is a child of the row, so moving onto it makes the mouse leave the row's own
    // area. The row must still be drawn as hovered.
    GuiTestKit::mouseMove (f.row (3).getTriggerButton(), f.row (3).getTriggerButton().getLocalBounds().toFloat().getCentre());
    EXPECT_EQ (GuiTestKit::render (f.row (3)).getPixelAt (2, 2), KWColours::background) << "over its trigger";
    // Moving to another row is what ends the hover on row 3.
    GuiTestKit::mouseMove (f.row (0), { 0.2f * (float) f.row (0).getWidth(), 2.0f });
    EXPECT_EQ (GuiTestKit::render (f.row (3)).getPixelAt (2, 2).getAlpha(), 0) << "the mouse left";
}

TEST (KWCheckableComboBox, ClosingTheBoxOrTheEditorWithThePopupOpenIsSafe)
{
    GUI_TEST_REQUIRE_DISPLAY();

    {
        SCOPED_TRACE ("box deleted");
        Fixture f;
        f.open();
        auto* row = &f.row (1);
        // Rows are reference counted. This extra reference keeps the raw pointer above valid after
        // the box is deleted, whatever the popup does with its own.
        juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> keep (row);
        f.box.reset();
        // The row outlives the box inside the popup until the popup is gone; clicks on it find no
        // owner, and the popup's late result finds no box.
        row->mouseUp (TestMouse::event (row->getTriggerButton()));
        row->mouseUp (TestMouse::event (*row));
        row->mouseDoubleClick (TestMouse::event (row->getTriggerButton()));
        // Waits while the recorder is still alive, so a late popup result would show up in the log
        // checked next.
        EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                            { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        EXPECT_TRUE (f.recorder.calls.empty());
    }

    {
        SCOPED_TRACE ("editor closed");
        Fixture f;
        f.open();
        // The popup lives inside the editor's main view, so it loses its host here, while the box
        // still belongs to the fixture.
        f.t.closeEditor();
        GuiTestKit::pumpBriefly();
        EXPECT_TRUE (f.recorder.calls.empty());
    }

    {
        SCOPED_TRACE ("editor closed, then the box");
        Fixture f;
        f.open();
        f.t.closeEditor();
        // Deleted without pumping in between, so messages still pending from the popup are
        // delivered after both the editor and the box have gone.
        f.box.reset();
        EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                            { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        EXPECT_TRUE (f.recorder.calls.empty());
    }
}

TEST (KWCheckableComboBox, FacesOfBothLooks)
{
    GUI_TEST_REQUIRE_DISPLAY();
    KWCheckableComboBox box (true);
    KWCheckableComboBoxArpLook arp (true);

    // The cast gives both list elements the same pointer type, which the braced list needs for its
    // type to be deduced.
    for (auto* b : { &box, static_cast<KWCheckableComboBox*> (&arp) })
    {
        b->addItem (1, "1/8", true);
        b->setSize (200, 40);
    }

    const auto round = GuiTestKit::render (box);
    EXPECT_EQ (round.getPixelAt (100, 3), KWColours::surface);
    // With fully rounded ends the corner pixel lies outside the shape.
    EXPECT_EQ (round.getPixelAt (1, 1).getAlpha(), 0) << "pill end";
    EXPECT_EQ (round.getPixelAt (185, 20), juce::Colour (0xff32305d)) << "the darker end behind the arrow";

    const auto plain = GuiTestKit::render (arp);
    // The radius is 40 / 5 = 8, so the left edge is straight from y 8 to 32 and this sample at y
    // 20 lies inside the face.
    EXPECT_EQ (plain.getPixelAt (3, 20), KWColours::surface) << "corner radius a fifth of the height";
    EXPECT_EQ (plain.getPixelAt (185, 20), KWColours::surface) << "no darker end";
}

} // namespace KWCheckableComboBoxTests
