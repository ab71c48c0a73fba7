/*
 * Starts external file drags through one replaceable starter and limits each mouse press to one
 * attempt. An empty starter means the framework's own drag is used.
 */
#include "uikit/KWExternalDrag.h"

namespace
{
KWExternalDrag::Starter& currentStarter()
{
    static KWExternalDrag::Starter starter;
    return starter;
}
} // namespace

bool KWExternalDrag::startFileDrag (const juce::File& file, juce::Component* source)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    if (auto& starter = currentStarter())
        return starter (file, source);

    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, source);
}

// Saves the current starter before installing the new one; nested instances must therefore end in
// reverse order.
KWExternalDrag::ScopedStarter::ScopedStarter (Starter starterToUse)
    : previous (std::move (currentStarter()))
{
    currentStarter() = std::move (starterToUse);
}

KWExternalDrag::ScopedStarter::~ScopedStarter()
{
    currentStarter() = std::move (previous);
}

bool KWExternalDrag::isFirstDragOfPress (const juce::MouseEvent& e)
{
    // A press is known by its time and its input source: the drag events of one press share both.
    const auto press = e.mouseDownTime;
    const auto source = e.source.getIndex();

    if (hasPress && press == lastPress && source == lastSource)
        return false;

    hasPress = true;
    lastPress = press;
    lastSource = source;
    return true;
}

bool KWExternalDrag::dragOnce (const juce::MouseEvent& e, juce::Component* source, const std::function<juce::File()>& writeFile)
{
    // The gate is asked first, so a press is used up even if writeFile is null or yields no
    // existing file; later drag events of that press do not retry.
    if (! isFirstDragOfPress (e) || writeFile == nullptr)
        return false;

    return startFileDrag (writeFile(), source);
}
