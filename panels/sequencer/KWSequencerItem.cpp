/*
 * One list row turns the events of its three controls into calls to its registered listeners.
 * Button clicks, combo box changes and the MIDI button's drag callback each end in a notify
 * method, and these share callListeners, which copes with a listener that deletes the row. Nothing
 * may touch the row after a notify call has returned.
 */
#include "panels/sequencer/KWSequencerItem.h"

KWSequencerItem::MidiButton::MidiButton()
    : juce::TextButton ("MIDI")
{
}

void KWSequencerItem::MidiButton::mouseDown (const juce::MouseEvent& e)
{
    // Rearmed on each press, so the next drag reports again.
    dragStartedThisPress = false;
    juce::TextButton::mouseDown (e);
}

void KWSequencerItem::MidiButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDrag (e);

    if (dragStartedThisPress || ! e.mouseWasDraggedSinceMouseDown())
        return;

    // Set before the callback, which may delete the row and this button with it; a write
    // afterwards could hit freed memory.
    dragStartedThisPress = true;

    if (onDragStart != nullptr)
        onDragStart();
}

//==================================================================================================
KWSequencerItem::KWSequencerItem()
{
    padCombo.addItem ("-", 1);

    // JUCE reserves item ID 0 for no selection, so "-" takes 1 and number i takes i + 1.
    for (int i = 1; i <= 16; ++i)
        padCombo.addItem (juce::String (i), i + 1);

    // Listener lists rather than onChange/onClick: a handler may delete this row, and the
    // controls check for that after each listener.
    padCombo.addListener (this);
    midiButton.addListener (this);
    deleteButton.addListener (this);
    midiButton.onDragStart = [this]
    { notifyMidiDragStarted(); };

    midiButton.setTooltip ("Click to export, drag to drop as a MIDI file");
    deleteButton.setTooltip ("Delete");

    addAndMakeVisible (padCombo);
    addAndMakeVisible (midiButton);
    addAndMakeVisible (deleteButton);
}

KWSequencerItem::~KWSequencerItem() = default;

// Walks a local copy of the list, which stays valid if a listener changes the list or deletes the
// row. The safe pointer turns null on deletion, and the loop then ends before it passes on a dead
// row.
template <typename Call>
void KWSequencerItem::callListeners (Call&& call)
{
    const juce::Component::SafePointer<KWSequencerItem> alive (this);
    const auto toCall = listeners;

    for (int i = toCall.size(); --i >= 0;)
    {
        call (*toCall.getUnchecked (i));

        if (alive == nullptr)
            return;
    }
}

void KWSequencerItem::notifyPadIndexChanged()
{
    callListeners ([this] (Listener& l)
                   { l.padIndexChanged (this); });
}

void KWSequencerItem::notifyMidiDragStarted()
{
    callListeners ([this] (Listener& l)
                   { l.midiDragStarted (this); });
}

void KWSequencerItem::notifyExportClicked()
{
    callListeners ([this] (Listener& l)
                   { l.exportClicked (this); });
}

void KWSequencerItem::notifyDeleteClicked()
{
    callListeners ([this] (Listener& l)
                   { l.deleteClicked (this); });
}

void KWSequencerItem::buttonClicked (juce::Button* button)
{
    if (button == &midiButton)
        notifyExportClicked();
    else if (button == &deleteButton)
        notifyDeleteClicked();
}

void KWSequencerItem::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &padCombo)
        return;

    // Stored before the listeners run, so they can read it from the item. Choosing "-" (index 0)
    // gives -1 and "16" (index 16) gives 15.
    padIndex = padCombo.getSelectedItemIndex() - 1;
    notifyPadIndexChanged();
}

void KWSequencerItem::paint (juce::Graphics& g)
{
    const auto text = findColour (juce::ListBox::textColourId);
    g.setColour (loaded ? text.interpolatedWith (juce::Colours::orange, 0.8f) : text);
    g.setFont (juce::Font (14.0f));

    auto area = getLocalBounds().reduced (8, 0);
    area.removeFromRight (getHeight() * 2 + 60);
    g.drawFittedText (name, area, juce::Justification::centredLeft, 1);
}

void KWSequencerItem::resized()
{
    auto area = getLocalBounds();
    // Cut from the right edge inwards: delete, then MIDI, then the combo box.
    deleteButton.setBounds (area.removeFromRight (getHeight()).reduced (2));
    midiButton.setBounds (area.removeFromRight (getHeight() + 16).reduced (2));
    padCombo.setBounds (area.removeFromRight (56).reduced (2));
}
