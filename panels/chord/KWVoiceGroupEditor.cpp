/*
 * Edits one per-voice setting of a chord, together with the range the dice uses for it, through a
 * row of sliders, a two-thumb range slider and four buttons. A Family record of member pointers
 * selects the model values and dice operations, so the same code serves velocities, timings and
 * synced timings. Model changes arrive through the bindings and move the controls without
 * notifying, while user input goes the other way through storeSliders and storeRangeSilently.
 * Synced families run their scale backwards, so each crossing between model and slider has to pass
 * through the conversion helpers.
 */
#include "panels/chord/KWVoiceGroupEditor.h"

#include "core/KWTheoryTables.h"
#include "engine/KWDiceModel.h"
#include "engine/KWEngineContext.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWLayout.h"

#include <cstdlib>
#include <limits>

namespace
{
using KWWriteFlags::notifyOnly;
// No flags at all: a write with this value does not ask for notification, unlike one with
// notifyOnly.
constexpr int silently = 0;
// The synced value for "no delay". It is also the top of the synced slider scale, which lets value
// and slider position mirror each other.
constexpr int syncNone = 12;
constexpr int scaleEnd = KWChordEditorRangeSlider::scaleEnd;
constexpr int minimumGap = KWChordEditorRangeSlider::minimumGap;

bool isValidPair (int minValue, int maxValue) noexcept
{
    return minValue >= 0 && minValue <= scaleEnd - minimumGap && maxValue >= minimumGap && maxValue <= scaleEnd && maxValue >= minValue + minimumGap;
}
} // namespace

//==================================================================================================
const KWVoiceGroupEditor::Family& KWVoiceGroupEditor::velocityFamily()
{
    // The entries are matched by position: title, voice values, infinity switch, lock switch, dice
    // range, dice operation, reset operation, double-click range, synced flag, range slider bounds
    // as fractions, mask shape. The static local is built on first use and lives until the program
    // ends, so the returned reference stays valid.
    static const Family family { "VELOCITY",
                                 &KWChordConfigurationAdapter::velocities,
                                 &KWChordConfigurationAdapter::velocitiesInfinity,
                                 &KWChordConfigurationAdapter::velocitiesLock,
                                 &KWDiceModel::velocityRange,
                                 &KWDiceModel::diceVelocities,
                                 &KWDiceModel::resetVelocities,
                                 juce::Range<int> (20, 100),
                                 false,
                                 { 0.2025f, 0.185f, 0.7244f, 0.08f },
                                 MaskShape::sliderGrownByOne };
    return family;
}

const KWVoiceGroupEditor::Family& KWVoiceGroupEditor::timingFamily()
{
    static const Family family { "",
                                 &KWChordConfigurationAdapter::timings,
                                 &KWChordConfigurationAdapter::timingsInfinity,
                                 &KWChordConfigurationAdapter::timingsLock,
                                 &KWDiceModel::timingRange,
                                 &KWDiceModel::diceTimings,
                                 &KWDiceModel::resetTimings,
                                 juce::Range<int> (0, 100),
                                 false,
                                 { 0.1965f, 0.185f, 0.7311f, 0.08f },
                                 MaskShape::slider };
    return family;
}

const KWVoiceGroupEditor::Family& KWVoiceGroupEditor::syncTimingFamily()
{
    // The only family with the synced flag set. That flag reverses the sliders, narrows the layout
    // and turns on the painted note lengths, and the mask shape reaches to the right edge to cover
    // those names too.
    static const Family family { "",
                                 &KWChordConfigurationAdapter::syncTimings,
                                 &KWChordConfigurationAdapter::syncTimingsInfinity,
                                 &KWChordConfigurationAdapter::syncTimingsLock,
                                 &KWDiceModel::syncTimingRange,
                                 &KWDiceModel::diceSyncTimings,
                                 &KWDiceModel::resetSyncTimings,
                                 juce::Range<int> (0, 9),
                                 true,
                                 { 0.1965f, 0.185f, 0.7311f, 0.08f },
                                 MaskShape::sliderToRightEdge };
    return family;
}

