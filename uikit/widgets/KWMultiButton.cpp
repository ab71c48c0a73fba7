/*
 * Builds N toggle buttons, routes their clicks to one selection and paints the strip behind them.
 * The widget is listener and look-and-feel of its own buttons, so a click comes back to
 * buttonClicked, which rewrites all toggle states, stores the index and tells the listeners. Two
 * records of the selection are kept in step: selectedIndex for callers, and the toggle states,
 * from which paint and drawButtonText choose highlight and text colour.
 */
#include "uikit/widgets/KWMultiButton.h"

#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

template <int N>
KWMultiButton<N>::KWMultiButton (const std::array<const char*, (size_t) N>& labels)
    : KWHeaderButtonLAF (1)
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        // A null label becomes an empty text, so the String is not built from a null pointer.
        b.setButtonText (juce::String::fromUTF8 (labels[i] != nullptr ? labels[i] : ""));
        b.addListener (this);
        b.setLookAndFeel (this);
        b.setClickingTogglesState (true);
        b.setTriggeredOnMouseDown (true);
        addAndMakeVisible (b);
    }

    // Matches selectedIndex, which starts at 0; no notification is sent, so buttonClicked does not
    // run during construction.
    buttons[0].setToggleState (true, juce::dontSendNotification);
}

template <int N>
KWMultiButton<N>::~KWMultiButton()
{
    // The look-and-feel part dies before the buttons: they must not hold it then.
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

template <int N>
void KWMultiButton<N>::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.insert (listener);
}

template <int N>
void KWMultiButton<N>::setSelectedIndex (int index)
{
    // An index outside 0..N-1 matches no button, so all go off, yet getSelectedIndex still returns
    // that index.
    for (int j = 0; j < N; ++j)
        buttons[(size_t) j].setToggleState (j == index, juce::dontSendNotification);

    selectedIndex = index;
    repaint();
}

template <int N>
void KWMultiButton<N>::setButtonWidthPercent (int percent)
{
    buttonWidthPercent = percent;
    repaint();
}

template <int N>
void KWMultiButton<N>::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

template <int N>
void KWMultiButton<N>::setFontHeightPercent (float percent)
{
    fontHeightPercent = percent;
    repaint();
}

template <int N>
void KWMultiButton<N>::setCycleOnClick (bool shouldCycle)
{
    cycleOnClick = shouldCycle;
}

// JUCE has already flipped the clicked button's toggle state when this runs, so a click on the
// selected button would leave it off. Rewriting every state from one target button puts that
// right. When cycling, the target replaces the clicked button: with N = 3 and index 2 selected, (2
// + 1) % 3 gives button 0.
template <int N>
void KWMultiButton<N>::buttonClicked (juce::Button* button)
{
    // A selection set from outside may lie outside 0..N-1; the cycle then starts again at 0.
    if (cycleOnClick)
        button = &buttons[(size_t) ((juce::isPositiveAndBelow (selectedIndex, N) ? selectedIndex + 1 : 0) % N)];

    for (int j = 0; j < N; ++j)
    {
        auto& b = buttons[(size_t) j];

        if (&b == button)
            selectedIndex = j;

        b.setToggleState (&b == button, juce::dontSendNotification);
    }

    repaint();

    // The set is ordered by pointer, so listeners are not called in the order they were added.
    for (auto* l : listeners)
        l->multiButtonChanged (this, selectedIndex);
}

template <int N>
void KWMultiButton<N>::resized()
{
    const auto m = getHeight() * 10 / 100;
    const auto area = getLocalBounds().reduced (m);

    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.alignItems = juce::FlexBox::AlignItems::stretch;

    // The percentage is of the full width, not of the reduced area; spaceBetween shares out what
    // is left. At 200 x 40 with 25 percent and N = 3, the margin is 4, the area 192 wide, the
    // buttons 50 each and the two gaps 21 each.
    const auto itemWidth = (float) getWidth() * (float) buttonWidthPercent / 100.0f;

    for (auto& b : buttons)
        flex.items.add (juce::FlexItem (b).withWidth (itemWidth));

    flex.performLayout (area);
}

template <int N>
void KWMultiButton<N>::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.02f * W, 0.0f, 0.96f * W, H, 0.5f * H);

    if (outlined)
        drawGradientOutline (g, { 0.0f, 0.0f, W, H }, 45, 3.0f);

    // The highlight is painted here, not by the button: children paint after their parent, so the
    // text lands on top of it.
    for (auto& b : buttons)
    {
        if (! b.getToggleState())
            continue;

        const auto bounds = b.getBounds().toFloat();
        const auto bw = bounds.getWidth();
        const auto bh = bounds.getHeight();

        const auto r = outlined ? bounds.reduced (0.01f * bh)
                                : juce::Rectangle<float> (bounds.getX() + 0.10f * bw, bounds.getY() - 0.01f * bh, 0.80f * bw, 1.02f * bh);
        const auto corner = 0.5f * r.getHeight();

        g.setColour (KWColours::accent);
        g.fillRoundedRectangle (r, corner);

        g.setGradientFill (juce::ColourGradient (KWColours::text.withAlpha ((juce::uint8) 0x1a), 0.0f, r.getY(), juce::Colours::transparentBlack, 0.0f, r.getY() + 0.5f * r.getHeight(), false));
        g.drawRoundedRectangle (r.translated (0.0f, 0.03f * H), corner, 0.05f * r.getHeight());

        // The shade starts half the widget's height below the highlight's top. For a highlight
        // shorter than that, jmax keeps the gradient's end from lying above its start.
        const auto shadeTop = r.getY() + 0.5f * H;
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, shadeTop, KWColours::black.withAlpha ((juce::uint8) 0x0d), 0.0f, juce::jmax (shadeTop, r.getBottom()), false));
        g.drawRoundedRectangle (r.expanded (0.05f * H), corner, 0.15f * r.getHeight());
    }
}

// Sized from the widget's height, not the button's: 42 percent of 40 gives 16.8.
template <int N>
juce::Font KWMultiButton<N>::getTextButtonFont (juce::TextButton&, int)
{
    return fontBold ((float) getHeight() * fontHeightPercent / 100.0f, 0.1f);
}

template <int N>
void KWMultiButton<N>::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto bh = button.getHeight();

    g.setFont (getTextButtonFont (button, bh));
    g.setColour (button.getToggleState() ? KWColours::text : KWColours::textDim);
    // The offset is cut to whole pixels, so the text moves down by one only from a button height
    // of 34 on.
    g.drawFittedText (button.getButtonText(), { 0, (int) (0.03f * (float) bh), button.getWidth(), bh }, juce::Justification::centred, 1);
}

// The member bodies are visible only here and the header declares these two instantiations extern,
// so another N needs its own line here to link.
template class KWMultiButton<2>;
template class KWMultiButton<3>;
