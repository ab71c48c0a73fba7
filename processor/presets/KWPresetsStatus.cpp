/*
 * Cuts a message down to its closing reason.
 */
#include "processor/presets/KWPresetsStatus.h"

juce::String KWPresetsStatus::reasonOf (const juce::String& coreMessage)
{
    const auto why = coreMessage.fromLastOccurrenceOf (": ", false, false);
    // A message ending in ": " is returned whole.
    return why.isNotEmpty() ? why : coreMessage;
}
