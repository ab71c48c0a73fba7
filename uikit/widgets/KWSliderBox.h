#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A pill-shaped box showing a whole number, with an optional caption or icon on its left half and
    two small arrow buttons on its right. The number changes by a vertical drag on the box (the
    drag span covers the whole range), by the arrows (one step each) or by typing it after a click.

    The box never writes a model: it reports to its listeners, and the owner writes the value back
    with setValue(), which does not notify.

    Typed entry is committed by Return, by a press anywhere else (the box's own arrows included) and
    by any other loss of focus; only Escape or an emptied field discard it. The arrows never take
    the keyboard focus, so a click on them commits the typed number first and then steps it.

    Message thread only.
*/
class KWSliderBox : public juce::Component,
                    public juce::Button::Listener
{
public:
    /** Receives the box's changes. Called from the most recently added listener to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A drag changed the value (the box already holds the new one). Applied without a new
            undo step: sliderBoxEditStarted came first.
        */
        virtual void sliderBoxValueChanged (KWSliderBox*) {}

        /** Where the owner records an undo step. Before the first change of a drag it arrives
            while the box still holds the old value; after an arrow click or a typed entry it is
            the only notification and the box already holds the new value.
        */
        virtual void sliderBoxEditStarted (KWSliderBox*) {}

        /** The icon button was clicked. */
        virtual void sliderBoxIconClicked (KWSliderBox*) {}
    };

    explicit KWSliderBox (juce::Range<int> rangeToUse);
    ~KWSliderBox() override;

    /** Ignores null and listeners already added. The box does not own them; they must outlive it. */
    void addListener (Listener* listener);

    /** Stores and repaints; never notifies and never clamps. */
    void setValue (int newValue);
    int getValue() const noexcept { return value; }

    /** New bounds for the next drag, arrow click or typed entry; the shown value is left as is. */
    void setRange (juce::Range<int> newRange);
    juce::Range<int> getRange() const noexcept { return range; }

    /** Shows both arrow buttons; the number keeps clear of them. */
    void setArrowsVisible();
    bool areArrowsVisible() const noexcept { return arrowsVisible; }

    void setLabel (const juce::String& newLabel);
    void setLabelFontPercent (int percentOfHeight);
    void setBackgroundColour (juce::Colour colour);

    /** Shows the icon button with the given images (onImage may be null) at a side of
        scale × the box height. The owner may make it toggle on click and set its state itself.
    */
    void setIcon (const juce::Drawable* normalImage, const juce::Drawable* onImage, float scale);

    juce::DrawableButton& getUpButton() noexcept { return upButton; }
    juce::DrawableButton& getDownButton() noexcept { return downButton; }
    juce::DrawableButton& getIconButton() noexcept { return iconButton; }
    juce::TextEditor& getEditor() noexcept { return *editor; }

    /** True while the typed entry is open. */
    bool isEditing() const noexcept { return editor->isVisible(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    bool isOwnComponent (const juce::Component* c) const noexcept;
    void openEditor();
    void commitEdit();
    void discardEdit();
    void sendEditStarted();
    void sendValueChanged();

    juce::Range<int> range;
    juce::String label;
    int labelFontPercent = 30;
    bool hasIcon = false;
    float iconScale = 1.0f;
    juce::Colour backgroundColour;
    bool arrowsVisible = false;
    juce::DrawableButton upButton { "up", juce::DrawableButton::ImageStretched };
    juce::DrawableButton downButton { "down", juce::DrawableButton::ImageStretched };
    juce::DrawableButton iconButton { "icon", juce::DrawableButton::ImageFitted };
    int value = 0;
    bool pressedInside = false;
    bool dragChanged = false;
    juce::uint8 valueAtPress = 0;
    float dragPixels = 100.0f;
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSliderBox)
};
