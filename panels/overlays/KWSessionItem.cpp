#include "panels/overlays/KWSessionItem.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

KWSessionItem::KWSessionItem()
{
    // Clicks on the row itself go to the list box underneath: it selects and double-clicks rows.
    setInterceptsMouseClicks (false, true);

    deleteButton.setImages (iconDelete (false), nullptr, iconDelete (true));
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
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (selected ? KWColours::accent : KWColours::text);
    g.setFont (fontBold (0.6f * H, 0.1f));
    g.drawFittedText (name,
                      juce::roundToInt (H),
                      0,
                      juce::roundToInt (juce::jmax (0.0f, W - H)),
                      juce::roundToInt (H),
                      juce::Justification::centredLeft,
                      1,
                      0.0f);
}

void KWSessionItem::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The square of side 0.8 H whose left edge is 1.6 H from the right, shrunk a little.
    const auto side = juce::roundToInt (0.74f * H);
    deleteButton.setBounds (juce::roundToInt (W - 1.57f * H), juce::roundToInt (0.13f * H), side, side);
}
