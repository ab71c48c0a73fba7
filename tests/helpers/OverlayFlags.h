#pragma once

#include "processor/KWManager.h"

/** The overlays of the main view by number, for tests and snapshots that walk through them all. */
namespace OverlayFlags
{
/** The flag of overlay kind 1..7. */
inline KWValue<bool, DummyUndoManager>& flagOf (KWManager& m, int kind)
{
    switch (kind)
    {
        case 1:
            return m.settingsVisible;
        case 2:
            return m.presetsVisible;
        case 3:
            return m.infoVisible;
        case 4:
            return m.recognizerVisible;
        case 5:
            return m.tempoDialogVisible;
        case 6:
            return m.notePresetsVisible;
        default:
            return m.rhythmicPresetsVisible;
    }
}
} // namespace OverlayFlags
