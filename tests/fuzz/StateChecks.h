#pragma once

#include "FuzzSupport.h"

namespace StateChecks
{
/** Loads the bytes as a plug-in state into a fresh processor, then checks that its saved state
    reloads to the same state in another fresh processor and that the loaded model renders valid
    MIDI.
*/
void loadAndCheck (const std::uint8_t* data, std::size_t size);
} // namespace StateChecks
