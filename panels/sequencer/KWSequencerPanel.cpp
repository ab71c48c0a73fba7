/*
 * User edits become writes to manager.sequencer and to the manager's visibility flags, and bound
 * handlers carry those values back to the controls. The return path updates toggles and the range
 * slider silently, since a loud update would run the edit handlers again. A box edit or slider
 * drag records undo at its start and only notifies afterwards, which makes the gesture one undo
 * step. stepsChanged keeps the chord count and the active range within the step count. Painting
 * takes its positions from the controls' bounds, so it depends on the layout done in resized.
 */
#include "panels/sequencer/KWSequencerPanel.h"

#include "core/KWTheoryTables.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyOnly;
constexpr int undoableOnly = 2;

/** The title label's side borders (those of a plain juce::Label) where the panel has room for them. */
constexpr int titleSideBorder = 5;
using KWWriteFlags::notifyAndUndo;

// The two nulls are the hover and disabled images; JUCE shows the normal image on hover when none
// is given. normalOn is the toggled look, which the robot and human buttons pass and the arrow,
// copy and delete buttons leave null.
std::unique_ptr<juce::DrawableButton> makeImageButton (const juce::String& name,
                                                       juce::DrawableButton::ButtonStyle style,
                                                       const juce::Drawable* normal,
                                                       const juce::Drawable* down,
                                                       const juce::Drawable* normalOn)
{
    auto button = std::make_unique<juce::DrawableButton> (name, style);
    button->setImages (normal, nullptr, down, nullptr, normalOn);
    return button;
}

/** The key 0..11 a sounding chord lights, relative to the dice root; -1 when it does not sound.
    The modulo is taken positive, so a chord below the dice root still lights its key.
*/
int soundingKeyOf (const KWRenderer::ChordPair& sounding, int diceRoot)
{
    if (! sounding.first)
        return -1;

    const auto& chord = sounding.second;
    // An absolute chord has its root left out of the sum. Root 48 with note 4 over dice root 50
    // gives 2. A sum of -3 leaves -3 after the C++ remainder, and adding 12 before the second
    // remainder makes it 9.
    const auto sum = (chord.absolute ? 0 : (int) chord.root) + (int) chord.note - diceRoot;
    return ((sum % 12) + 12) % 12;
}

/** Fills its square, which the cover's ring hides completely: being opaque, it keeps the
    controls below it from painting whenever the ring repaints.
*/
class RingBacking : public juce::Component
{
public:
    RingBacking()
    {
        setOpaque (true);
        // The square is scenery, so the mouse passes through it.
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (KWColours::panelDark); }
};
} // namespace

