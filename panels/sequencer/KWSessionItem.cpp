/*
 * Draws one preset's name with a delete button at its right, and passes a click on that button to
 * the registered listeners, which do the actual deleting.
 */
#include "panels/sequencer/KWSessionItem.h"

KWSessionItem::KWSessionItem()
{
    deleteButton.setTooltip ("Delete");
    // Through the button's listener list rather than onClick: the handler may delete this row,
    // and the button checks for that after each listener.
    deleteButton.addListener (this);
    addAndMakeVisible (deleteButton);
}

KWSessionItem::~KWSessionItem() = default;

void KWSessionItem::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KWSessionItem::buttonClicked (juce::Button* button)
{
    if (button == &deleteButton)
        notifyDeleteClicked();
}

void KWSessionItem::notifyDeleteClicked()
{
    // A listener may destroy this item, so the loop runs over a local copy of the list and stops
    // once the safe pointer turns null. The last listener added is called first.
    const juce::Component::SafePointer<KWSessionItem> alive (this);
    const auto toCall = listeners;

    for (int i = toCall.size(); --i >= 0;)
    {
        toCall.getUnchecked (i)->deleteClicked (this);

        if (alive == nullptr)
            return;
    }
}

void KWSessionItem::paint (juce::Graphics& g)
{
    g.setColour (selected ? findColour (juce::ListBox::textColourId).interpolatedWith (juce::Colours::orange, 0.8f)
                          : findColour (juce::ListBox::textColourId));
    g.setFont (juce::Font (14.0f));
    // The trimmed right edge leaves room for the square button: in a 200 by 24 row, text spans x 8
    // to 168 and the button's square starts at 176.
    g.drawFittedText (name, getLocalBounds().reduced (8, 0).withTrimmedRight (getHeight()), juce::Justification::centredLeft, 1);
}

void KWSessionItem::resized()
{
    deleteButton.setBounds (getLocalBounds().removeFromRight (getHeight()).reduced (2));
}
