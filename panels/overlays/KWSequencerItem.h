#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "uikit/lookandfeel/KWFastPresetComboLAF.h"

/** The row of the sequencer-preset list: its slot combo box ("-", "1" .. "16") with an arrow
    beside it, the preset's name, a MIDI button ("drag": click to export, drag to drop the
    sequence as a MIDI file) and a delete button ("remove").

    The list model writes the public fields before handing the row to the list box. The row itself
    takes no mouse clicks (its controls do), so the list box selects rows and reports double
    clicks to its model. Message thread only.
*/
class KWSequencerItem : public juce::Component,
                        private juce::ComboBox::Listener,
                        private juce::Button::Listener
{
public:
    /** Told about the row's controls. */
    class Listener
    {
    public:
        virtual void padIndexChanged (KWSequencerItem* item) = 0;
        virtual void midiDragStarted (KWSequencerItem* item) = 0;
        virtual void exportClicked (KWSequencerItem* item) = 0;
        virtual void deleteClicked (KWSequencerItem* item) = 0;

    protected:
        // Listeners are never deleted through this interface.
        ~Listener() = default;
    };

    KWSequencerItem();
    ~KWSequencerItem() override;

    /** Registers a listener; null or one already registered is ignored. */
    void addListener (Listener* listener);
    /** The registered listeners, in registration order. */
    const juce::Array<Listener*>& getListeners() const noexcept { return listeners; }

    /** Each of these calls the listeners, the last registered first. A listener may delete this
        row (a list box refreshed at once drops rows that no longer exist): then the listeners not
        yet called are not called.
    */
    void notifyPadIndexChanged();
    void notifyMidiDragStarted();
    void notifyExportClicked();
    void notifyDeleteClicked();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Mouse events of the MIDI button: the first drag event of a press starts the MIDI drag.
        External drags are not modal everywhere (on X11 the drag events keep coming while the
        file is dragged), so later drag events of the same press start nothing.
    */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    /** The text the row paints. */
    juce::String name;
    /** The list position the row stands for. */
    std::int32_t row = 0;
    /** The preset's slot: 0..15, 16 for none. */
    std::int32_t padIndex = 16;
    /** Paints the name in the accent colour while true (the loaded preset). */
    bool selected = false;

    KWFastPresetComboLAF padComboLookAndFeel;
    /** "-" (item ID 1) and "1" .. "16" (item IDs 2 .. 17). */
    juce::ComboBox padCombo;
    juce::DrawableButton arrowGlyph { "arrow", juce::DrawableButton::ImageFitted };
    juce::DrawableButton dragButton { "drag", juce::DrawableButton::ImageFitted };
    juce::DrawableButton deleteButton { "remove", juce::DrawableButton::ImageFitted };

private:
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

    template <typename Call>
    void callListeners (Call&& call);

    juce::Array<Listener*> listeners;
    bool dragStartedThisPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerItem)
};
