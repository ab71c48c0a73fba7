#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>
#include <memory>

#include "uikit/lookandfeel/KWRoundButtonLAF.h"

/** The twelve keys of one octave as round toggles in piano layout: keys 0, 2, 4, 5, 7, 9, 11 in
    the lower row, 1, 3, 6, 8, 10 in the upper one. Key i is bit i of the selection mask.

    The selector knows nothing of the model: its owner pushes the mask in, listens for clicks and
    marks the sounding key. A click never leaves the selection empty: clearing the last selected
    key leaves it selected. Message thread only.
*/
class KWChordNoteSelector : public juce::Component,
                            public juce::Button::Listener
{
public:
    /** Told after every click on a key (also one that changed nothing); reads the mask through
        getSelectedKeys(). Not owned and never removed: a listener must outlive the selector.
    */
    class Listener
    {
    public:
        virtual void noteSelectionChanged (KWChordNoteSelector* source) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr int numKeys = 12;

    KWChordNoteSelector();
    ~KWChordNoteSelector() override;

    /** Shows the mask (an empty one too) without telling anyone, and repaints. */
    void setSelectedKeys (std::bitset<numKeys> mask);
    std::bitset<numKeys> getSelectedKeys() const;

    /** Marks the key 0..11 as the sounding one: it alone is disabled (drawn solid, takes no
        clicks). Any other number marks none. Repaints.
    */
    void setSoundingKey (int key);

    /** Ignores null and listeners already added; called from the last added to the first. */
    void addListener (Listener* listener);

    juce::TextButton& getKeyButton (int key) { return keyButtons[(size_t) key]; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

private:
    std::unique_ptr<KWRoundButtonLAF> roundLook;
    std::array<juce::TextButton, numKeys> keyButtons;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWChordNoteSelector)
};
