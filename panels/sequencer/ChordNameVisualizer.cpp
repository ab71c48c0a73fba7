/*
 * Shows a chord's name as glowing text whose alpha is stepped by a timer. A chord change sets only
 * the text and the opacity ramp; the label's colour follows in timerCallback, so a new name
 * reaches full strength at the next tick. The timer stops itself once the ramp has arrived, and a
 * chord change or enabling starts it again.
 */
#include "panels/sequencer/ChordNameVisualizer.h"

#include "core/KWChordNaming.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

ChordNameVisualizer::ChordNameVisualizer (KWManager& managerToUse)
    : manager (managerToUse)
{
    glow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x33));

    label = std::make_unique<juce::Label> ("chordNameMask", "CMaj7");
    label->setText ("CHORD", juce::dontSendNotification);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, KWColours::text.withAlpha ((juce::uint8) 0));
    label->setComponentEffect (&glow);
    addAndMakeVisible (*label);

    opacity.reset (fadeSteps);
    opacity.setCurrentAndTargetValue (0.0f);

    setOpaque (true);
    setBufferedToImage (true);

    manager.renderer.sequencerChord.bind (this, [this]
                                          { chordChanged(); });
    manager.renderer.playedChord.bind (this, [this]
                                       { chordChanged(); });
}

ChordNameVisualizer::~ChordNameVisualizer()
{
    stopTimer();
    // The label holds only a plain pointer to the glow, so it is detached before the members are
    // destroyed.
    label->setComponentEffect (nullptr);
}

void ChordNameVisualizer::chordChanged()
{
    // Changes of either bound value lead here, but playedChord alone decides what is shown.
    const auto played = manager.renderer.playedChord.getValue();

    if (played.first)
    {
        label->setText (KWChordNaming::getChordName (played.second), juce::dontSendNotification);
        opacity.setCurrentAndTargetValue (1.0f);
    }
    else if (opacity.getTargetValue() != 0.0f)
    {
        // From full opacity this takes twelve ticks, about 1.2 s. The check above keeps a repeated
        // stop from touching a fade under way.
        opacity.setTargetValue (0.0f);
    }

    // Not restarted while running, so that the steps keep their spacing.
    if (isEnabled() && ! isTimerRunning())
        startTimer (tickPeriod);
}

void ChordNameVisualizer::timerCallback()
{
    const auto x = opacity.getNextValue();
    // The first step of a fade from 1 gives 11/12, which becomes alpha 234.
    const auto alpha = x <= 0.0f ? 0 : (x >= 1.0f ? 255 : juce::roundToInt (x * 255.0f));
    const auto c = KWColours::text.withAlpha ((juce::uint8) alpha);

    if (label->findColour (juce::Label::textColourId) != c)
        label->setColour (juce::Label::textColourId, c);

    // Shown in full or faded out: nothing changes until the chord does.
    if (! opacity.isSmoothing())
        stopTimer();
}

void ChordNameVisualizer::enablementChanged()
{
    if (isEnabled())
    {
        // Transparent at once, so that no name left from before shows until the first tick.
        label->setColour (juce::Label::textColourId, KWColours::text.withAlpha ((juce::uint8) 0));

        // Restart from nothing; a sounding chord's target of 1 shows it in full at the next tick.
        opacity.restartFromZeroKeepingTarget();
        startTimer (tickPeriod);
    }
    else
    {
        stopTimer();
    }
}

void ChordNameVisualizer::resized()
{
    label->setBounds (getLocalBounds());
    label->setFont (fontBold (0.30f * (float) getHeight(), 0.1f));
}

void ChordNameVisualizer::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::panelDark);
}