//==================================================================================================
juce::Range<int> KWVoiceGroupEditor::rangeForThumbs (int minValue, int maxValue, bool synced)
{
    // The stored end is one below the right thumb but never below the start: thumbs 20 and 101
    // give 20 to 100.
    if (! synced)
        return { minValue, juce::jmax (minValue, maxValue - 1) };

    // Longer note lengths (smaller sync values) lie to the right; integer division truncates
    // toward zero.
    const auto a = (12 - 12 * maxValue) / 127;
    // The right thumb yields the start and the left thumb the end. Thumbs 64 and 100 give a =
    // -1188 / 127 = -9 and b = -768 / 127 = -6, so the range is 3 to 6. Taking the larger of a and
    // b keeps the end from falling below the start if the thumbs meet.
    const auto b = (-12 * minValue) / 127;
    return { a + 12, juce::jmax (a, b) + 12 };
}

std::pair<int, int> KWVoiceGroupEditor::thumbsForRange (juce::Range<int> range, bool synced)
{
    int preferredMin = 0;
    int preferredMax = 0;

    if (! synced)
    {
        // A drag stores the right thumb minus one, so the thumb shows the stored end plus one.
        preferredMin = juce::jlimit (0, scaleEnd, range.getStart());
        preferredMax = juce::jlimit (0, scaleEnd, range.getEnd() + 1);
    }
    else
    {
        // The ends swap sides here as well: the range's end places the left thumb and its start
        // the right one. The range 3 to 6 gives 6 * 127 / 12 = 63 and 9 * 127 / 12 = 95.
        auto b = (12 - range.getEnd()) * 127 / 12;
        auto c = (12 - range.getStart()) * 127 / 12;

        // A range of a single value would put both thumbs on one spot, so they are set 6 apart:
        // inwards at either end of the scale, otherwise 3 to each side. The range 6 to 6 gives 63
        // twice and becomes 60 and 66.
        if (b == 0 && c == 0)
            c = 6;
        else if (b == 127 && c == 127)
            b = 121;
        else if (b == c)
        {
            b -= 3;
            c += 3;
        }

        preferredMin = b;
        preferredMax = b == c ? c + 6 : c;
    }

    // The proportional pair is kept only if it converts back to exactly the same range. Thumbs 63
    // and 95 fail for 3 to 6, since they store 4 to 7. The search then settles on 64 and 97,
    // provided the slider's scale and minimum gap admit that pair.
    if (isValidPair (preferredMin, preferredMax) && rangeForThumbs (preferredMin, preferredMax, synced) == range)
        return { preferredMin, preferredMax };

    // The proportional mapping does not always land on thumbs that store the same range again
    // (the sync scale is coarse and truncated): take the nearest thumbs that do, so that showing
    // a range and then dragging one thumb never moves the other end.
    auto best = std::make_pair (preferredMin, preferredMax);
    auto bestDistance = std::numeric_limits<int>::max();

    for (int mn = 0; mn <= scaleEnd - minimumGap; ++mn)
    {
        for (int mx = mn + minimumGap; mx <= scaleEnd; ++mx)
        {
            if (rangeForThumbs (mn, mx, synced) != range)
                continue;

            const auto distance = std::abs (mn - preferredMin) + std::abs (mx - preferredMax);

            // The strict comparison keeps the first of equally near pairs, which is the one with
            // the lower left thumb.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = { mn, mx };
            }
        }
    }

    // If no pair of thumbs reproduces the range, this is still the proportional pair.
    return best;
}

