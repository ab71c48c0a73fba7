/*
 * Shows a strip of piano keys as buttons that light up from the renderer's held keys, not from the
 * framework's own pressed and hover flags. The heldKeys binding stores each delivered set in
 * litKeys and repaints, and both key painters then ask isKeyLit. getKeyPosition replaces the
 * framework's key layout, and resized sets the key width it works with. The renderer must outlive
 * this component, which keeps using its keyboard state and binding.
 */
#include "uikit/widgets/KWMidiKeyboard.h"

#include "engine/KWRenderer.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

KWMidiKeyboard::KWMidiKeyboard (KWRenderer& rendererToUse)
    : juce::MidiKeyboardComponent (rendererToUse.keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
    , renderer (&rendererToUse)
{
    // The keys are drawn as buttons; the framework's background, separators and shadow are not.
    setColour (whiteNoteColourId, juce::Colours::transparentBlack);
    setColour (keySeparatorLineColourId, juce::Colours::transparentBlack);
    setColour (shadowColourId, juce::Colours::transparentBlack);
    setScrollButtonsVisible (false);
    setBlackNoteLengthProportion (0.3f);
    setBlackNoteWidthProportion (1.0f);
    // Both ends are inclusive, hence the - 1.
    setAvailableRange (60, 60 + numKeys - 1);

    renderer->heldKeys.bind (this, [this] (const KWKeyBitset& keys)
                             {
        litKeys = keys;
        repaint(); });
}

KWMidiKeyboard::~KWMidiKeyboard()
{
    // Leave heldKeys before the framework keyboard goes, so no late delivery reaches it.
    unbindAll();
}

void KWMidiKeyboard::setNoteNamesShown (bool shown)
{
    noteNamesShown = shown;
    repaint();
}

void KWMidiKeyboard::setStartNote (int startNote)
{
    const auto low = juce::jlimit (0, 127, startNote);
    // Each end is limited by itself, so the range shrinks near the top instead of sliding down: a
    // start of 120 leaves at most the 8 keys 120 to 127.
    const auto high = juce::jlimit (0, 127, startNote + numKeys - 1);

    if (low != getRangeStart() || high != getRangeEnd())
        setAvailableRange (low, high);
}

bool KWMidiKeyboard::isKeyLit (int note) const noexcept
{
    // The range test comes first, so only 0 to 127 is used as an index.
    return note >= 0 && note < 128 && (litKeys.triggerKeys[(size_t) note] || litKeys.soundingNotes[(size_t) note]);
}

juce::String KWMidiKeyboard::noteNameOf (int note)
{
    // The 4 sets the octave of middle C: note 60 reads C4 and 61 reads C#4.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

void KWMidiKeyboard::resized()
{
    // A key width of zero is not valid for the framework. setKeyWidth lays out again only when the
    // width differs, so the nested call to resized ends there.
    if (getWidth() > 0 && getHeight() > 0)
    {
        // Sixteen white keys fill the strip.
        setKeyWidth ((float) getWidth() * 0.0625f);
        juce::MidiKeyboardComponent::resized();
    }
}

juce::Range<float> KWMidiKeyboard::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    const auto r = blackKeyWidthRatio;
    // Left edges within an octave, in white-key widths. Each black key starts a little under half
    // its width before the boundary it straddles: C sharp spans 1 - 0.45 r to 1 + 0.55 r.
    const float positions[] = { 0.0f, 1.0f - 0.45f * r, 1.0f, 2.0f - 0.41f * r, 2.0f, 3.0f, 4.0f - 0.46f * r, 4.0f, 5.0f - 0.42f * r, 5.0f, 6.0f - 0.42f * r, 6.0f };

    const auto octave = midiNoteNumber / 12;
    const auto note = midiNoteNumber % 12;
    // Counted from note 0, with seven white keys to the octave: note 64 is octave 5, entry 4, so
    // it starts at 35 + 2 = 37 key widths.
    const auto start = targetKeyWidth * (7.0f * (float) octave + positions[note]);
    const auto width = juce::MidiMessage::isMidiNoteBlack (note) ? r * targetKeyWidth : targetKeyWidth;

    return { start, start + juce::jmax (0.0f, width) };
}

void KWMidiKeyboard::drawWhiteNote (int n, juce::Graphics& g, juce::Rectangle<float> area, bool, bool, juce::Colour, juce::Colour)
{
    const auto lit = isKeyLit (n);
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // The band below the black keys' row, and the key's face inside it.
    const auto bandHeight = juce::jmax (0.0f, juce::jmax (0.0f, h - w) - 0.04f * w);
    const juce::Rectangle<float> band (x + 0.02f * w, y + 1.02f * w, 0.96f * w, bandHeight);
    const juce::Rectangle<float> face (band.getX() + 0.015f * w, band.getY() + 0.04f * h, 0.93f * w, juce::jmax (0.0f, bandHeight - 0.2f * h));

    // Comes before the face, which then covers all but the shadow's lowest edge, 4 % of the face's
    // height.
    drawRoundedShadow (g,
                       { face.getX() + 0.07f * face.getWidth(), face.getY() + 0.71f * face.getHeight(), 0.86f * face.getWidth(), 0.33f * face.getHeight() },
                       getLocalBounds().toFloat(),
                       0.2f,
                       16.0f,
                       true);
    drawButtonFace (g, face, lit, juce::Colour (0xff3a386b), false, true);

    if (! noteNamesShown)
        return;

    const auto L = juce::jmax (0.0f, 0.1f * h);
    g.setColour (lit ? KWColours::text : KWColours::textDim);
    g.setFont (fontBold (0.61f * L, 0.1f));
    g.drawFittedText (noteNameOf (n),
                      juce::Rectangle<float> (band.getX(), band.getY() - 0.3f * bandHeight, band.getWidth(), bandHeight).toNearestInt(),
                      juce::Justification::centredBottom,
                      1);

    // Reached only while note names are shown; otherwise a lit key differs by its face alone.
    if (lit)
        drawRoundedGlow (g, { band.getX() + 0.34f * band.getWidth(), band.getY() + 0.58f * bandHeight, L, L }, KWColours::text.withAlpha ((juce::uint8) 0x1a), 10);
}

void KWMidiKeyboard::drawBlackNote (int n, juce::Graphics& g, juce::Rectangle<float> area, bool, bool, juce::Colour)
{
    const auto w = area.getWidth();
    // The face is a square sized by the key's width alone: a width of 50 gives 44 × 44, set 9.15
    // below the top.
    drawButtonFace (g, { area.getX() + 0.01f * w, area.getY() + 0.183f * w, 0.88f * w, 0.88f * w }, isKeyLit (n), juce::Colour (0xff2b2850), false, true);
}
