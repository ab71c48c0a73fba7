#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "helpers/GuiTestKit.h"

namespace SmallestEditor
{
/** The size the editor's limits give it when a user drags it as small as it goes (256 x 192 at
    4 to 3), as the file name's "WxH"; the editor is laid out at that size when this returns.
*/
inline juce::String shrink (juce::AudioProcessorEditor& editor)
{
    editor.setBoundsConstrained ({ 0, 0, 1, 1 });
    GuiTestKit::finishAnimations();
    GuiTestKit::pumpBriefly();
    return juce::String (editor.getWidth()) + "x" + juce::String (editor.getHeight());
}
} // namespace SmallestEditor