//==================================================================================================
KWVoiceGroupEditor::KWVoiceGroupEditor (KWDiceModel& diceModel, const Family& familyToUse)
    : KWChordConfigurationTabCommon (familyToUse.title)
    , dice (diceModel)
    , family (familyToUse)
{
    rangeSlider.addListener (this);
    addAndMakeVisible (rangeSlider);

    for (auto& slider : voiceSliders)
    {
        slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider->setRange (0.0, family.synced ? 12.0 : 127.0, 1.0);
        slider->setLookAndFeel (&volumeLookAndFeel);
        slider->addListener (this);
        addAndMakeVisible (*slider);
    }

    // Masks are added after the sliders and therefore lie above them. They start hidden, and
    // updateNoteMasks decides which ones show.
    for (auto& mask : voiceMasks)
    {
        mask = std::make_unique<KWMaskComponent> (KWColours::background.withAlpha ((juce::uint8) 0xbf), 50.0f);
        addChildComponent (*mask);
    }

    for (auto* b : { static_cast<juce::Button*> (&diceButton), static_cast<juce::Button*> (&infinityButton), static_cast<juce::Button*> (&lockButton), static_cast<juce::Button*> (&resetButton) })
        b->addListener (this);

    // The handlers dereference the sliders and masks, so binding has to wait until they all exist.
    connectModel();
}

KWVoiceGroupEditor::~KWVoiceGroupEditor()
{
    // The sliders only refer to volumeLookAndFeel and must let go of it before the members are
    // destroyed.
    for (auto& slider : voiceSliders)
        slider->setLookAndFeel (nullptr);
}

KWChordConfigurationAdapter& KWVoiceGroupEditor::adapter() { return dice.adapter; }
// The family's member pointer picks the field out of the adapter, so each call reaches the live
// model value and not a copy.
KWVoiceGroupEditor::VoiceValue& KWVoiceGroupEditor::values() { return dice.adapter.*(family.values); }
KWVoiceGroupEditor::RangeValue& KWVoiceGroupEditor::range() { return dice.*(family.range); }

juce::Slider* KWVoiceGroupEditor::getVoiceSlider (int row) noexcept
{
    return juce::isPositiveAndBelow (row, numVoices) ? voiceSliders[(size_t) row].get() : nullptr;
}

KWMaskComponent* KWVoiceGroupEditor::getVoiceMask (int row) noexcept
{
    return juce::isPositiveAndBelow (row, numVoices) ? voiceMasks[(size_t) row].get() : nullptr;
}

void KWVoiceGroupEditor::connectModel()
{
    (adapter().*(family.infinity)).bind (this, [this] (bool on)
                                         { onInfinityChanged (on); });
    (adapter().*(family.lock)).bind (this, [this] (bool on)
                                     { onLockChanged (on); });
    range().bind (this, [this] (juce::Range<int> r)
                  { onRangeChanged (r); });
    values().bind (this, [this] (const VoiceValues& v)
                   { onValuesChanged (v); });
    adapter().chord.bind (this, [this]
                          { onChordShapeChanged(); });
    adapter().inversions.bind (this, [this]
                               { onChordShapeChanged(); });
}

void KWVoiceGroupEditor::onInfinityChanged (bool on)
{
    infinityButton.setToggleState (on, juce::dontSendNotification);
}

void KWVoiceGroupEditor::onLockChanged (bool on)
{
    lockButton.setToggleState (on, juce::dontSendNotification);
}

void KWVoiceGroupEditor::onRangeChanged (juce::Range<int> r)
{
    const auto thumbs = thumbsForRange (r, family.synced);
    rangeSlider.setRange (thumbs.first, thumbs.second);
}

void KWVoiceGroupEditor::onValuesChanged (const VoiceValues& v)
{
    // Rows run from top to bottom but voices from bottom to top: with five voices, voice 0 sits in
    // row 4. storeSliders and updateNoteMasks use the same reversal, and all three must agree.
    // Setting without notification keeps this from re-entering sliderValueChanged.
    for (int k = 0; k < numVoices; ++k)
        voiceSliders[(size_t) (numVoices - 1 - k)]->setValue (sliderValueFor (v[(size_t) k]), juce::dontSendNotification);

    // The note lengths are painted by the editor and not by the sliders, so a slider's own redraw
    // would leave them out of date.
    if (family.synced)
        repaint();
}

