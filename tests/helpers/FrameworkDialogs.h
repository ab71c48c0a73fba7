#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** JUCE's own file dialog, built as juce::FileChooser builds it where the platform offers none
    (no zenity, no kdialog), and the alert windows JUCE raises on the desktop. Message thread
    only.
*/
namespace FrameworkDialogs
{
/** The browser in its dialog box, the look's alert background behind it, as juce::FileChooser
    makes them for the given title, juce::FileBrowserComponent flags, start file or folder and
    file patterns.
*/
class FileDialog
{
public:
    FileDialog (const juce::String& title, int flags, const juce::File& start, const juce::String& patterns);
    ~FileDialog();

    /** Centres the dialog on the desktop at its default size and shows it (not modal); true once
        its list shows every file of its folder that matches.
    */
    bool show();

    juce::FileChooserDialogBox& box() noexcept { return dialog; }

private:
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browserComponent;
    juce::FileChooserDialogBox dialog;

    JUCE_DECLARE_NON_COPYABLE (FileDialog)
};

/** The alert window on the desktop that shows, or null. */
juce::AlertWindow* shownAlert();

/** Runs the message loop until an alert window shows; null when none came in time. */
juce::AlertWindow* waitForAlert (int timeoutMilliseconds = 10000);
} // namespace FrameworkDialogs
