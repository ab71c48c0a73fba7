#pragma once

#include "processor/presets/KWPresetsFile.h"

/** The change that replaces whatever the presets file holds with the lists: what a test, a fuzz
    target or a benchmark starts from, written through KWPresetsFile::update like every change.
*/
inline KWPresetsFile::Change replacingAll (const KWPresetsContents& contents)
{
    return [contents] (KWPresetsContents& c)
    { c = contents; };
}