void KWVoiceGroupEditor::onChordShapeChanged()
{
    updateNoteMasks();
}

void KWVoiceGroupEditor::updateNoteMasks()
{
    // The chord number is used as a table index, so it is limited to the table first.
    const auto chordType = juce::jlimit (0, numChordTypes - 1, adapter().chord.getValue());
    const auto n = (int) chordTypeTable[(size_t) chordType].noteCount;
    const auto inversions = adapter().inversions.getValue();

    for (int k = 0; k < numVoices; ++k)
    {
        // A voice sounds if the chord type has that many notes and its inversion entry is switched
        // on. With three notes, voices 3 and 4 are masked whatever their entries say, which covers
        // the top two rows.
        const auto sounds = k < n && inversions[(size_t) k].first;
        voiceMasks[(size_t) (numVoices - 1 - k)]->setVisible (! sounds);
    }
}

int KWVoiceGroupEditor::sliderValueFor (int value) const noexcept
{
    // Synced values are mirrored: 12 (no delay) rests at slider 0 and value 3 at slider 9.
    // valueForSlider applies the same subtraction to get back.
    return family.synced ? syncNone - value : value;
}

int KWVoiceGroupEditor::valueForSlider (const juce::Slider& slider) const noexcept
{
    const auto v = (int) slider.getValue();
    return family.synced ? syncNone - v : v;
}

void KWVoiceGroupEditor::storeSliders (bool withSnapshot)
{
    // The snapshot has to precede the write so that it holds the values from before the edit.
    if (withSnapshot)
        adapter().snapshotForUndo();

    const auto stored = values().getValue();
    auto edited = stored;

    // Reads all the sliders and not just the moved one, then writes the whole set at once, and
    // only if something differs.
    for (int k = 0; k < numVoices; ++k)
        edited[(size_t) k] = valueForSlider (*voiceSliders[(size_t) (numVoices - 1 - k)]);

    if (edited != stored)
        values().setValue (edited, notifyOnly);

    if (family.synced)
        repaint();
}

void KWVoiceGroupEditor::storeRangeSilently()
{
    range().setValue (rangeForThumbs (rangeSlider.getMinValue(), rangeSlider.getMaxValue(), family.synced), silently);

    if (family.synced)
        repaint();
}

//==================================================================================================
void KWVoiceGroupEditor::buttonClicked (juce::Button* button)
{
    // Dice and reset go straight to the dice model, whereas the two switches take an undo snapshot
    // here before they write.
    if (button == &diceButton)
    {
        (dice.*(family.diceOperation))();
    }
    else if (button == &infinityButton)
    {
        adapter().snapshotForUndo();
        const auto on = infinityButton.getToggleState();
        (adapter().*(family.infinity)).setValue (on, notifyOnly);

        // Switching the re-roll off hands the dice's values to the generated chords that keep theirs.
        if (! on)
            dice.applyToSequence();
    }
    else if (button == &lockButton)
    {
        adapter().snapshotForUndo();
        (adapter().*(family.lock)).setValue (lockButton.getToggleState(), notifyOnly);
    }
    else if (button == &resetButton)
    {
        (dice.*(family.resetOperation))();
    }
}

void KWVoiceGroupEditor::sliderDragStarted (juce::Slider*)
{
    // An edit of the chord the sequencer plays lands on the step that sounds.
    if (adapter().getSelectionKind() == KWChordConfigurationAdapter::sequencerChordKind)
        adapter().selectPlayingStep();

    // Runs after the step selection, so snapshot and values both belong to the selected step. The
    // snapshot is taken only here; further changes during the drag go through sliderValueChanged
    // without one.
    storeSliders (true);
}

void KWVoiceGroupEditor::sliderValueChanged (juce::Slider*)
{
    storeSliders (false);
}

void KWVoiceGroupEditor::rangeSliderDragStarted (KWChordEditorRangeSlider*)
{
    // One undo step for the whole drag; the drag itself stores silently so that the binding does
    // not set the thumbs while they move.
    dice.context.undoManager.addAction (range(), range().getValue());
    // The old range is handed to the undo manager above, before this first store can replace it.
    storeRangeSilently();
}