// Creates the controls, configures them and registers the panel as their listener, then fixes
// their stacking order, and binds to the model last.
KWSequencerPanel::KWSequencerPanel (KWManager& managerToUse)
    : manager (managerToUse)
    , comboLook (std::make_unique<KWComboBoxLAF> (0.5f, juce::Justification::centred))
    , stepRangeLook (std::make_unique<KWStepRangeSliderLAF>())
    , diceLook (std::make_unique<KWDiceButtonLAF> (false, false))
    , padsLook (std::make_unique<KWDiceButtonLAF> (true, false))
    , diceButton (std::make_unique<juce::TextButton>())
    , onOffSwitch (std::make_unique<KWMultiButton<2>> (std::array<const char*, 2> { "OFF", "ON" }))
    , stepsBox (std::make_unique<KWSliderBox> (juce::Range<int> (2, 64)))
    , noteLengthBox (std::make_unique<juce::ComboBox>())
    , progRandSwitch (std::make_unique<KWMultiButton<2>> (std::array<const char*, 2> { "PROG", "RAND" }))
    , noteSelector (std::make_unique<KWChordNoteSelector>())
    , notePresetsButton (std::make_unique<KWRoundedDrawableButton> (iconCloseAlert(), iconMenu(), true, true))
    , rhythmButton (std::make_unique<KWRhythmicPresetButton>())
    , chordsCountBox (std::make_unique<KWSliderBox> (juce::Range<int> (1, 16)))
    , cyclesBox (std::make_unique<KWSliderBox> (juce::Range<int> (1, 16)))
    , padsButton (std::make_unique<juce::TextButton>())
    , rotateLeftButton (makeImageButton ("left", juce::DrawableButton::ImageStretched, iconSequencerArrowLeft (false), iconSequencerArrowLeft (true), nullptr))
    , rotateRightButton (makeImageButton ("right", juce::DrawableButton::ImageStretched, iconSequencerArrowRight (false), iconSequencerArrowRight (true), nullptr))
    , robotButton (makeImageButton ("robot", juce::DrawableButton::ImageFitted, iconRobot (false), nullptr, iconRobot (true)))
    , humanButton (makeImageButton ("human", juce::DrawableButton::ImageFitted, iconHuman (false), nullptr, iconHuman (true)))
    , copyRobotButton (makeImageButton ("dragRobot", juce::DrawableButton::ImageStretched, iconDrag (false), iconDrag (true), nullptr))
    , copyHumanButton (makeImageButton ("dragHuman", juce::DrawableButton::ImageStretched, iconDrag (false), iconDrag (true), nullptr))
    , clearRobotButton (makeImageButton ("deleteRobot", juce::DrawableButton::ImageStretched, iconDelete (false), iconDelete (true), nullptr))
    , clearHumanButton (makeImageButton ("deleteHuman", juce::DrawableButton::ImageStretched, iconDelete (false), iconDelete (true), nullptr))
    , stepRangeSlider (std::make_unique<KWRangeSlider>())
    , grid (std::make_unique<KWSequencerSteps> (manager))
    , sequencerMask (std::make_unique<KWSequencerMask> (manager))
    , chordsCountMask (std::make_unique<KWMaskComponent> (KWColours::panelDark.withAlpha ((juce::uint8) 0xcc), 50.0f))
    , titleLabel (std::make_unique<juce::Label> ("sequencerLabel", "SEQUENCER"))
    , titleGlow (std::make_unique<juce::GlowEffect>())
{
    onOffSwitch->setButtonWidthPercent (50);
    onOffSwitch->setBackgroundColour (KWColours::panelDark);
    onOffSwitch->setCycleOnClick (true);
    onOffSwitch->setFontHeightPercent (26.0f);
    onOffSwitch->addListener (this);

    progRandSwitch->setButtonWidthPercent (50);
    progRandSwitch->setBackgroundColour (KWColours::panelDark);
    progRandSwitch->setCycleOnClick (false);
    progRandSwitch->setFontHeightPercent (30.0f);
    progRandSwitch->addListener (this);

    notePresetsButton->flat = true;
    notePresetsButton->imagePercent = 35;
    notePresetsButton->addListener (this);

    // JUCE flips the toggle before it reports the click, so buttonClicked reads the new state and
    // stores it as the visibility flag.
    rhythmButton->setClickingTogglesState (true);
    rhythmButton->addListener (this);

    stepsBox->setArrowsVisible();
    stepsBox->setLabel ("STEPS");
    stepsBox->setLabelFontPercent (35);
    stepsBox->setBackgroundColour (KWColours::panelDark);
    stepsBox->addListener (this);

    noteLengthBox->setLookAndFeel (comboLook.get());
    // Item ID 0 means no selection in JUCE, so the IDs run one ahead of the note length values.
    // The binding in connectModel adds the same 1, and both must change together.
    for (int i = 0; i < (int) noteLengthNames.size(); ++i)
        noteLengthBox->addItem (noteLengthNames[(size_t) i], i + 1);
    noteLengthBox->addListener (this);

    chordsCountBox->setBackgroundColour (KWColours::panelDark);
    chordsCountBox->setIcon (iconChordsCount(), nullptr, 0.75f);
    chordsCountBox->setArrowsVisible();
    chordsCountBox->addListener (this);

    cyclesBox->setBackgroundColour (KWColours::panelDark);
    cyclesBox->setIcon (iconInfinity (false), iconInfinity (true), 1.2f);
    // The icon button flips itself on a click; sliderBoxIconClicked then copies its state to the
    // model.
    cyclesBox->getIconButton().setClickingTogglesState (true);
    cyclesBox->setArrowsVisible();
    cyclesBox->addListener (this);

    // JUCE does not take ownership of a look, so the panel keeps it alive and the destructor
    // detaches it from the control.
    diceButton->setLookAndFeel (diceLook.get());
    diceButton->addListener (this);
    padsButton->setLookAndFeel (padsLook.get());
    padsButton->addListener (this);
    stepRangeSlider->setLookAndFeel (stepRangeLook.get());
    stepRangeSlider->addListener (static_cast<KWRangeSlider::RangeSliderListener*> (this));

    // The rotate buttons repeat while held: their presses and releases come here, not as clicks.
    rotateLeftButton->addMouseListener (this, true);
    rotateRightButton->addMouseListener (this, true);

    for (auto* b : { robotButton.get(), humanButton.get() })
    {
        b->setClickingTogglesState (true);
        b->addListener (this);
    }

    for (auto* b : { copyRobotButton.get(), copyHumanButton.get(), clearRobotButton.get(), clearHumanButton.get() })
        b->addListener (this);

    noteSelector->addListener (this);

    titleLabel->setColour (juce::Label::textColourId, KWColours::text);
    // The label only points to the effect. The glow must outlive that link, which the destructor
    // cuts first.
    titleLabel->setComponentEffect (titleGlow.get());

    ringBacking = std::make_unique<RingBacking>();

    // Later children lie on top: the chord-count mask takes the clicks over its box, and the title,
    // the switch, the dice and the pads buttons stay above the cover of a sequencer switched off.
    for (auto* c : std::initializer_list<juce::Component*> { stepsBox.get(),
                                                             noteLengthBox.get(),
                                                             rhythmButton.get(),
                                                             noteSelector.get(),
                                                             notePresetsButton.get(),
                                                             chordsCountBox.get(),
                                                             cyclesBox.get(),
                                                             rotateLeftButton.get(),
                                                             rotateRightButton.get(),
                                                             robotButton.get(),
                                                             humanButton.get(),
                                                             copyRobotButton.get(),
                                                             copyHumanButton.get(),
                                                             clearRobotButton.get(),
                                                             clearHumanButton.get(),
                                                             stepRangeSlider.get(),
                                                             grid.get(),
                                                             chordsCountMask.get(),
                                                             progRandSwitch.get(),
                                                             ringBacking.get(),
                                                             sequencerMask.get(),
                                                             diceButton.get(),
                                                             titleLabel.get(),
                                                             onOffSwitch.get(),
                                                             padsButton.get() })
        addAndMakeVisible (c);

    // Comes last because the bound handlers reach into nearly all the controls, the mask and the
    // ring backing, which must exist by then.
    connectModel();
}

