/*
 * Keeps a panel of arpeggiator controls and the model's values in step in both directions. User
 * actions arrive in the listener methods, which write to the model; the bindings made in
 * connectModel bring model changes back to the controls. Button states and the swing value are set
 * without notification, so an update from the model does not return as a user edit. Where an edit
 * moves the target or takes an undo snapshot, that comes before the write, because the write goes
 * to whatever chord is the target at that moment.
 */
#include "panels/chord/KWArpEditor.h"

#include "core/KWTheoryTables.h"
#include "engine/KWDiceModel.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;
} // namespace

KWArpEditor::KWArpEditor (KWDiceModel& diceModel)
    : dice (diceModel)
    , infinityButton (iconInfinitySmall (true), iconInfinitySmall (false), true, false)
    , triggerButton (iconTriggerLight (true), iconTriggerLight (false), true, false)
{
    infinityButton.imagePercent = 25;
    triggerButton.imagePercent = 42;

    // Item ids start at 1, while the rest of the editor addresses items by index from 0. The index
    // is also the KWNoteLength value and the bit in the allowed set, so the order of the names
    // matters.
    for (int i = 0; i < numNoteLengths; ++i)
        noteLengthCombo.addItem (i + 1, noteLengthNames[(size_t) i], true);

    noteLengthCombo.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    noteLengthCombo.setColour (juce::TextButton::textColourOnId, KWColours::text);

    swingSlider.setLookAndFeel (&swingSliderLookAndFeel);
    // Whole steps from 0 to 127, so the cast to int in sliderValueChanged loses nothing.
    swingSlider.setRange (0.0, 127.0, 1.0);

    infinityButton.addListener (this);

    for (int i = 0; i < numModes; ++i)
    {
        auto& b = modeButtons[(size_t) i];
        b.setButtonText (arpeggiatorModeNames[(size_t) i]);
        b.setLookAndFeel (&modeButtonLookAndFeel);
        b.addListener (this);
        addAndMakeVisible (b);
    }

    noteLengthCombo.addListener (this);
    triggerButton.addListener (this);
    swingSlider.addListener (this);

    addAndMakeVisible (infinityButton);
    addAndMakeVisible (noteLengthCombo);
    addAndMakeVisible (triggerButton);
    addAndMakeVisible (swingSlider);

    // Connected last, when the combo box has its items and the buttons are set up, so that a
    // callback finds complete controls.
    connectModel();
}

KWArpEditor::~KWArpEditor()
{
    // Components refer to a look-and-feel without owning it. Both are detached here, before the
    // members holding them are destroyed.
    swingSlider.setLookAndFeel (nullptr);

    for (auto& b : modeButtons)
        b.setLookAndFeel (nullptr);
}

juce::TextButton* KWArpEditor::getModeButton (int mode) noexcept
{
    return juce::isPositiveAndBelow (mode, numModes) ? &modeButtons[(size_t) mode] : nullptr;
}

// Enum values are passed on as plain ints and used as indexes of the mode buttons and combo items,
// so the enums and the name tables must keep the same order. Each binding is made in the name of
// this editor and captures it, so the callbacks must not outlive it.
void KWArpEditor::connectModel()
{
    auto& adapter = dice.adapter;

    adapter.arpeggiatorMode.bind (this, [this] (KWArpeggiatorMode m)
                                  { onModeChanged ((int) m); });
    adapter.arpeggiatorModeInfinity.bind (this, [this] (bool on)
                                          { onModeInfinityChanged (on); });
    adapter.arpeggiatorNoteLength.bind (this, [this] (KWNoteLength l)
                                        { onNoteLengthChanged ((int) l); });
    dice.arpeggiatorNoteLengthTriggered.bind (this, [this] (std::bitset<12> allowed)
                                              { onNoteLengthsTriggeredChanged (allowed); });
    adapter.arpeggiatorNoteLengthTrigger.bind (this, [this] (bool on)
                                               { onNoteLengthTriggerChanged (on); });
    adapter.arpeggiatorSwing.bind (this, [this] (int swing)
                                   { onSwingChanged (swing); });
}

void KWArpEditor::onModeChanged (int mode)
{
    // All buttons go dark first, so at most one is lit. A mode outside 0..5 finds no button and
    // leaves them all dark.
    for (auto& b : modeButtons)
        b.setToggleState (false, juce::dontSendNotification);

    if (auto* b = getModeButton (mode))
        b->setToggleState (true, juce::dontSendNotification);
}

void KWArpEditor::onModeInfinityChanged (bool on)
{
    infinityButton.setToggleState (on, juce::dontSendNotification);
}

void KWArpEditor::onNoteLengthChanged (int noteLength)
{
    noteLengthCombo.setSelectedIndex (noteLength);
}

void KWArpEditor::onNoteLengthsTriggeredChanged (std::bitset<12> allowed)
{
    // Bit j belongs to item j, the same mapping that checkableComboBoxItemChecked uses in the
    // other direction; the two have to change together.
    for (int j = 0; j < numNoteLengths; ++j)
        noteLengthCombo.setItemCheckedSilently (j, allowed[(size_t) j]);
}

void KWArpEditor::onNoteLengthTriggerChanged (bool on)
{
    triggerButton.setToggleState (on, juce::dontSendNotification);
}

void KWArpEditor::onSwingChanged (int swing)
{
    swingSlider.setValue (swing, juce::dontSendNotification);
}

void KWArpEditor::moveToPlayingStep()
{
    // With any other kind of selection the target stays as it is, so an edit reaches the chord the
    // user chose.
    if (dice.adapter.getSelectionKind() == KWChordConfigurationAdapter::sequencerChordKind)
        dice.adapter.selectPlayingStep();
}

