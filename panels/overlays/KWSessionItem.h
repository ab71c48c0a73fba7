#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

/** The row of the session, pads and user-rhythm lists: the preset's name and a delete button
    ("remove").

    The list models write the public fields before handing the row to the list box; the row only
    paints them. The row itself takes no mouse clicks (its button does), so the list box selects
    rows and reports double clicks to its model. Message thread only.
*/
class KWSessionItem : public juce::Component,
                      private juce::Button::Listener
{
public:
    /** Told about the row's delete button. */
    class Listener
    {
    public:
        virtual void deleteClicked (KWSessionItem* item) = 0;

    protected:
        // Listeners are never deleted through this interface.
        ~Listener() = default;
    };

    KWSessionItem();
    ~KWSessionItem() override;

    /** Registers a listener; null or one already registered is ignored. */
    void addListener (Listener* listener);

    /** Calls deleteClicked on every listener, the last registered first (the delete button).
        A listener may delete this row (a list box refreshed at once drops rows that no longer
        exist): then the listeners not yet called are not called.
    */
    void notifyDeleteClicked();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The text the row paints. */
    juce::String name;
    /** The list position the row stands for. */
    std::int32_t row = 0;
    /** Paints the name in the accent colour while true. */
    bool selected = false;

    juce::DrawableButton deleteButton { "remove", juce::DrawableButton::ImageFitted };

private:
    void buttonClicked (juce::Button* button) override;

    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSessionItem)
};
