#pragma once

#include <cstdint>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** The row of the sequencer-preset list: the preset's name, its slot combo box ("-", "1" .. "16"),
    a MIDI button (click: export, drag: drag the sequence out) and a delete button.

    The list model writes the public fields before handing the row to the list box. Message
    thread only.
*/
class KWSequencerItem : public juce::Component,
                        private juce::Button::Listener,
                        private juce::ComboBox::Listener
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

    /** A text button that also reports the start of a mouse drag, once per press. */
    class MidiButton : public juce::TextButton
    {
    public:
        MidiButton();

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;

        /** Called at the first drag of a press. External drags are not modal everywhere (on Linux
            the drag events keep coming), so later drag events of the same press are ignored.
        */
        std::function<void()> onDragStart;

    private:
        bool dragStartedThisPress = false;
    };

    KWSequencerItem();
    ~KWSequencerItem() override;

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

    /** The text the row paints. */
    juce::String name;
    /** The list position the row stands for. */
    std::int32_t row = 0;
    /** The preset's slot: 0..15, -1 after "-" was chosen in the combo box. */
    std::int32_t padIndex = 16;
    /** Paints the name in the highlight colour while true. */
    bool loaded = false;

    /** "-" (item ID 1) and "1" .. "16" (item IDs 2 .. 17). */
    juce::ComboBox padCombo;
    MidiButton midiButton;
    juce::TextButton deleteButton { "x" };

    /** The registered listeners; the model appends itself unless already present. */
    juce::Array<Listener*> listeners;

private:
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

    template <typename Call>
    void callListeners (Call&& call);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSequencerItem)
};
