#include "standalone/KWStandaloneWindow.h"

#include "uikit/KWColours.h"

KWStandaloneWindow::KWStandaloneWindow (const juce::String& title)
    : juce::DocumentWindow (title,
                            KWColours::background,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true)
{
}

KWStandaloneWindow::~KWStandaloneWindow()
{
    // The content is the holder's editor: let go of it before the holder deletes it.
    clearContentComponent();
    holder.reset();
}

void KWStandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}