void KWVoiceGroupEditor::rangeSliderValuesChanged (KWChordEditorRangeSlider*)
{
    storeRangeSilently();
}

void KWVoiceGroupEditor::rangeSliderDoubleClicked (KWChordEditorRangeSlider*)
{
    dice.context.undoManager.addAction (range(), range().getValue());
    // Unlike a drag, this write notifies, so onRangeChanged moves the thumbs to the new range.
    range().setValue (family.doubleClickRange, notifyOnly);
}

//==================================================================================================
juce::Rectangle<int> KWVoiceGroupEditor::layoutArea() const
{
    if (! family.synced)
        return getLocalBounds();

    const auto W = (float) getWidth();
    // Synced editors leave the right 4.5 percent free for the note lengths: a width of 400 lays
    // out in 382.
    return { 0, 0, juce::roundToInt (juce::jmax (0.0f, W - 0.045f * W)), getHeight() };
}

void KWVoiceGroupEditor::resized()
{
    const auto area = layoutArea();
    const auto& f = family.rangeSliderBounds;
    rangeSlider.setBounds (KWLayout::proportional (area, f[0], f[1], f[2], f[3]));

    const auto Aw = (float) area.getWidth();
    const auto Ah = (float) area.getHeight();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    for (auto& slider : voiceSliders)
        box.items.add (juce::FlexItem (*slider).withHeight (0.08f * Ah).withAlignSelf (juce::FlexItem::AlignSelf::stretch));

    // Five sliders of 8 percent height share a box of 60 percent, which leaves 20 percent for the
    // four spaces between them. At a height of 300 the sliders are 24 high and 15 apart, starting
    // at 99.
    box.performLayout (juce::Rectangle<float> (0.17f * Aw, 0.33f * Ah, 0.785f * Aw, 0.6f * Ah));

    for (int r = 0; r < numVoices; ++r)
    {
        // Mask bounds are derived from the slider bounds, so this loop must follow performLayout.
        const auto s = voiceSliders[(size_t) r]->getBounds();

        switch (family.maskShape)
        {
            case MaskShape::sliderGrownByOne:
                voiceMasks[(size_t) r]->setBounds (s.expanded (1));
                break;
            case MaskShape::slider:
                voiceMasks[(size_t) r]->setBounds (s);
                break;
            case MaskShape::sliderToRightEdge:
                // Uses the editor's full width and not the narrowed area, so the mask also covers
                // the painted note length of a silent voice.
                voiceMasks[(size_t) r]->setBounds (s.withRight (juce::jmax (s.getX(), getWidth())));
                break;
        }
    }

    layoutHeader (area.toFloat());
}

void KWVoiceGroupEditor::paint (juce::Graphics& g)
{
    KWChordConfigurationTabCommon::paint (g);

    if (! family.synced)
        return;

    // The note length of each voice beside its slider; none for "no delay".
    g.setColour (KWColours::textDim);

    for (auto& slider : voiceSliders)
    {
        const auto v = (int) slider->getValue();

        // Slider 0 means no delay and gets no name. The check also keeps the index below within 0
        // to 11: slider 12 reads entry 0 and slider 1 entry 11.
        if (v < 1 || v > syncNone)
            continue;

        const auto s = slider->getBounds().toFloat();
        // The name box begins half a slider height inside the slider's right end and runs to the
        // editor's edge. Its width is held at zero or more for very narrow editors.
        const auto x = juce::roundToInt (s.getRight() - 0.5f * s.getHeight());
        const juce::Rectangle<int> nameBox (x, slider->getY(), juce::jmax (0, getWidth() - x), slider->getHeight());

        g.setFont (fontExtraBold (0.75f * s.getHeight(), 0.1f));
        g.drawFittedText (noteLengthNames[(size_t) (syncNone - v)], nameBox, juce::Justification::centred, 1, 1.0f);
    }
}
