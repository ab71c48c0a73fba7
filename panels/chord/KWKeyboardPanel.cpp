/*
 * Wires a strip of controls to the manager's values and sends user actions back to it. Model
 * values arrive through the bindings made in connectModel and update the label, keyboard and
 * slots; clicks and drags write to the manager, load or save presets, or export MIDI files. The
 * chord handlers do not paint the name themselves: they set chordSounding and start the timer,
 * whose ticks move the fade. playButton doubles as the mode switch, since a null pointer means the
 * drag buttons are in use. Child components are built before the bindings because the handlers
 * dereference them.
 */
#include "panels/chord/KWKeyboardPanel.h"

#include "core/KWChordNaming.h"
#include "engine/KWMidiFileWriter.h"
#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyOnly;
// Limits for the start note. Both are multiples of 12, so octave steps from one end reach the
// other exactly.
constexpr int lowestStartNote = 0;
constexpr int highestStartNote = 96;

/** Forwards the transport's state to the strip while the strip exists. */
struct PlayStateForwarder
{
    // Becomes null once the strip is deleted. The destructor also compares it with itself to tell
    // its own callback from a later strip's.
    juce::Component::SafePointer<KWKeyboardPanel> panel;
    // Filled with a lambda written in the strip's constructor, which may reach the private
    // onPlayStateChanged while this struct may not.
    std::function<void (KWKeyboardPanel&, bool)> call;

    void operator() (bool playing) const
    {
        if (auto* p = panel.getComponent())
            call (*p, playing);
    }
};

// True for the button itself or anything nested in it, because a drag can originate in a child
// component. A null component gives false.
bool isInside (const juce::Component& button, const juce::Component* c)
{
    return c != nullptr && (c == &button || button.isParentOf (c));
}
} // namespace

KWKeyboardPanel::KWKeyboardPanel (KWManager& managerToUse)
    : manager (managerToUse)
{
    glow.setGlowProperties (3.0f, KWColours::white.withAlpha ((juce::uint8) 0x33));
    chordName.setJustificationType (juce::Justification::centred);
    chordName.setComponentEffect (&glow);

    // The toggle state flips before buttonClicked runs, so toggleSelector reads the state the user
    // has just asked for.
    presetsButton.setClickingTogglesState (true);
    presetsButton.setLookAndFeel (&showPresetsLook);
    presetsButton.addListener (this);

    scrollLeft.setImages (iconKeyboardArrowLeft (false), nullptr, iconKeyboardArrowLeft (true));
    scrollRight.setImages (iconKeyboardArrowRight (false), nullptr, iconKeyboardArrowRight (true));

    for (auto* b : { &scrollLeft, &scrollRight })
    {
        b->setEdgeIndent (3);
        b->setClickingTogglesState (false);
        b->addListener (this);
    }

    // The strip listens to the buttons' mouse events, nested children included, so their drags
    // arrive in mouseDrag along with drags on the strip itself.
    for (auto* b : { &dragChordButton, &dragSeqButton })
    {
        b->setLookAndFeel (&dragButtonLook);
        b->addMouseListener (this, true);
    }

    keyboard = std::make_unique<KWMidiKeyboard> (manager.renderer);
    presetRow = std::make_unique<KWBottomPresetSelector>();

    for (int i = 0; i < KWBottomPresetSelector::numSlots; ++i)
        presetRow->getSlot (i).addListener (this);

    // From here on, a non-null playButton stands for the standalone program. The button exists
    // even if the services are null; it then has no click handler.
    if (KWStandaloneServices::isStandaloneProgram())
    {
        playButton = std::make_unique<juce::TextButton> ("Play");
        playButton->setLookAndFeel (&transportLook);
        playButton->setClickingTogglesState (true);
        playButton->addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));

        if (auto* services = manager.getStandaloneServices())
        {
            playButton->onClick = [this]
            { onPlayClicked(); };
            // A named functor rather than a plain lambda, so that the destructor can recover it
            // from the std::function with target() and check whose it is.
            services->playStateCallback() = PlayStateForwarder { this, [] (KWKeyboardPanel& p, bool playing)
                                                                 { p.onPlayStateChanged (playing); } };
            installedServices = services;
        }
    }

    addAndMakeVisible (chordName);
    addAndMakeVisible (presetsButton);
    addAndMakeVisible (scrollLeft);
    addAndMakeVisible (scrollRight);
    addAndMakeVisible (*keyboard);
    addAndMakeVisible (*presetRow);

    // The two sets are alternatives. The drag buttons are members in both cases, but without a
    // parent they are not shown and receive no mouse input.
    if (playButton != nullptr)
    {
        addAndMakeVisible (*playButton);
    }
    else
    {
        addAndMakeVisible (dragChordButton);
        addAndMakeVisible (dragSeqButton);
    }

    fade.reset (30);
    fade.setCurrentAndTargetValue (0.0f);
    // Called directly to apply the zero level at once: the label's initial text becomes fully
    // transparent, and no timer is left running.
    timerCallback();

    connectModel();
}