//==================================================================================================
void KWArpEditor::buttonClicked (juce::Button* button)
{
    auto& adapter = dice.adapter;

    if (button == &infinityButton)
    {
        // The snapshot is taken before the write so that undo brings back the old value; in the
        // reverse order it would hold the new one. The button's toggle state supplies the value to
        // store.
        adapter.snapshotForUndo();
        adapter.arpeggiatorModeInfinity.setValue (infinityButton.getToggleState(), notifyOnly);
        return;
    }

    if (button == &triggerButton)
    {
        adapter.snapshotForUndo();
        adapter.arpeggiatorNoteLengthTrigger.setValue (triggerButton.getToggleState(), notifyOnly);
        return;
    }

    for (int i = 0; i < numModes; ++i)
    {
        // The button is recognised by its address in the array, and its position there is the mode
        // to store.
        if (button != &modeButtons[(size_t) i])
            continue;

        // The mode buttons do not toggle themselves: the binding lights the model's mode.
        moveToPlayingStep();
        // Taken after the move and before the write, so the snapshot shows the chord about to be
        // edited with its old mode.
        adapter.snapshotForUndo();
        adapter.arpeggiatorMode.setValue ((KWArpeggiatorMode) i, notifyOnly);
        return;
    }
}

void KWArpEditor::checkableComboBoxItemChecked (KWCheckableComboBox*)
{
    // The whole set is rebuilt from the checks instead of flipping one bit, so the model matches
    // what the list shows. Undo is requested by the write flag here, as this value belongs to the
    // dice model and not to the adapter.
    std::bitset<12> allowed;

    for (int j = 0; j < numNoteLengths; ++j)
        allowed[(size_t) j] = noteLengthCombo.isItemChecked (j);

    dice.arpeggiatorNoteLengthTriggered.setValue (allowed, notifyAndUndo);
}

void KWArpEditor::checkableComboBoxSelectionChanged (KWCheckableComboBox*)
{
    const auto index = noteLengthCombo.getSelectedIndex();

    // An index outside 0..11, such as -1 for no selection, leaves before the target is moved, so
    // it has no effect at all.
    if (! juce::isPositiveAndBelow (index, numNoteLengths))
        return;

    // Choosing a rate records no undo step.
    moveToPlayingStep();
    dice.adapter.arpeggiatorNoteLength.setValue ((KWNoteLength) index, notifyOnly);
}

void KWArpEditor::checkableComboBoxAllToggled (KWCheckableComboBox*)
{
    // Every length is inverted rather than set alike: with lengths 0, 1 and 2 allowed, the other
    // nine are allowed afterwards. The checks follow through the binding.
    const auto inverted = ~dice.arpeggiatorNoteLengthTriggered.getValue();
    dice.arpeggiatorNoteLengthTriggered.setValue (inverted, notifyAndUndo);
}

void KWArpEditor::sliderDragStarted (juce::Slider*)
{
    // The whole swing drag is one undo step.
    moveToPlayingStep();
    // One snapshot at the start covers the drag, since sliderValueChanged writes each value on the
    // way without taking another.
    dice.adapter.snapshotForUndo();
}

void KWArpEditor::sliderValueChanged (juce::Slider*)
{
    dice.adapter.arpeggiatorSwing.setValue ((int) swingSlider.getValue(), notifyOnly);
}

//==================================================================================================
void KWArpEditor::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    infinityButton.setBoundsRelative (0.0621f, 0.1778f, 0.0864f, 0.1495f);

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    // The gap is 1% of the height but at least one pixel: a height of 300 gives 3, and a height of
    // 60 gives 1 instead of 0.6.
    const auto gap = juce::Grid::Px (juce::jmax (1.0f, 0.01f * H));
    grid.rowGap = gap;
    grid.columnGap = gap;

    for (int i = 0; i < numModes; ++i)
        grid.items.add (juce::GridItem (modeButtons[(size_t) i]).withArea (i / 3 + 1, i % 3 + 1));

    grid.performLayout ({ juce::roundToInt (0.203f * W), juce::roundToInt (0.183f * H), juce::roundToInt (0.7212f * W), juce::roundToInt (0.3144f * H) });

    noteLengthCombo.setBoundsRelative (0.203f, 0.5851f, 0.2303f, 0.1443f);
    triggerButton.setBoundsRelative (0.447f, 0.5825f, 0.0864f, 0.1469f);
    swingSlider.setBoundsRelative (0.177f, 0.8196f, 0.7727f, 0.0773f);
}

void KWArpEditor::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const juce::Rectangle<float> reference (0.0f, 0.0f, W, H);

    // A component paints before its children, so these shadows lie beneath the buttons. They take
    // the buttons' current bounds and therefore follow resized().
    drawRoundedShadow (g, infinityButton.getBounds().toFloat(), reference, 0.2f, 16.0f, true);
    drawRoundedShadow (g, triggerButton.getBounds().toFloat(), reference, 0.2f, 16.0f, true);

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.05f * H, 0.1f));
    // Both labels are right-aligned to an edge at 15.3% of the width, left of the controls they
    // name. At a width of 400 the text ends at 61, while the swing slider begins near 71 and the
    // rate box near 81.
    g.drawFittedText ("RATE", { 0, juce::roundToInt (0.6366f * H), juce::roundToInt (0.153f * W), juce::roundToInt (0.0412f * H) }, juce::Justification::centredRight, 1, 1.0f);
    g.drawFittedText ("SWING", { 0, juce::roundToInt (0.8351f * H), juce::roundToInt (0.153f * W), juce::roundToInt (0.0438f * H) }, juce::Justification::centredRight, 1, 1.0f);
}
