#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Where the snapshot program puts its pictures, and what it has written there. Message thread
    only.
*/
namespace SnapshotWriter
{
/** The folder every picture goes into (created by the program's main before anything runs). */
void setFolder (const juce::File& folder);

/** Writes the image as <folder>/<fileName>.png; true when written. A name written twice, an
    invalid image or a file that cannot be written give false.
*/
bool write (const juce::Image& image, const juce::String& fileName);

/** Writes what the component paints (with its children, at scale 1) as <folder>/<fileName>.png. */
bool write (juce::Component& c, const juce::String& fileName);

/** Writes a picture drawn by `draw` into a file it is given (for pictures made without a
    component); true when the file exists afterwards and was not there before.
*/
bool writeFile (const juce::String& fileName, const std::function<bool (const juce::File&)>& draw);

/** The files written so far, in order. */
const juce::StringArray& written();
} // namespace SnapshotWriter
