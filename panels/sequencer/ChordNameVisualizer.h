#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/KWListener.h"

class KWManager;

/** The name of the chord played from the pads, the keyboard or note input, shown at once when it
    starts and faded out after it stops. The fade runs only while it and its parents are enabled;
    the name follows the played chord always. Message thread only.
*/
class ChordNameVisualizer : public juce::Component,
                            public KWListener,
                            private juce::Timer
{
public:
    explicit ChordNameVisualizer (KWManager& managerToUse);
    ~ChordNameVisualizer() override;

    /** The label named "chordNameMask". */
    juce::Label& getLabel() noexcept { return *label; }
    /** The opacity the next tick moves from, and the one it moves to. */
    float getOpacity() const noexcept { return opacity.getCurrentValue(); }
    float getTargetOpacity() const noexcept { return opacity.getTargetValue(); }
    /** True while the fade follows the chord: it and its parents are enabled. */
    bool isFading() const noexcept { return isEnabled(); }
    /** True while a tick is due: from a chord's start or end (or enabling) until the name shows
        in full or is gone.
    */
    bool isTicking() const noexcept { return isTimerRunning(); }

    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Milliseconds between fade steps, and the steps of a fade-out. */
    static constexpr int tickPeriod = 100;
    static constexpr int fadeSteps = 12;

private:
    void chordChanged();
    void timerCallback() override;

    KWManager& manager;
    juce::GlowEffect glow;
    std::unique_ptr<juce::Label> label;
    /** A linear ramp that can start again from nothing while keeping where it heads. */
    struct Opacity : juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>
    {
        void restartFromZeroKeepingTarget() noexcept
        {
            currentValue = 0.0f;
            countdown = 0;
        }
    };

    Opacity opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordNameVisualizer)
};
