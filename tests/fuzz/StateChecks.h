#pragma once

#include "FuzzSupport.h"

namespace StateChecks
{
/** Loads the bytes as a plug-in state into a fresh processor, then checks that its saved state
    reloads to the same state in another fresh processor and that the loaded model renders valid
    MIDI.
*/
void loadAndCheck (const std::uint8_t* data, std::size_t size);

/** Renders a few blocks of the processor's model with a played note and checks the MIDI, then
    checks that the state saved before rendering reloads to the same state in a fresh processor.
*/
void expectRendersAndReloads (KWProcessor& processor);
} // namespace StateChecks
