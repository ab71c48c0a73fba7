/*
 * Opens JUCE's own file dialog on a real display, once for saving and once for opening, and
 * follows the keyboard focus while a KWFileDialogFocus exists. The focus must pass from the dialog
 * to the file name field, with the proposed name selected. This happens once per dialog: when the
 * dialog is given the focus again, it keeps it.
 */
#include <gtest/gtest.h>

#include "helpers/FrameworkDialogs.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "helpers/X11Errors.h"
#include "uikit/KWFileDialogFocus.h"

namespace KWFileDialogFocusTests
{
/** Records every component the desktop reports as focused. */
struct FocusRecorder : juce::FocusChangeListener
{
    // The desktop is one object for the whole process and outlives this recorder, so the
    // destructor must unregister it or a dangling pointer stays in the listener list.
    FocusRecorder() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusRecorder() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override { reported.add (focused); }

    // The pointers are only compared, never followed, and an entry is null when no component has
    // the focus.
    juce::Array<juce::Component*> reported;
};

TEST (KWFileDialogFocus, JucesOwnDialogHandsItsFocusToTheNameFieldOnce)
{
    GUI_TEST_REQUIRE_DISPLAY();

    X11Errors::ignoreErrors();
    ScopedTempHome home;
    const auto take = home.folder().getChildFile ("take.wav");
    // The open dialog starts at this file, so it has to exist; the name proposed for saving is not
    // created.
    ASSERT_TRUE (take.replaceWithText ("RIFF"));

    const struct
    {
        const char* name;
        int flags;
        juce::File start;
        const char* patterns;
    } cases[] = {
        { "save dialog",
          juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
          home.folder().getChildFile ("Tonewisp Sequence(2026.12.14-10.39).mid"),
          "*.mid" },
        { "open dialog", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, take, "*.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FrameworkDialogs::FileDialog dialog (c.name, c.flags, c.start, c.patterns);
        auto& box = dialog.box();

        auto* field = KWFileDialogFocus::nameFieldOf (box);
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), c.start.getFileName());
        juce::Component other;
        EXPECT_EQ (KWFileDialogFocus::nameFieldOf (other), nullptr);

        FocusRecorder recorder;
        // Made before the dialog is shown, so that it is there for the first focus change.
        KWFileDialogFocus focus;
        ASSERT_TRUE (dialog.show());

        // Opened, the dialog takes the focus itself (once its window can have it).
        const auto fieldFocused = [&]
        {
            // The window may get the focus late, so each poll asks again. Passing true counts
            // children too, which stops the request once the field has the focus instead of taking
            // it back.
            if (! box.hasKeyboardFocus (true))
                box.grabKeyboardFocus();

            return field->hasKeyboardFocus (false);
        };
        EXPECT_TRUE (GuiTestKit::pumpUntil (fieldFocused, 10000));
        EXPECT_EQ (field->getHighlightedText(), c.start.getFileName()) << "typing replaces the proposal";

        // Once only: the focus given back to the dialog stays there.
        recorder.reported.clear();
        box.grabKeyboardFocus();
        // The list was emptied just before, so finding the box in it proves that the new focus
        // change was delivered. Checking earlier could pass before there was anything to react to.
        ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                            { return recorder.reported.contains (&box); },
                                            10000));
        EXPECT_TRUE (box.hasKeyboardFocus (false));
        EXPECT_FALSE (field->hasKeyboardFocus (false));
    }
}

} // namespace KWFileDialogFocusTests