KWSequencerPanel::~KWSequencerPanel()
{
    // A repeat still running from a held rotate button must not tick into a panel that is being
    // taken apart.
    stopTimer();
    titleLabel->setComponentEffect (nullptr);

    // Children go first, in reverse order of declaration; their looks after them.
    titleLabel.reset();
    chordsCountMask.reset();
    sequencerMask.reset();
    grid.reset();
    // The look is detached before the control goes, here and for the pads button, the note length
    // box and the dice button, so that none of them refers to it during its own destruction.
    stepRangeSlider->setLookAndFeel (nullptr);
    stepRangeSlider.reset();
    clearHumanButton.reset();
    clearRobotButton.reset();
    copyHumanButton.reset();
    copyRobotButton.reset();
    humanButton.reset();
    robotButton.reset();
    rotateRightButton.reset();
    rotateLeftButton.reset();
    padsButton->setLookAndFeel (nullptr);
    padsButton.reset();
    cyclesBox.reset();
    chordsCountBox.reset();
    rhythmButton.reset();
    notePresetsButton.reset();
    noteSelector.reset();
    progRandSwitch.reset();
    noteLengthBox->setLookAndFeel (nullptr);
    noteLengthBox.reset();
    stepsBox.reset();
    onOffSwitch.reset();
    diceButton->setLookAndFeel (nullptr);
    diceButton.reset();
}

