/*
 * Shows a twelve-bit selection as round toggle buttons and turns clicks back into such a mask. The
 * buttons' toggle states are the only store of the selection: setSelectedKeys writes them,
 * getSelectedKeys reads them. The sounding key is held the same way, as the one disabled button. A
 * click passes through buttonClicked, which restores a selection that would be empty before the
 * listeners read it. paintOverChildren derives the glows from these two button states.
 */
#include "panels/chord/KWChordNoteSelector.h"

#include "uikit/KWColours.h"

namespace
{
// Top-left corner of a key as a fraction of the selector's width and height. Indices 4 and 5 lie
// about twice as far apart as other neighbours because no upper key sits between them.
struct KeyPlace
{
    float x, y;
};

// Lower row: the seven white keys; upper row: the five black keys between them.
constexpr std::array<KeyPlace, KWChordNoteSelector::numKeys> keyPlaces { {
    { 0.039f, 0.57f },
    { 0.108f, 0.13f },
    { 0.178f, 0.57f },
    { 0.2475f, 0.13f },
    { 0.317f, 0.57f },
    { 0.455f, 0.57f },
    { 0.525f, 0.13f },
    { 0.596f, 0.57f },
    { 0.6659f, 0.13f },
    { 0.733f, 0.57f },
    { 0.8025f, 0.13f },
    { 0.872f, 0.57f },
} };

constexpr float keyWidth = 0.09f;
constexpr float keyHeight = 0.29f;
} // namespace

KWChordNoteSelector::KWChordNoteSelector()
    : roundLook (std::make_unique<KWRoundButtonLAF>())
{
    for (auto& key : keyButtons)
    {
        key.addListener (this);
        key.setLookAndFeel (roundLook.get());
        key.setClickingTogglesState (true);
        addAndMakeVisible (key);
    }
}

KWChordNoteSelector::~KWChordNoteSelector()
{
    // The keys let go of the shared look while it still exists.
    for (auto& key : keyButtons)
        key.setLookAndFeel (nullptr);
}

void KWChordNoteSelector::setSelectedKeys (std::bitset<numKeys> mask)
{
    // Sent without notification, so buttonClicked does not run and cannot refuse an empty mask.
    for (size_t i = 0; i < keyButtons.size(); ++i)
        keyButtons[i].setToggleState (mask[i], juce::dontSendNotification);

    // The glows are painted by this component and reach past the key bounds, so a repaint of the
    // buttons alone would leave stale edges.
    repaint();
}

std::bitset<KWChordNoteSelector::numKeys> KWChordNoteSelector::getSelectedKeys() const
{
    std::bitset<numKeys> mask;

    for (size_t i = 0; i < keyButtons.size(); ++i)
        mask[i] = keyButtons[i].getToggleState();

    return mask;
}

void KWChordNoteSelector::setSoundingKey (int key)
{
    // A number such as -1 matches no index and therefore enables all the keys.
    for (int i = 0; i < numKeys; ++i)
        keyButtons[(size_t) i].setEnabled (i != key);

    repaint();
}

void KWChordNoteSelector::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KWChordNoteSelector::buttonClicked (juce::Button* button)
{
    // The framework has toggled the button already; the last selected key stays selected.
    if (getSelectedKeys().none())
        button->setToggleState (true, juce::dontSendNotification);

    // Runs after the correction above: if key 4 alone is selected and gets clicked, listeners
    // still read a mask with bit 4 set.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->noteSelectionChanged (this);

    repaint();
}

void KWChordNoteSelector::resized()
{
    for (size_t i = 0; i < keyButtons.size(); ++i)
    {
        auto& key = keyButtons[i];
        key.setBoundsRelative (keyPlaces[i].x, keyPlaces[i].y, keyWidth, keyHeight);

        // Square keys with their top-left corner kept, the side following the tighter dimension.
        const auto b = key.getBounds();
        // The side is one pixel more than the tighter dimension, so a key laid out as 36 by 29
        // becomes 30 by 30. The equal sides are what make the rounded rectangle in
        // paintOverChildren a circle.
        const auto side = juce::jmax (0, juce::jmin (b.getWidth() + 1, b.getHeight() + 1));
        key.setBounds (b.getX(), b.getY(), side, side);
    }
}

void KWChordNoteSelector::paintOverChildren (juce::Graphics& g)
{
    for (auto& key : keyButtons)
    {
        const auto k = key.getBounds().toFloat();
        juce::Path circle;
        circle.addRoundedRectangle (k, 0.5f * k.getWidth());

        if (key.getToggleState())
        {
            // A selected sounding key shows only the wide sounding glow.
            const auto alpha = key.isEnabled() ? (juce::uint8) 0x80 : (juce::uint8) 0;
            juce::DropShadow (KWColours::alert.withAlpha (alpha), 2, {}).drawForPath (g, circle);
        }

        if (! key.isEnabled())
            juce::DropShadow (KWColours::accent, 5, {}).drawForPath (g, circle);
    }
}
