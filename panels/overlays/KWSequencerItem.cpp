/*
 * Forwards what the user does in a preset row to its listeners, without touching the stored
 * presets. Combo changes, button clicks and drags each end in a notify method, and these share
 * callListeners, which copes with a listener that deletes the row. The MIDI button reports by two
 * routes: as a button for clicks, and through mouseDown and mouseDrag for drags.
 */
#include "panels/overlays/KWSequencerItem.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

namespace
{
// Also the number of slots: they run from 0 to 15, so 16 is the first value that names none.
constexpr int noSlot = 16;
}

KWSequencerItem::KWSequencerItem()
{
    // Clicks on the row itself go to the list box underneath: it selects and double-clicks rows.
    setInterceptsMouseClicks (false, true);

    padCombo.setLookAndFeel (&padComboLookAndFeel);
    // Item IDs start at 1 because a JUCE combo box reserves 0 for no selection.
    padCombo.addItem ("-", 1);

    for (int i = 1; i <= noSlot; ++i)
        padCombo.addItem (juce::String (i), i + 1);

    arrowGlyph.setImages (iconKeyboardArrowLeft (false));
    dragButton.setImages (iconMidiSocket (false), nullptr, iconMidiSocket (true));
    deleteButton.setImages (iconDelete (false), nullptr, iconDelete (true));

    // Listener lists rather than onChange/onClick: a handler may delete this row, and the
    // controls check for that after each listener.
    padCombo.addListener (this);
    dragButton.addListener (this);
    deleteButton.addListener (this);
    dragButton.addMouseListener (this, false);

    dragButton.setTooltip ("Click to export, drag to drop as a MIDI file");
    deleteButton.setTooltip ("Delete");

    addAndMakeVisible (padCombo);
    addAndMakeVisible (arrowGlyph);
    addAndMakeVisible (dragButton);
    addAndMakeVisible (deleteButton);
}

KWSequencerItem::~KWSequencerItem()
{
    padCombo.setLookAndFeel (nullptr);
}

void KWSequencerItem::addListener (Listener* listener)
{
    // A recycled row is handed the same listener at each refresh; a second entry would report each
    // event twice.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

// The pointer copy and the weak reference live on the stack, so the loop can still test them after
// a listener has deleted the row and its own listener array with it.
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
    if (button == &dragButton)
        notifyExportClicked();
    else if (button == &deleteButton)
        notifyDeleteClicked();
}

void KWSequencerItem::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &padCombo)
        return;

    const auto position = padCombo.getSelectedItemIndex();

    // No selection (-1) is not a slot either.
    if (position < 0)
        return;

    // Position 0 is "-" and gives 16; position 5, shown as "5", gives slot 4.
    padIndex = position == 0 ? noSlot : position - 1;
    // Has to stay last, as the row may be gone when it returns.
    notifyPadIndexChanged();
}

void KWSequencerItem::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &dragButton)
        dragStartedThisPress = false;
}

void KWSequencerItem::mouseDrag (const juce::MouseEvent& e)
{
    // The press must first move past the framework's drag distance, so a shaky click stays a click.
    if (e.eventComponent != &dragButton || dragStartedThisPress || ! e.mouseWasDraggedSinceMouseDown())
        return;

    // Set before notifying: further drag events may arrive while the file is being dragged, and
    // the row may not survive the call.
    dragStartedThisPress = true;
    notifyMidiDragStarted();
}

void KWSequencerItem::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (selected ? KWColours::accent : KWColours::text);
    g.setFont (fontBold (0.51f * H, 0.1f));
    // The text starts right of the arrow: in a row 40 high the arrow ends near 115 and the name
    // begins at 172. The width is clamped to 0 for rows narrower than that.
    g.drawFittedText (name,
                      juce::roundToInt (4.3f * H),
                      0,
                      juce::roundToInt (juce::jmax (0.0f, W - 4.3f * H)),
                      juce::roundToInt (H),
                      juce::Justification::centredLeft,
                      1,
                      0.0f);
}

// Positions are multiples of s, 80 percent of the row height, so the controls keep their
// proportions; the delete button also shifts by 3 percent of the width. At 600 by 40, s is 32 and
// that button starts at 434.
void KWSequencerItem::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto s = 0.8f * H;
    const auto top = 0.1f * H;

    const auto place = [] (juce::Component& c, float x, float y, float w, float h)
    { c.setBounds (juce::Rectangle<float> (x, y, w, h).toNearestInt()); };

    place (padCombo, 0.5f * s, top + 0.05f * s, 1.8f * s, 0.9f * s);
    place (arrowGlyph, 2.96f * s, top + 0.06f * s, 0.63f * s, 0.88f * s);
    place (dragButton, 11.8f * s, top, 0.9f * s, s);
    place (deleteButton, 13.0f * s + 0.03f * W, top, 0.85f * s, s);
}
