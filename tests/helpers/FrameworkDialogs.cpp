/*
 * Builds and shows a file dialog without a modal loop, and finds alert windows among the desktop's
 * components. Both waits run the message loop until a condition holds or time is up, since the
 * file list and the alerts appear through later messages. The dialog refers to the browser and the
 * browser to the filter, so the three members depend on being constructed in that order.
 */
#include "helpers/FrameworkDialogs.h"

#include "helpers/MessagePump.h"

namespace FrameworkDialogs
{
FileDialog::FileDialog (const juce::String& title, int flags, const juce::File& start, const juce::String& patterns)
    : filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? patterns : juce::String(),
              (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(),
              {})
    , browserComponent (flags, start, &filter, nullptr)
    , dialog (title,
              {},
              browserComponent,
              (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
              browserComponent.findColour (juce::AlertWindow::backgroundColourId),
              nullptr)
{
}

FileDialog::~FileDialog()
{
    dialog.exitModalState (0);
}

bool FileDialog::show()
{
    dialog.centreWithDefaultSize (nullptr);
    dialog.setVisible (true);

    int expected = 0;
    // Folders count whatever the patterns say: two folders, three .wav files and one .txt file
    // with "*.wav" make 5 expected rows.
    for (const auto& child : browserComponent.getRoot().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        if (child.isDirectory() || filter.isFileSuitable (child))
            ++expected;

    // The list is read on a thread of its own.
    auto* list = dynamic_cast<juce::ListBox*> (browserComponent.getDisplayComponent());
    // The cast gives null when the browser shows a tree instead of a list, and show then returns
    // false without waiting.
    return list != nullptr
           && MessagePump::runUntil ([this, list, expected]
                                     { return dialog.isShowing() && list->getModel()->getNumRows() == expected; },
                                     10000);
}

juce::AlertWindow* shownAlert()
{
    auto& desktop = juce::Desktop::getInstance();

    // Hidden alerts are passed over; with several showing, the first in the desktop's order is
    // returned.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isShowing())
            return alert;

    return nullptr;
}

juce::AlertWindow* waitForAlert (int timeoutMilliseconds)
{
    MessagePump::runUntil ([]
                           { return shownAlert() != nullptr; },
                           timeoutMilliseconds);
    // Asked again after the wait, so a timeout simply gives null.
    return shownAlert();
}
} // namespace FrameworkDialogs