KWKeyboardPanel::~KWKeyboardPanel()
{
    // No tick may arrive while the children and looks are being taken apart.
    stopTimer();

    // The transport outlives the editor: leave no call into this strip behind, unless a strip
    // built later has already put its own callback there.
    if (installedServices != nullptr && installedServices == manager.getStandaloneServices())
        if (auto* forwarder = installedServices->playStateCallback().target<PlayStateForwarder>())
            if (forwarder->panel.getComponent() == this)
                installedServices->playStateCallback() = nullptr;

    for (auto* b : { &dragChordButton, &dragSeqButton })
        b->removeMouseListener (this);

    presetRow.reset();
    keyboard.reset();

    // Components do not own their look-and-feel or effect, so each is detached before the object
    // it points to goes away.
    if (playButton != nullptr)
        playButton->setLookAndFeel (nullptr);

    playButton.reset();

    for (auto* b : { &dragChordButton, &dragSeqButton })
        b->setLookAndFeel (nullptr);

    presetsButton.setLookAndFeel (nullptr);
    chordName.setComponentEffect (nullptr);
}

void KWKeyboardPanel::connectModel()
{
    // Both chord values lead to the same argument-free handler, because the name to show depends
    // on the two together and not on whichever changed last.
    manager.renderer.sequencerChord.bind (this, [this]
                                          { chordChanged(); });
    manager.renderer.playedChord.bind (this, [this]
                                       { chordChanged(); });
    manager.presetsManager.sequencerPresets.bind (this, [this] (const std::vector<KWSequencerPreset>& presets)
                                                  { onSequencerPresetsChanged (presets); });
    manager.keyboardStartNote.bind (this, [this] (int start)
                                    { onKeyboardStartNoteChanged (start); });
    manager.sequencer.enabled.bind (this, [this] (bool enabled)
                                    { onSequencerEnabledChanged (enabled); });
}

//==================================================================================================
void KWKeyboardPanel::chordChanged()
{
    // A chord played from a pad or note input wins over the one the sequencer plays.
    for (const auto* value : { &manager.renderer.playedChord, &manager.renderer.sequencerChord })
    {
        // The first member says whether the chord sounds, the second is the chord. If a played
        // chord ends while the sequencer's still sounds, the loop reaches the second value and the
        // name switches without a fade.
        const auto pair = value->getValue();

        if (pair.first)
        {
            chordSounding = true;
            chordName.setText (KWChordNaming::getChordName (pair.second), juce::dontSendNotification);
            startFadeTicks();
            return;
        }
    }

    // The text is left alone, so the name that fades out is that of the chord that just ended.
    chordSounding = false;
    startFadeTicks();
}

void KWKeyboardPanel::startFadeTicks()
{
    // Not restarted while running, so that ticks keep their 100 ms spacing.
    if (! isTimerRunning())
        startTimer (fadeTickPeriod);
}

void KWKeyboardPanel::timerCallback()
{
    // A starting chord jumps to full strength, even halfway through a fade-out. An ending one only
    // sets the ramp's target, so the level falls over the following ticks.
    if (chordSounding)
        fade.setCurrentAndTargetValue (1.0f);
    else if (fade.getTargetValue() != 0.0f)
        fade.setTargetValue (0.0f);

    // Two of the ramp's 30 steps per tick: a fade-out lasts 15 ticks and ends at 0.
    const auto level = fade.skip (2);
    // Worked example for a fade-out: the first tick gives 28/30, alpha 238; the fourteenth gives
    // 2/30, alpha 17; the fifteenth gives 0.
    const auto alpha = level <= 0.0f ? 0 : (level >= 1.0f ? 255 : juce::roundToInt (255.0f * level));
    // A changed colour repaints the label; an unchanged one leaves it alone.
    chordName.setColour (juce::Label::textColourId, KWColours::text.withAlpha ((juce::uint8) alpha));

    // Shown in full or faded out, nothing changes until the chord does.
    if (! fade.isSmoothing())
        stopTimer();
}

// The strip is repainted as well as the label, since paint draws the outline around the name and
// skips it while the label is hidden.
void KWKeyboardPanel::onSequencerEnabledChanged (bool enabled)
{
    chordName.setVisible (enabled);
    repaint();
}

