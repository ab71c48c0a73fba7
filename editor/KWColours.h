#pragma once

#include <juce_graphics/juce_graphics.h>

/** The palette shared by the editor, its panels and the standalone window. */
namespace KWColours
{
/** The editor's and the standalone window's background. */
inline const juce::Colour background { 0xff373664 };
} // namespace KWColours
