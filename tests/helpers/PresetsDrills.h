#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <juce_core/juce_core.h>

#include "processor/KWProcessor.h"
#include "processor/presets/KWPresetsFile.h"

/** What the presets drills share: their waits, the presets file of the test's HOME and the body
    a fresh instance saves as a session preset.
*/
namespace PresetsDrills
{
/** Polls the condition until it holds or the time is up; true if it held. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

/** The presets file under the current HOME. */
inline juce::File presetsFile()
{
    return KWPresetsFile::getDefaultFile();
}

/** The state a fresh instance saves as a session preset. */
inline std::unique_ptr<juce::XmlElement> stateBody()
{
    auto body = std::make_unique<juce::XmlElement> ("SessionPreset");
    KWProcessor().manager.saveState (*body);
    return body;
}
} // namespace PresetsDrills