//==================================================================================================
void KWSequencerPanel::connectModel()
{
    // Silent, here and for the other toggles below: a notification would count as a click and make
    // buttonClicked write the value straight back.
    manager.notePresetsVisible.bind (this, [this] (bool on)
                                     { notePresetsButton->setToggleState (on, juce::dontSendNotification); });
    manager.rhythmicPresetsVisible.bind (this, [this] (bool on)
                                         { rhythmButton->setToggleState (on, juce::dontSendNotification); });
    // The two chord signals and the dice root share one handler, which works the key out afresh
    // from the current values, so the order in which they arrive does not matter.
    manager.renderer.sequencerChord.connect (this, [this]
                                             { updateNoteHighlights(); });
    manager.renderer.playedChord.connect (this, [this]
                                          { updateNoteHighlights(); });
    manager.dice.root.bind (this, [this]
                            { updateNoteHighlights(); });

    auto& s = manager.sequencer;
    s.enabled.bind (this, &KWSequencerPanel::sequencerEnabledChanged);
    s.steps.bind (this, [this] (int n)
                  {
        // The box takes the number first; stepsChanged then fits the slider, the chord count and
        // the active range to it.
        stepsBox->setValue (n);
        stepsChanged(); });
    s.noteLength.bind (this, [this] (KWNoteLength length)
                       {
        // Length value 3 becomes item ID 4. A value with no item in the box selects ID 0, which
        // leaves the box without a selection instead of showing a wrong length.
        const auto id = (int) length + 1;
        noteLengthBox->setSelectedId (noteLengthBox->indexOfItemId (id) >= 0 ? id : 0, juce::dontSendNotification); });
    s.noteProgression.bind (this, &KWSequencerPanel::noteProgressionChanged);
    s.rhythmicPreset.bind (this, &KWSequencerPanel::rhythmicPresetChanged);
    s.chordsCount.bind (this, [this] (int count)
                        { chordsCountBox->setValue (count); });
    s.infinityEnabled.bind (this, [this] (bool on)
                            { cyclesBox->getIconButton().setToggleState (on, juce::dontSendNotification); });
    s.infinityCycles.bind (this, [this] (int cycles)
                           { cyclesBox->setValue (cycles); });
    // Both ends are step indices and the end is included: all of 16 steps is 0 to 15, not 0 to 16
    // as is usual for a JUCE range. A notification here could send the slider's values back to the
    // model.
    s.activeRange.bind (this, [this] (juce::Range<int> range)
                        { stepRangeSlider->setMinAndMaxValues (range.getStart(), range.getEnd(), juce::dontSendNotification); });
    s.robotEnabled.bind (this, [this] (bool on)
                         { robotButton->setToggleState (on, juce::dontSendNotification); });
    s.humanEnabled.bind (this, [this] (bool on)
                         { humanButton->setToggleState (on, juce::dontSendNotification); });
}

//==================================================================================================
void KWSequencerPanel::updateNoteHighlights()
{
    const auto diceRoot = manager.dice.root.getValue();

    // Read again under their locks: the delivered copy may already be older than the value.
    auto key = soundingKeyOf (manager.renderer.playedChord.getValue(), diceRoot);

    // A played chord takes precedence; the sequencer's chord counts only when no played chord
    // sounds. With neither, -1 reaches the selector.
    if (key < 0)
        key = soundingKeyOf (manager.renderer.sequencerChord.getValue(), diceRoot);

    noteSelector->setSoundingKey (key);
}

// Fits everything that depends on the step count to its current value. It may run more than once
// for the same change: when the count and range already fit, it writes neither.
void KWSequencerPanel::stepsChanged()
{
    const auto n = manager.sequencer.steps.getValue();

    // A slider needs a range of some width; a sequence of one step (from a loaded state) keeps 0..1.
    stepRangeSlider->setRange (0.0, (double) juce::jmax (1, n - 1), 1.0);
    stepRangeSlider->repaint();

    // A pattern cannot hold more chords than steps, so the step count is the box's upper limit,
    // and at least 1.
    chordsCountBox->setRange ({ 1, juce::jmax (1, n) });

    // Lowered without an undo record of its own, because sliderBoxChanged has stored the old count
    // at the start of the edit.
    if (manager.sequencer.chordsCount.getValue() > n)
        manager.sequencer.chordsCount.setValue (n, notifyOnly);

    const auto range = manager.sequencer.activeRange.getValue();
    // The end is limited first, then the start against that end, so the two cannot cross. When 16
    // steps become 8, a range of 4 to 15 turns into 4 to 7, and 10 to 15 shrinks to the single
    // step 7. A negative end counts as 0.
    const auto end = range.getEnd() < 0 ? 0 : juce::jmin (range.getEnd(), n - 1);
    const auto start = juce::jmax (0, juce::jmin (range.getStart(), end));

    // Written only when something moved, which spares the listeners a notification for an
    // unchanged range.
    if (start != range.getStart() || end != range.getEnd())
        manager.sequencer.activeRange.setValue (juce::Range<int> (start, end), notifyOnly);
}

// Brings the panel into line with the on/off value: switch, cover, title glow, dice button and
// note presets. It is bound to the value, so writes from elsewhere that notify pass through here
// as well as clicks on the switch.
void KWSequencerPanel::sequencerEnabledChanged (bool enabled)
{
    onOffSwitch->setSelectedIndex (enabled ? 1 : 0);

    // The cover's ring and chord name animate only while they show.
    sequencerMask->setVisible (! enabled);
    ringBacking->setVisible (! enabled);
    sequencerMask->getCircle().setEnabled (! enabled);
    sequencerMask->getNameDisplay().setEnabled (! enabled);

    titleGlow->setGlowProperties (3.0f, enabled ? juce::Colours::white.withAlpha ((juce::uint8) 0x33) : juce::Colours::transparentWhite);
    titleLabel->repaint();

    // The dice button lies above the cover and would still take clicks while the sequencer is off,
    // so it has to be disabled itself.
    diceButton->setEnabled (enabled);

    // Closing the note presets goes through the button's click, which clears their flag.
    if (! enabled)
        notePresetsButton->setToggleState (false, juce::sendNotificationSync);

    // paint draws a shadow under the selected half of the switch, so the panel behind the switch
    // must be redrawn too.
    repaint();
}

