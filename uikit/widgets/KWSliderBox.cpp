/*
 * Draws a rounded box with a whole number and turns drags, arrow clicks and typed digits into
 * changes of it. Each of these paths limits its result to the range, stores it only when it
 * differs from the current value, and then tells the listeners. The mouse handlers also receive
 * events from the rest of the desktop, so pressedInside records whether the current gesture began
 * on the box, and mouseDrag and mouseUp depend on mouseDown having set it. The text field's
 * visibility doubles as the flag for an open entry: dragging stops while it shows, and committing
 * does nothing once it is hidden.
 */
#include "uikit/widgets/KWSliderBox.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

#include <cmath>

KWSliderBox::KWSliderBox (juce::Range<int> rangeToUse)
    : range (rangeToUse), backgroundColour (KWColours::panelBackground)
{
    for (auto* arrow : { &upButton, &downButton })
    {
        // The same drawing serves as normal and pressed image, so an arrow does not change its
        // look when clicked.
        const auto* image = arrow == &upButton ? iconArrowFillUp() : iconArrowFillDown();
        arrow->setImages (image, nullptr, image);
        arrow->setEdgeIndent (3);
        // The arrows leave the focus where it is: a click on them while a number is being typed
        // commits that number (see mouseDown) before the step applies to it.
        arrow->setWantsKeyboardFocus (false);
        arrow->setMouseClickGrabsKeyboardFocus (false);
        arrow->addListener (this);
        // Added hidden; setArrowsVisible() shows the pair later, while their bounds are kept up to
        // date by resized() in either case.
        addChildComponent (*arrow);
    }

    iconButton.setEdgeIndent (3);
    iconButton.onClick = [this]
    {
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked (i)->sliderBoxIconClicked (this);
    };
    addChildComponent (iconButton);

    editor = std::make_unique<juce::TextEditor>();
    editor->setJustification (juce::Justification::centredTop);
    editor->setColour (juce::TextEditor::backgroundColourId, KWColours::panelDark);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, KWColours::accent);
    editor->setColour (juce::TextEditor::highlightColourId, KWColours::accent);
    editor->setColour (juce::CaretComponent::caretColourId, KWColours::text);
    // At most two characters, digits only, so a typed entry lies between 0 and 99 and cannot carry
    // a minus sign.
    editor->setInputRestrictions (2, "0123456789");
    editor->onReturnKey = [this]
    { commitEdit(); };
    editor->onEscapeKey = [this]
    { discardEdit(); };
    // Focus loss arrives later than the press that caused it; a loss seen after the field took the
    // focus again (a new entry) is not this entry's end.
    editor->onFocusLost = [this]
    {
        if (! editor->hasKeyboardFocus (true))
            commitEdit();
    };
    addChildComponent (*editor);

    // Lets mouseDown see presses on other components too, which is how a press elsewhere ends an
    // open entry.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

KWSliderBox::~KWSliderBox()
{
    // The desktop keeps a plain pointer to this listener, so it has to be taken off before the box
    // goes away.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void KWSliderBox::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KWSliderBox::setValue (int newValue)
{
    // A drag in progress is not rebased by this: mouseDrag counts from valueAtPress, not from the
    // current value.
    value = newValue;
    repaint();
}

void KWSliderBox::setRange (juce::Range<int> newRange)
{
    range = newRange;
}

void KWSliderBox::setArrowsVisible()
{
    upButton.setVisible (true);
    downButton.setVisible (true);
    arrowsVisible = true;
    repaint();
}

void KWSliderBox::setLabel (const juce::String& newLabel)
{
    label = newLabel;
    repaint();
}

void KWSliderBox::setLabelFontPercent (int percentOfHeight)
{
    labelFontPercent = percentOfHeight;
    repaint();
}

void KWSliderBox::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void KWSliderBox::setIcon (const juce::Drawable* normalImage, const juce::Drawable* onImage, float scale)
{
    hasIcon = true;
    // The fifth image is the one for the toggled-on state.
    iconButton.setImages (normalImage, nullptr, nullptr, nullptr, onImage);
    iconScale = scale;
    iconButton.setVisible (true);
    // The icon's bounds depend on hasIcon and iconScale, both just changed, so the layout must run
    // again even though the box kept its size.
    resized();
}

//==================================================================================================
bool KWSliderBox::isOwnComponent (const juce::Component* c) const noexcept
{
    // The field's own parts (its viewport and text holder) receive the presses made on it.
    return c == this || c == editor.get() || editor->isParentOf (c);
}

void KWSliderBox::mouseDown (const juce::MouseEvent& e)
{
    // Called twice for presses on the box (as its own handler and as a global listener); both
    // calls give the same result.
    const auto at = e.getEventRelativeTo (this).position;

    if (isOwnComponent (e.eventComponent) && at.x >= 0.0f && at.y >= 0.0f && at.x < (float) getWidth() && at.y < (float) getHeight())
    {
        valueAtPress = (juce::uint8) (value & 0xff);
        pressedInside = true;
        dragChanged = false;
        return;
    }

    // A press anywhere else, the arrows included, ends a typed entry with its number.
    commitEdit();
    pressedInside = false;
}

void KWSliderBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressedInside || editor->isVisible())
        return;

    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Dragging down lowers the value and dragging up raises it, measured from the press and not
    // from the last event. The ceil makes the two directions differ: with a range of 1 to 16, one
    // pixel down gives ceil(0.15) = 1 and already lowers the value by one, while six pixels up
    // give ceil(-0.9) = 0 and the seventh gives ceil(-1.05) = -1, the first step up.
    const auto step = (int) std::ceil ((float) (range.getEnd() - range.getStart()) * (float) dy / dragPixels);
    const auto newValue = juce::jlimit (range.getStart(), range.getEnd(), (int) valueAtPress - step);

    // Also ends the second call for the same event when the first has already stored the result.
    if (newValue == value)
        return;

    if (! dragChanged)
    {
        sendEditStarted();
        // Stays set until the next press on the box, so a drag that returns to its starting value
        // still does not open the field in mouseUp.
        dragChanged = true;
    }

    value = newValue;
    sendValueChanged();
    repaint();
}