void KWKeyboardPanel::onKeyboardStartNoteChanged (int start)
{
    // scrollBy changes just the model value; the keyboard itself is moved here.
    keyboard->setStartNote (start);
}

void KWKeyboardPanel::onSequencerPresetsChanged (const std::vector<KWSequencerPreset>& presets)
{
    // Every slot is emptied first, so a pad whose preset has gone returns to "+" without comparing
    // the old and new lists.
    for (int i = 0; i < KWBottomPresetSelector::numSlots; ++i)
    {
        auto& slot = presetRow->getSlot (i);
        slot.setButtonText ("+");
        slot.setToggleState (false, juce::dontSendNotification);
    }

    for (const auto& preset : presets)
    {
        if (! preset.hasPad())
            continue;

        auto& slot = presetRow->getSlot (preset.padIndex);
        slot.setButtonText (juce::String (preset.padIndex + 1));
        // Set without notification, so showing the loaded state does not count as a click that
        // would load or save a preset.
        slot.setToggleState (preset.loaded, juce::dontSendNotification);
    }

    presetRow->repaint();
}

//==================================================================================================
void KWKeyboardPanel::buttonClicked (juce::Button* button)
{
    if (button == &scrollLeft)
        scrollBy (-12);
    else if (button == &scrollRight)
        scrollBy (12);
    else if (button == &presetsButton)
        toggleSelector();
    else
        for (int i = 0; i < KWBottomPresetSelector::numSlots; ++i)
            if (button == &presetRow->getSlot (i))
                slotClicked (i);
}

// Clamps before comparing, so a press at either end writes nothing. From 90, a step up gives 102,
// held to 96; the next step down gives 84.
void KWKeyboardPanel::scrollBy (int semitones)
{
    const auto current = manager.keyboardStartNote.getValue();
    const auto next = juce::jlimit (lowestStartNote, highestStartNote, current + semitones);

    if (next != current)
        manager.keyboardStartNote.setValue (next, notifyOnly);
}

void KWKeyboardPanel::toggleSelector()
{
    const auto shown = presetsButton.getToggleState();

    if (shown == selectorShown)
        return;

    // Updated before the bounds are computed and kept for resized, so a later resize lays out the
    // same state the animation is heading for.
    selectorShown = shown;
    keyboard->setNoteNamesShown (! selectorShown);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.animateComponent (keyboard.get(), keyboardBounds (selectorShown, true), 1.0f, 150, false, 0.0, 0.0);
    animator.animateComponent (presetRow.get(), presetRowBounds (selectorShown, true), 1.0f, 150, false, 0.0, 0.0);
}

// Loading takes the preset's position in the list, not its pad: if the third entry has padIndex 4,
// clicking slot 4 loads 2. A slot without a preset saves instead, so an empty slot 4 becomes "Seq
// #5".
void KWKeyboardPanel::slotClicked (int index)
{
    const auto presets = manager.presetsManager.sequencerPresets.getValue();

    for (size_t p = 0; p < presets.size(); ++p)
    {
        if (presets[p].padIndex == index)
        {
            manager.presetsManager.loadSequencerPreset ((int) p);
            return;
        }
    }

    manager.presetsManager.saveSequencerPreset ("Seq #" + juce::String (index + 1), index);
}

//==================================================================================================
void KWKeyboardPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (playButton != nullptr)
        return;

    // Drags from elsewhere in the strip also come through here, so the component where the press
    // began decides which export runs, if any.
    const bool fromChord = isInside (dragChordButton, e.originalComponent);
    const bool fromSequence = isInside (dragSeqButton, e.originalComponent);

    if (! fromChord && ! fromSequence)
        return;

    // On Linux the external drag does not block, so drag events keep arriving during it: only the
    // first of each press writes the file and starts a drag.
    if (! dragGate.isFirstDragOfPress (e))
        return;

    if (fromChord)
        dragChord();
    else
        dragSequence();
}

void KWKeyboardPanel::dragChord()
{
    // Nothing is written or dragged unless hasPlayedChord is true. The sequencer's chord is not
    // considered, although the label may be naming it.
    if (! manager.renderer.hasPlayedChord.getValue())
        return;

    const auto chord = manager.renderer.playedChord.getValue().second;
    const auto file = KWMidiFileWriter::writeChordMidiFile (manager, KWMidiFileWriter::createMidiExportFile(), chord);
    KWExternalDrag::startFileDrag (file, &dragChordButton);
}