void KWSequencerPanel::noteProgressionChanged (const KWNoteProgression& progression)
{
    // Notes and mode live in one value, so a change of either refreshes both controls. The repaint
    // moves the shadow under the selected half of the PROG/RAND switch.
    noteSelector->setSelectedKeys (progression.notes);
    progRandSwitch->setSelectedIndex (progression.randomize ? 1 : 0);
    repaint();
}

void KWSequencerPanel::rhythmicPresetChanged (int index)
{
    const auto rhythm = manager.presetsManager.getRhythmicPreset (index);

    if (rhythm.name != rhythmButton->getButtonText())
    {
        rhythmButton->setButtonText (rhythm.name);
        rhythmButton->repaint();
    }

    // Only preset 0 leaves the chord count open to the user. With any other index the mask dims
    // the box and takes its clicks.
    chordsCountMask->setVisible (index != 0);
}

//==================================================================================================
void KWSequencerPanel::multiButtonChanged (KWMultiButton<2>* source, int selectedIndex)
{
    if (source == onOffSwitch.get())
    {
        manager.sequencer.enabled.setValue (selectedIndex == 1, notifyAndUndo);
    }
    else if (source == progRandSwitch.get())
    {
        // Puts the progression write and any undoable writes of the roll into one undo step. The
        // progression must be stored before the roll, which gets no arguments and so has to find
        // the new mode in the model.
        KWUndoManager::ScopedTransaction transaction (manager.undoManager);

        // Works on a copy of the whole value, so the selected notes survive a change of mode.
        auto progression = manager.sequencer.noteProgression.getValue();
        progression.randomize = selectedIndex != 0;
        manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
        manager.dice.rollSequenceNotes();
    }
}

void KWSequencerPanel::sliderBoxValueChanged (KWSliderBox* box)
{
    sliderBoxChanged (box, false);
}

void KWSequencerPanel::sliderBoxEditStarted (KWSliderBox* box)
{
    sliderBoxChanged (box, true);
}

// Common path of both box callbacks. With start true the write is recorded for undo, so undoing
// returns to the value from before the edit; the later values of the same edit are only notified
// and add no undo steps.
void KWSequencerPanel::sliderBoxChanged (KWSliderBox* box, bool start)
{
    auto& s = manager.sequencer;
    const auto v = box->getValue();

    if (box == stepsBox.get())
    {
        if (start)
        {
            // The repairs stepsChanged makes (notify alone) undo with the step count.
            KWUndoManager::ScopedTransaction transaction (manager.undoManager);
            // The old count and range must be recorded before the steps are written, because that
            // write notifies stepsChanged, which may cut both. With 12 chords in 16 steps, going
            // to 8 steps cuts the count to 8, and one undo restores 16 and 12.
            manager.undoManager.addAction (s.chordsCount, s.chordsCount.getValue());
            manager.undoManager.addAction (s.activeRange, s.activeRange.getValue());
            s.steps.setValue (v, notifyAndUndo);
        }
        else
        {
            s.steps.setValue (v, notifyOnly);
            // A second pass after the bound one is harmless, as it finds the values already
            // fitting.
            stepsChanged();
        }
    }
    else if (box == chordsCountBox.get())
    {
        if (start)
        {
            KWUndoManager::ScopedTransaction transaction (manager.undoManager);
            s.chordsCount.setValue (v, notifyAndUndo);
        }
        else
        {
            s.chordsCount.setValue (v, notifyOnly);
        }
    }
    else if (box == cyclesBox.get())
    {
        // The cycle count has no dependent values, so the flags alone tell the start of an edit
        // from its later changes.
        s.infinityCycles.setValue (v, start ? notifyAndUndo : notifyOnly);
    }
}

void KWSequencerPanel::sliderBoxIconClicked (KWSliderBox* box)
{
    if (box == cyclesBox.get())
        manager.sequencer.infinityEnabled.setValue (cyclesBox->getIconButton().getToggleState(), notifyAndUndo);
}

void KWSequencerPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box != noteLengthBox.get())
        return;

    // The index equals the note length value, because the box was filled in the order of
    // noteLengthNames. It is -1 when nothing is selected, and the range check then keeps it out of
    // the model.
    const auto index = noteLengthBox->getSelectedItemIndex();

    // Stored and recorded for undo without telling the listeners; the renderer reads it per block.
    if (juce::isPositiveAndBelow (index, (int) noteLengthNames.size()))
        manager.sequencer.noteLength.setValue ((KWNoteLength) index, undoableOnly);
}

// Sends each click to the value or operation behind the button. Visibility flags are written
// without undo, while changes to the pattern are undoable. The rotate buttons have no branch here,
// since mouseDown handles them.
void KWSequencerPanel::buttonClicked (juce::Button* button)
{
    auto& s = manager.sequencer;
    auto& adapter = manager.dice.adapter;

    if (button == diceButton.get())
    {
        manager.dice.generateSequence (true);
    }
    else if (button == notePresetsButton.get())
    {
        // Also reached when sequencerEnabledChanged switches the toggle off with a notification;
        // the flag then becomes false here.
        manager.notePresetsVisible.setValue (notePresetsButton->getToggleState(), notifyOnly);
    }
    else if (button == rhythmButton.get())
    {
        manager.rhythmicPresetsVisible.setValue (rhythmButton->getToggleState(), notifyOnly);
    }
    else if (button == padsButton.get())
    {
        // Can only open the pads view: this button does not toggle, so there is no state to copy.
        manager.padsVisible.setValue (true, notifyOnly);
    }
    else if (button == robotButton.get())
    {
        s.robotEnabled.setValue (robotButton->getToggleState(), notifyAndUndo);
    }
    else if (button == humanButton.get())
    {
        s.humanEnabled.setValue (humanButton->getToggleState(), notifyAndUndo);
    }
    else if (button == copyRobotButton.get())
    {
        // A selected step would otherwise name a chord that the copy replaces.
        adapter.deselectStep();
        // Replaces all of humanChords with zadurOzazid; the other copy button goes the opposite
        // way. The source stays as it is, and the overwritten chords come back with undo.
        s.humanChords.setValue (s.zadurOzazid.getValue(), notifyAndUndo);
    }
    else if (button == copyHumanButton.get())
    {
        adapter.deselectStep();
        s.zadurOzazid.setValue (s.humanChords.getValue(), notifyAndUndo);
    }
    else if (button == clearRobotButton.get())
    {
        adapter.deselectStep();
        // An empty value clears all the chords at once, as a single undoable write.
        s.zadurOzazid.setValue ({}, notifyAndUndo);
    }
    else if (button == clearHumanButton.get())
    {
        adapter.deselectStep();
        s.humanChords.setValue ({}, notifyAndUndo);
    }
}

// Writes the slider's thumbs to the model as step indices. The slider moves in whole steps, so the
// casts lose nothing, and the end is kept from falling below the start. The caller chooses whether
// the write is recorded for undo.
void KWSequencerPanel::storeActiveRangeFromSlider (int writeFlags)
{
    const auto low = (int) stepRangeSlider->getMinValue();
    const auto high = juce::jmax (low, (int) stepRangeSlider->getMaxValue());
    manager.sequencer.activeRange.setValue (juce::Range<int> (low, high), writeFlags);
}

// Records the undo step for the whole drag; rangeSliderValuesChanged then follows the thumbs with
// notifications alone, so one undo takes back the full drag.
void KWSequencerPanel::rangeSliderDragStarted (KWRangeSlider* slider)
{
    if (slider == stepRangeSlider.get())
        storeActiveRangeFromSlider (notifyAndUndo);
}

void KWSequencerPanel::rangeSliderValuesChanged (KWRangeSlider* slider)
{
    if (slider == stepRangeSlider.get())
        storeActiveRangeFromSlider (notifyOnly);
}

void KWSequencerPanel::rangeSliderDoubleClicked (KWRangeSlider* slider)
{
    if (slider != stepRangeSlider.get())
        return;

    const auto steps = manager.sequencer.steps.getValue();
    // Selects all steps again, 0 to 15 for 16 steps. Fewer than two steps give 0 to 0, so the end
    // does not become negative.
    manager.sequencer.activeRange.setValue (juce::Range<int> (0, steps < 2 ? 0 : steps - 1), notifyAndUndo);
}

