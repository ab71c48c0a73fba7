/*
 * Adds stepping arrows to a checkable combo box and paints the box with the selected item's text
 * between them. A click on an arrow runs through buttonClicked to step, which picks the next
 * enabled row and selects it, and then the listeners are told. The arrows use the box as their
 * look-and-feel, so drawButtonBackground serves both and tells them apart by address.
 */
#include "panels/chord/KWCheckableComboBoxWithArrows.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"

#include <vector>

KWCheckableComboBoxWithArrows::KWCheckableComboBoxWithArrows()
    : KWCheckableComboBox (true)
{
    for (auto* b : { &previousButton, &nextButton })
    {
        b->setLookAndFeel (this);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    previousButton.setName ("previous");
    nextButton.setName ("next");
}

KWCheckableComboBoxWithArrows::~KWCheckableComboBoxWithArrows()
{
    // The look-and-feel part of this box dies after the arrows but must not be held by them then.
    for (auto* b : { &previousButton, &nextButton })
        b->setLookAndFeel (nullptr);
}

void KWCheckableComboBoxWithArrows::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Each arrow is 0.8 of the height wide, and paint keeps the same margins free for the text: a
    // 200 by 40 box has two arrows of 32 and 136 left between them.
    previousButton.setBounds (juce::Rectangle<float> (0.0f, 0.0f, 0.8f * h, h).toNearestInt());
    nextButton.setBounds (juce::Rectangle<float> (w - 0.8f * h, 0.0f, 0.8f * h, h).toNearestInt());
}

bool KWCheckableComboBoxWithArrows::step (int direction)
{
    // Collecting the enabled rows first reduces wrapping to taking the far end of this list. With
    // rows 1, 4 and 6 enabled and 4 selected, -1 gives 1 and +1 gives 6; from 6, +1 finds nothing
    // higher and wraps to 1.
    std::vector<int> enabled;

    for (int i = 0; i < getNumItems(); ++i)
        if (isItemEnabled (i))
            enabled.push_back (i);

    if (enabled.empty())
        return false;

    // The selected row need not be enabled itself. A selection of -1 also works: forward takes the
    // first enabled row, backward finds nothing lower and takes the last.
    const auto selected = getSelectedIndex();
    int chosen = -1;

    if (direction < 0)
    {
        for (auto it = enabled.rbegin(); it != enabled.rend() && chosen < 0; ++it)
            if (*it < selected)
                chosen = *it;

        if (chosen < 0)
            chosen = enabled.back();
    }
    else
    {
        for (auto it = enabled.begin(); it != enabled.end() && chosen < 0; ++it)
            if (*it > selected)
                chosen = *it;

        if (chosen < 0)
            chosen = enabled.front();
    }

    setSelectedIndex (chosen);
    return true;
}

void KWCheckableComboBoxWithArrows::buttonClicked (juce::Button* button)
{
    if (button != &previousButton && button != &nextButton)
        return;

    // With a single enabled row that is already selected, step still returns true and the
    // listeners are told; they hear nothing only when no row is enabled.
    if (step (button == &previousButton ? -1 : 1))
        sendSelectionChanged();
}

void KWCheckableComboBoxWithArrows::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (KWColours::surface);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * h);

    const auto selected = getSelectedIndex();

    if (getNumItems() > 0 && selected >= 0)
    {
        // Qualified because the look-and-feel base has a findColour too, and the plain name would
        // be ambiguous.
        g.setColour (juce::Component::findColour (juce::TextButton::textColourOnId));
        g.setFont (fontBold (0.37f * h, 0.1f));
        g.drawFittedText (getItemText (selected),
                          juce::Rectangle<float> (0.8f * h, 0.0f, juce::jmax (0.0f, w - 1.6f * h), h).toNearestInt(),
                          juce::Justification::centred,
                          1);
    }
}

void KWCheckableComboBoxWithArrows::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto m = juce::jmin (bounds.getWidth(), bounds.getHeight());
    // The icon gets the middle 0.4 of the shorter side: a 32 by 40 arrow gives a square of 12.8.
    const auto area = juce::Rectangle<float> (m, m).withCentre (bounds.getCentre()).reduced (0.3f * m);
    const auto* icon = &button == &previousButton ? iconChevronLeft (down) : iconChevronRight (down);

    if (icon != nullptr && ! area.isEmpty())
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