void KWKeyboardPanel::dragSequence()
{
    // Each switch is read once, so the flag passed to the writer and the choice of chord list
    // agree. A switched-off part goes in as an empty list.
    auto& sequencer = manager.sequencer;
    const auto robot = sequencer.robotEnabled.getValue();
    const auto human = sequencer.humanEnabled.getValue();
    const auto file = KWMidiFileWriter::writeSequenceMidiFile (manager,
                                                               KWMidiFileWriter::createMidiExportFile(),
                                                               sequencer.activeRange.getValue(),
                                                               sequencer.globalOctave.getValue(),
                                                               robot,
                                                               robot ? sequencer.zadurOzazid.getValue() : KWChordList64 {},
                                                               human,
                                                               human ? sequencer.humanChords.getValue() : KWChordList64 {});
    KWExternalDrag::startFileDrag (file, &dragSeqButton);
}

//==================================================================================================
void KWKeyboardPanel::onPlayClicked()
{
    // The click has already flipped the toggle, so its state is the one requested from the
    // transport.
    if (auto* services = manager.getStandaloneServices(); services != nullptr && playButton != nullptr)
        services->setTransportPlaying (playButton->getToggleState());
}

void KWKeyboardPanel::onPlayStateChanged (bool playing)
{
    if (playButton == nullptr)
        return;

    // Follows the transport without notification; otherwise the update would run onPlayClicked and
    // send the state back.
    playButton->setToggleState (playing, juce::dontSendNotification);
    playButton->setButtonText (playing ? "Stop" : "Play");
}

//==================================================================================================
juce::Rectangle<int> KWKeyboardPanel::keyboardBounds (bool shown, bool truncate) const
{
    // Showing the row shortens the keyboard to make room. In a strip 200 high the keyboard takes
    // 136 and the row spans 144 to 194.
    const auto h = shown ? 0.68f : 1.0f;
    return truncate ? KWLayout::truncated (getLocalBounds(), 0.15f, 0.0f, 0.71f, h)
                    : KWLayout::proportional (getLocalBounds(), 0.15f, 0.0f, 0.71f, h);
}

juce::Rectangle<int> KWKeyboardPanel::presetRowBounds (bool shown, bool truncate) const
{
    // Hidden, the row starts at the strip's bottom edge and is therefore clipped from view.
    const auto y = shown ? 0.72f : 1.0f;
    const auto h = shown ? 0.25f : 0.4f;
    return truncate ? KWLayout::truncated (getLocalBounds(), 0.15f, y, 0.71f, h)
                    : KWLayout::proportional (getLocalBounds(), 0.15f, y, 0.71f, h);
}

void KWKeyboardPanel::resized()
{
    const auto area = getLocalBounds();
    presetsButton.setBounds (KWLayout::proportional (area, 0.025f, 0.722f, 0.095f, 0.0859f));
    scrollLeft.setBounds (KWLayout::proportional (area, 0.12f, 0.075f, 0.0178f, 0.19f));
    scrollRight.setBounds (KWLayout::proportional (area, 0.865f, 0.075f, 0.0178f, 0.19f));
    dragChordButton.setBounds (KWLayout::proportional (area, 0.8806f, 0.373f, 0.095f, 0.1966f));
    dragSeqButton.setBounds (KWLayout::proportional (area, 0.8806f, 0.6585f, 0.095f, 0.1966f));

    if (playButton != nullptr)
        playButton->setBounds (KWLayout::proportional (area, 0.9106f, 0.64f, 0.0771f, 0.2466f));

    keyboard->setBounds (keyboardBounds (selectorShown, false));
    presetRow->setBounds (presetRowBounds (selectorShown, false));

    chordName.setBounds (KWLayout::proportional (area, 0.025f, 0.4f, 0.095f, 0.195f));
    // The font is derived from the label's height, so the bounds must be set first.
    chordName.setFont (fontBold (0.45f * (float) chordName.getHeight(), 0.1f));
}

void KWKeyboardPanel::paint (juce::Graphics& g)
{
    if (chordName.isVisible())
        drawGradientOutline (g, chordName.getBounds().toFloat(), 45, 3.0f);

    const auto reference = getLocalBounds().toFloat();
    // Taken off both top and bottom, this leaves the middle quarter of the button: a height of 40
    // loses 15 at each end and keeps 10.
    const auto inset = 0.375f * (float) scrollLeft.getHeight();

    for (auto* b : { &scrollLeft, &scrollRight })
        drawRoundedShadow (g, b->getBounds().toFloat().reduced (0.0f, inset), reference, 0.2f, 16.0f, true);
}