void KWSequencerPanel::noteSelectionChanged (KWChordNoteSelector* source)
{
    if (source != noteSelector.get())
        return;

    // The preset mark, the new notes and the roll's undoable writes share one transaction, so one
    // undo takes them back together. As with the mode switch, the notes are stored before the roll
    // that needs them.
    KWUndoManager::ScopedTransaction transaction (manager.undoManager);

    auto progression = manager.sequencer.noteProgression.getValue();
    progression.setNotes (noteSelector->getSelectedKeys());

    // A hand-made selection is the user's own, even when it equals a factory preset.
    manager.sequencer.notePreset.setValue (-1, notifyAndUndo);
    manager.sequencer.noteProgression.setValue (progression, notifyAndUndo);
    manager.dice.rollSequenceNotes();
}

//==================================================================================================
void KWSequencerPanel::mouseDown (const juce::MouseEvent& e)
{
    // The listeners were added with nested children included, so a press may arrive from the image
    // inside a button; a child of the button counts as the button.
    const auto pressedOn = [&e] (juce::Component& button)
    {
        return e.eventComponent == &button || button.isParentOf (e.eventComponent);
    };

    if (pressedOn (*rotateLeftButton))
    {
        // The first shift happens at once on the press, and the repeats follow from the timer.
        // rotateDirection tells each tick which way to go.
        manager.sequencer.shiftPatternsLeft();
        rotateDirection = -1;
    }
    else if (pressedOn (*rotateRightButton))
    {
        manager.sequencer.shiftPatternsRight();
        rotateDirection = 1;
    }
    else
    {
        // Presses on the panel itself arrive here too and must not start a repeat.
        return;
    }

    startRepeat();
}

// Runs for a release on the panel as well as on a rotate button. Stopping when nothing repeats
// does no harm, so the source is not checked.
void KWSequencerPanel::mouseUp (const juce::MouseEvent&)
{
    rotateDirection = 0;
    stopRepeat();
}

void KWSequencerPanel::timerCallback()
{
    // A tick that comes after the release finds direction 0 and shifts nothing.
    if (rotateDirection < 0)
        manager.sequencer.shiftPatternsLeft();
    else if (rotateDirection > 0)
        manager.sequencer.shiftPatternsRight();
}

// A repeatTimer, when there is one, replaces the panel's own timer. The choice is made again in
// stopRepeat, so repeatTimer must not change while a button is held, or the stop would go to a
// timer that was never started.
void KWSequencerPanel::startRepeat()
{
    if (repeatTimer != nullptr)
        repeatTimer->startRepeating (rotateRepeatMilliseconds);
    else
        startTimer (rotateRepeatMilliseconds);
}

void KWSequencerPanel::stopRepeat()
{
    if (repeatTimer != nullptr)
        repeatTimer->stopRepeating();
    else
        stopTimer();
}