void KWSliderBox::mouseUp (const juce::MouseEvent& e)
{
    if (! pressedInside || editor->isVisible() || dragChanged || e.eventComponent != this)
        return;

    const auto at = e.position;

    // Only a click left of the arrow column opens the field, whether or not the arrows are shown.
    // At a width of 200 that means x below 160.
    if (at.x >= 0.0f && at.x < (float) upButton.getX() && at.y >= 0.0f && at.y < (float) getHeight())
        openEditor();
}

void KWSliderBox::buttonClicked (juce::Button* button)
{
    int step = 0;

    if (button == &upButton)
        step = 1;
    else if (button == &downButton)
        step = -1;
    else
        return;

    // The end of the range is itself a reachable value. A value left outside by setRange is pulled
    // in by either arrow: 20 with a range of 1 to 16 becomes 16.
    const auto newValue = juce::jlimit (range.getStart(), range.getEnd(), value + step);

    if (newValue == value)
        return;

    // The owner's write-back through setValue repaints.
    value = newValue;
    sendEditStarted();
}

//==================================================================================================
void KWSliderBox::openEditor()
{
    editor->setText (juce::String (value), false);
    editor->setVisible (true);
    // With everything selected, the first digit typed replaces the old number. The field must
    // already be visible here, since a hidden component cannot take the keyboard focus.
    editor->selectAll();
    editor->grabKeyboardFocus();
}

void KWSliderBox::commitEdit()
{
    if (! editor->isVisible())
        return;

    // Hidden before anything else, so the focus loss that follows finds no open entry and cannot
    // commit a second time.
    editor->setVisible (false);
    const auto text = editor->getText().trim();

    // An emptied field is a change of mind, not a number.
    if (text.isEmpty())
        return;

    // Out-of-range entries are limited, not refused: with a range of 1 to 16, 99 becomes 16 and 0
    // becomes 1.
    const auto typed = juce::jlimit (range.getStart(), range.getEnd(), text.getIntValue());

    if (typed == value)
        return;

    value = typed;
    sendEditStarted();
    repaint();
}

void KWSliderBox::discardEdit()
{
    // The text is left unread, and the later focus loss returns early in commitEdit because the
    // field is hidden.
    editor->setVisible (false);
}

void KWSliderBox::sendEditStarted()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->sliderBoxEditStarted (this);
}

void KWSliderBox::sendValueChanged()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->sliderBoxValueChanged (this);
}

//==================================================================================================
void KWSliderBox::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto place = [] (float x, float y, float w, float h)
    {
        return juce::Rectangle<float> (x, y, w, h).toNearestInt();
    };

    editor->setBounds (place (0.55f * W, 0.21f * H, 0.22f * W, 0.70f * H));
    const auto font = fontBold (0.35f * H, 0.1f);
    editor->applyFontToAllText (font);

    const auto border = editor->getBorder();
    // Centres the line vertically: a field 70 high with a font height of 35 and borders totalling
    // 2 gets (70 - 35 - 2) * 0.5 = 16.5, cut to 16.
    const auto topIndent = (int) (((float) editor->getHeight() - font.getHeight() - (float) (border.getTop() + border.getBottom())) * 0.5f);

    if (editor->getLeftIndent() != 4 || editor->getTopIndent() != topIndent)
        editor->setIndents (4, topIndent);

    if (hasIcon)
    {
        const auto s = iconScale * H;
        // Centres the icon in the strip from 5% to 50% of the width. For a 200 by 60 box and a
        // scale of 0.5, the side is 30, x is 10 + (90 - 30) * 0.5 = 40 and y is 15.
        iconButton.setBounds (place (0.05f * W + (0.45f * W - s) * 0.5f, (H - s) * 0.5f, s, s));
    }

    upButton.setBounds (place (0.8f * W, 0.37f * H, 0.075f * W, 0.12f * H));
    downButton.setBounds (place (0.8f * W, 0.54f * H, 0.075f * W, 0.12f * H));
}

void KWSliderBox::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.5f * H);

    auto numberArea = juce::Rectangle<float> (0.0f, 0.0f, W, H);

    if (arrowsVisible)
        numberArea.setWidth (numberArea.getWidth() - 0.2f * W);

    // A caption or icon moves the number to the right half. At a width of 200 it gets x 100 to 160
    // with arrows and 100 to 200 without; the jmax keeps the width from going negative.
    if (label.isNotEmpty() || hasIcon)
        numberArea = { 0.5f * W, 0.0f, juce::jmax (0.0f, numberArea.getWidth() - 0.5f * W), H };

    g.setFont (fontBold (0.40f * H, 0.1f));
    g.setColour (KWColours::text);
    g.drawFittedText (juce::String (value), numberArea.toNearestInt(), juce::Justification::centred, 1, 0.0f);

    if (label.isNotEmpty())
    {
        g.setFont (fontExtraBold (H * (float) labelFontPercent / 100.0f, 0.1f));
        g.setColour (KWColours::accent);
        g.drawFittedText (label, juce::Rectangle<float> (0.1f * W, 0.0f, 0.4f * W, H).toNearestInt(), juce::Justification::centred, 1);
    }

    drawGradientOutline (g, { 0.0f, 0.0f, W, H }, 45, 3.0f);
}