//==================================================================================================
void KWSequencerPanel::resized()
{
    const auto area = getLocalBounds();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // Positions and sizes are fractions of the panel, so the layout scales with it in both
    // directions.
    const auto place = [&area] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds (KWLayout::proportional (area, x, y, w, h));
    };

    place (*titleLabel, 0.068f, 0.012f, 0.0816f, 0.19f);
    {
        // The label's side borders are fixed pixels while its width follows the panel: on a small
        // panel they give way first, then the font shrinks, so the title is never cut short.
        const auto font = fontBold (0.053f * H, 0.1f);
        const auto text = titleLabel->getText();
        const auto squeeze = juce::Font::getDefaultMinimumHorizontalScaleFactor();
        const auto labelWidth = titleLabel->getWidth();
        auto side = titleSideBorder;

        // Gives up one border pixel a side until the text, squeezed as far as JUCE allows by
        // default, fits with 2% to spare. In an 80-pixel label a border of 5 allows 68.6 pixels of
        // text and a border of 4 allows 70.56. It stops at 1 even if the text is still too wide.
        while (side > 1 && font.getStringWidthFloat (text) * squeeze > 0.98f * (float) (labelWidth - 2 * side))
            --side;

        titleLabel->setBorderSize ({ 1, side, 1, side });
        // Whatever the borders could not gain is left to the font, fitted to the width that
        // remains.
        titleLabel->setFont (fontFittingWidth (font, text, (float) (labelWidth - 2 * side), squeeze));
    }
    place (*padsButton, 0.946f, 0.023f, 0.048f, 0.176f);
    place (*onOffSwitch, 0.171f, 0.0417f, 0.093f, 0.126f);
    place (*stepsBox, 0.063f, 0.23f, 0.093f, 0.126f);
    place (*noteLengthBox, 0.172f, 0.23f, 0.093f, 0.126f);
    place (*progRandSwitch, 0.278f, 0.23f, 0.095f, 0.126f);
    place (*chordsCountBox, 0.735f, 0.23f, 0.095f, 0.126f);
    place (*cyclesBox, 0.843f, 0.23f, 0.095f, 0.126f);
    place (*rhythmButton, 0.735f, 0.042f, 0.178f, 0.126f);
    place (*noteSelector, 0.3881f, 0.112f, 0.226f, 0.265f);
    place (*notePresetsButton, 0.616f, 0.257f, 0.0235f, 0.0966f);
    place (*rotateLeftButton, 0.03f, 0.447f, 0.0115f, 0.0408f);
    place (*stepRangeSlider, 0.0635f, 0.442f, 0.8735f, 0.051f);
    place (*rotateRightButton, 0.958f, 0.447f, 0.0115f, 0.0408f);
    place (*robotButton, 0.023278f, 0.5575f, 0.026f, 0.12f);
    place (*humanButton, 0.022f, 0.729f, 0.0245f, 0.12f);
    place (*copyRobotButton, 0.959f, 0.5984f, 0.0085f, 0.0531f);
    place (*copyHumanButton, 0.959f, 0.7678f, 0.0085f, 0.0531f);
    place (*clearRobotButton, 0.9815f, 0.5984f, 0.0095f, 0.0531f);
    place (*clearHumanButton, 0.9815f, 0.7678f, 0.0095f, 0.0531f);
    place (*grid, 0.0629f, 0.595f, 0.879f, 0.3184f);
    // Has to come before the next line: setting the bounds lays out the cover's children, and the
    // backing is placed by the ring's new position.
    sequencerMask->setBounds (area);
    // The ring's bounds are converted from the cover's coordinates to the panel's, then cut to the
    // cover. At a height of 300 the ring starts at -6, so the backing keeps the 294 pixels that
    // lie inside.
    ringBacking->setBounds (getLocalArea (sequencerMask.get(), sequencerMask->getCircle().getBounds()).getIntersection (sequencerMask->getBounds()));

    // The dice button stays square by taking the smaller of a width and a height fraction: at 1200
    // by 300 these are 52 and 51, so the side is 51.
    const auto side = juce::jmax (0, juce::jmin ((int) (0.044f * W), (int) (0.171f * H)));
    diceButton->setBounds ((int) (0.0084f * W), (int) (0.023f * H), side, side);

    // Follows the chord count box, which must already be placed, and reaches one pixel beyond it
    // on each side.
    chordsCountMask->setBounds (chordsCountBox->getBounds().expanded (1));
}

// Draws what lies behind the controls: the die and the soft shadows. JUCE paints children after
// their parent, so the controls cover the middle of each shadow.
void KWSequencerPanel::paint (juce::Graphics& g)
{
    const auto reference = getLocalBounds().toFloat();
    const auto H = reference.getHeight();
    const auto dice = diceButton->getBounds().toFloat();
    const auto bw = dice.getWidth();
    const auto bh = dice.getHeight();

    // The die drawn around and behind the dice button.
    const auto s = juce::jmax (0.0f, juce::jmin (bw + 0.869f * bh, bh + 0.869f * bh));
    iconDiceSequencer()->drawWithin (g, { dice.getX() - 0.466f * bw, dice.getY() - 0.065f * bh, s, s }, juce::RectanglePlacement::fillDestination, 1.0f);

    auto title = titleLabel->getBounds().toFloat();
    // Trims the label's rectangle to a band around the text, so that the shadow hugs the title. At
    // a height of 300 it takes 16.2 off the top and the bottom; the limit keeps the height from
    // going negative.
    title = title.withY (title.getY() + 0.054f * H).withHeight (juce::jmax (0.0f, title.getHeight() - 0.108f * H));
    drawRoundedShadow (g, title, reference, 0.1f, 16.0f, false);
    drawRoundedShadow (g, dice.translated (-0.09f * bw, 0.055f * bh), reference, 0.2f, 16.0f, true);
    drawRoundedShadow (g, padsButton->getBounds().toFloat(), reference, 0.2f, 16.0f, true);

    for (auto* multi : { progRandSwitch.get(), onOffSwitch.get() })
    {
        auto b = multi->getBounds().toFloat();
        // Only the selected half gets a shadow, the left one for index 0 and otherwise the right
        // one. The handlers that change a selection therefore repaint the whole panel.
        const auto half = multi->getSelectedIndex() == 0 ? b.removeFromLeft (0.5f * b.getWidth()) : b.withTrimmedLeft (0.5f * b.getWidth());
        drawRoundedShadow (g, half, reference, 0.2f, 16.0f, true);
    }
}
