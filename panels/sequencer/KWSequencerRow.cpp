/*
 * Shows one chord pattern of the step sequencer as a row of rounded spans and turns mouse gestures
 * into edits of it. The row works on its own copy of the pattern: the bank's binding fills the
 * copy, a gesture changes it, and the release writes the whole list back in one go. While a chord
 * is dragged, a separate preview chord follows the pointer and paint shows what the release would
 * do to the neighbours. Step count and row width together decide the cell layout from which
 * drawing and hit testing both take their rectangles. Selection lives in the shared dice adapter,
 * so the row asks the adapter for a change and learns the result through a binding.
 */
#include "panels/sequencer/KWSequencerRow.h"

#include "core/KWChordNaming.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWDrawingHelpers.h"
#include "uikit/KWFonts.h"

#include <cmath>

namespace
{
using KWWriteFlags::notifyAndUndo;

// The end is exclusive, one past the last covered step: a chord at step 4 with 3 steps ends at 7.
int endOf (const KWChord& c) noexcept
{
    return (int) c.firstStep + (int) c.steps;
}

// Both bounds may coincide with the chord's own, so a chord exactly as long as the span counts as
// inside.
bool liesInside (const KWChord& c, int start, int end) noexcept
{
    return (int) c.firstStep >= start && endOf (c) <= end;
}

// Chords that merely touch do not overlap: one covering steps 4 to 6 ends at 7 and leaves a span
// starting at 7 alone.
bool overlaps (const KWChord& c, int start, int end) noexcept
{
    return (int) c.firstStep < end && endOf (c) > start;
}

// Disabled rows and parts outside the active range are drawn with their channels at five sixths.
juce::Colour dimmed (juce::Colour c) noexcept
{
    // The cast cuts off the fraction, so a channel of 255 becomes 212. Alpha is passed on
    // unchanged, which keeps the see-through look of chords overlapped during a drag.
    constexpr float factor = 0.8333333f;
    return juce::Colour ((juce::uint8) (c.getRed() * factor),
                         (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor),
                         c.getAlpha());
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
{
    g.setColour (c);
    // A corner radius of half the height makes the ends half circles, so a span as wide as it is
    // high is a full circle.
    g.fillRoundedRectangle (r, 0.5f * r.getHeight());
}
} // namespace

KWSequencerRow::KWSequencerRow (KWManager& managerToUse, juce::Colour colourToUse, Bank* bankToUse, BankEnabled* bankEnabledToUse, bool isRobotRow)
    : manager (managerToUse)
    , colour (colourToUse)
    , bank (bankToUse)
    , bankEnabled (bankEnabledToUse)
    , isRobot (isRobotRow)
{
    connectModel();
}

KWSequencerRow::~KWSequencerRow() = default;

// Binding runs each slot once straight away, so the row already mirrors the model when the
// constructor returns. Both bank pointers are dereferenced here and must not be null.
void KWSequencerRow::connectModel()
{
    auto& sequencer = manager.sequencer;

    sequencer.steps.bind (this, [this] (int n)
                          { onStepsChanged (n); });
    sequencer.activeRange.bind (this, [this] (juce::Range<int> r)
                                {
                                    activeRange = r;
                                    repaint(); });
    bank->bind (this, [this] (const KWChordList64& list)
                { chordsChanged (list); });
    bankEnabled->bind (this, [this] (bool e)
                       { onBankEnabledChanged (e); });
    manager.dice.absoluteChordRoot.bind (this, [this]
                                         { repaint(); });
    manager.dice.adapter.selector.bind (this, [this] (const KWChordConfigurationAdapter::Selector& s)
                                        {
                                            // The one selector serves both patterns. Its index
                                            // counts for this row only if it names a step of this
                                            // row's own list; otherwise -1 stands for no
                                            // selection.
                                            selectedIndex = (s.kind == KWChordConfigurationAdapter::stepKind && s.list == (isRobot ? KWChordConfigurationAdapter::generatedList : KWChordConfigurationAdapter::userList)) ? s.index : -1;
                                            repaint(); });

    if (isRobot)
    {
        manager.dice.sequenceGenerated.connect (this, [this]
                                                { fadeIn (250); });
        manager.dice.sequenceRefreshed.connect (this, [this]
                                                { fadeIn (100); });
    }
}

//==================================================================================================
void KWSequencerRow::layoutCells()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Three pixels stay free at each side; the floor at zero covers a row narrower than the two
    // margins.
    const auto usable = juce::jmax (w - 6.0f, 0.0f);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    // Cells do not grow, so their width is a seventieth of the usable width whatever the step
    // count, and the rest becomes equal gaps. At a row width of 706 with 16 steps, cells are 10
    // wide, 36 apart, and start every 46 pixels from x = 3.
    for (int i = 0; i < steps; ++i)
        box.items.add (juce::FlexItem (usable / 70.0f, juce::jmax (h, 0.0f)).withFlex (0.0f, 1.0f));

    box.performLayout (juce::Rectangle<float> (3.0f, 0.0f, usable, juce::jmax (h, 0.0f)));

    cells.clear();

    for (auto& item : box.items)
        cells.push_back (item.currentBounds);
}

// An index outside the cells gives an empty rectangle, which mouseDown relies on: no point passes
// its inside test there.
juce::Rectangle<float> KWSequencerRow::getCellBounds (int k) const
{
    return juce::isPositiveAndBelow (k, (int) cells.size()) ? cells[(size_t) k] : juce::Rectangle<float>();
}

int KWSequencerRow::getNumCells() const noexcept
{
    return (int) cells.size();
}

juce::Rectangle<float> KWSequencerRow::getSpanRectangle (int firstStep, int length) const
{
    const auto n = (int) cells.size();

    if (firstStep < 0 || firstStep >= n)
        return {};

    // A chord running past the last step is drawn only up to the last cell; its stored length
    // stays as it is.
    const auto last = juce::jlimit (0, n - 1, firstStep + length - 1);
    const auto& a = cells[(size_t) firstStep];
    const auto& e = cells[(size_t) last];
    // The round ends are centred on the first and last cell and may reach beyond them. With cells
    // 10 wide starting every 46 pixels from x = 3 and a height of 20, steps 1 to 3 span x = 44 to
    // 156.
    const auto left = a.getX() + (a.getWidth() - a.getHeight()) / 2.0f;
    const auto right = e.getX() + (e.getWidth() - e.getHeight()) / 2.0f + e.getHeight();

    return { juce::jmin (left, right), 0.0f, juce::jmax (right - left, 0.0f), (float) getHeight() };
}

// Widens the drawn span by half a cell on both sides to make short chords easier to grab. With
// fewer than two cells there is no second width to compare, and the drawn span is used as it is.
juce::Rectangle<float> KWSequencerRow::getHitRectangle (int firstStep, int length) const
{
    const auto r = getSpanRectangle (firstStep, length);

    if (cells.size() < 2)
        return r;

    const auto p = juce::jmin (cells[0].getWidth() / 2.0f, cells[1].getWidth() / 2.0f);
    return r.withX (r.getX() - p).withWidth (r.getWidth() + 2.0f * p);
}

namespace
{
// Steps from the row's left edge to x, in floating point. A row of no width has no steps to
// divide into, and every x lies at step 0.
float stepsAcross (float x, int width, int steps) noexcept
{
    if (width <= 0 || steps <= 0 || ! std::isfinite (x))
        return 0.0f;

    const auto q = x / ((float) width / (float) steps);
    // The limit keeps the later conversion to int within range for extreme pointer positions.
    return juce::jlimit (-1000.0f, 1000.0f, q);
}
} // namespace

// Gives the nearest step boundary, not the step under x. In a row 640 wide with 16 steps, x = 110
// lies 2.75 steps across and gives 3, where stepUnder gives 2.
int KWSequencerRow::stepPositionOf (float x) const noexcept
{
    return juce::roundToInt (stepsAcross (x, getWidth(), steps));
}

// Rounding down keeps positions left of the row negative, so they match no cell. The row is
// divided evenly here while the cells have gaps, so a caller needing the cell itself must test its
// bounds too.
int KWSequencerRow::stepUnder (float x) const noexcept
{
    return (int) std::floor (stepsAcross (x, getWidth(), steps));
}

KWSequencerRow::Hit KWSequencerRow::hitChord (juce::Point<float> position) const
{
    const auto x = position.x;
    const auto y = position.y;

    // Where the widened rectangles of two chords meet, the one earlier in the list wins. List
    // order need not follow step order, since a dragged chord is put back at the end.
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto& c = chords[i];

        if ((int) c.firstStep >= steps)
            continue;

        const auto r = getHitRectangle (c.firstStep, c.steps);
        const auto l = r.getX();

        if (! (x >= l && y >= r.getY() && x < r.getRight() && y < r.getBottom()))
            continue;

        // Within one and a half heights of an end, the nearer end is grabbed for stretching. At a
        // height of 20 and a hit width of 100, the 40 pixels in the middle move the chord; at a
        // width of 50 only the exact centre does.
        const auto e = 1.5f * r.getHeight();
        const auto dl = std::abs (l - x);
        const auto dr = std::abs (r.getRight() - x);
        int zone = move;

        if (e > dl || e > dr)
            zone = dr > dl ? stretchLeft : (dl > dr ? stretchRight : move);

        return { (int) i, zone };
    }

    return {};
}

//==================================================================================================
void KWSequencerRow::onStepsChanged (int n)
{
    steps = juce::jlimit (0, 64, n);

    // A chord starting past the new end is neither drawn nor hit, so it must not stay selected. It
    // remains in the pattern and shows again once the count grows.
    if (juce::isPositiveAndBelow (selectedIndex, (int) chords.size()) && (int) chords[(size_t) selectedIndex].firstStep >= steps)
        manager.dice.adapter.deselectStep();

    layoutCells();
    repaint();
}

void KWSequencerRow::chordsChanged (const KWChordList64& list)
{
    cancelComponentAnimation (this);

    // A pattern replaced from elsewhere during a gesture (a new generated pattern, an undo) ends
    // the drag: its indices belong to the old pattern, and the release must not mix the two.
    if (dragMode != noDrag && ! addedByPress)
    {
        dragMode = noDrag;
        dragIndex = -1;
        dragChord = KWChord();
    }

    chords = list;
    repaint();
}

void KWSequencerRow::onBankEnabledChanged (bool e)
{
    setEnabled (e);
    // A disabled row lets clicks through to whatever lies behind it.
    setInterceptsMouseClicks (e, e);
    repaint();
}

void KWSequencerRow::fadeIn (int milliseconds)
{
    // An animation still running would go on changing the alpha that is set to zero next.
    cancelComponentAnimation (this);
    setAlpha (0.0f);
    fadeInComponent (this, milliseconds);
}

// Returns true only if the row's own list has grown, because mouseDown then takes the last entry
// as the new chord. Without the size comparison it could grab an older one.
bool KWSequencerRow::addPlayedChord (int step)
{
    if (! manager.renderer.hasPlayedChord.getValue())
        return false;

    const auto before = chords.size();

    // A full pattern (or a refused step) keeps the bank as it is.
    if (! manager.sequencer.addHumanStepChord (manager.renderer.playedChord.getValue().second, step))
        return false;

    // The bank's binding has copied the new chord in already.
    return chords.size() > before;
}

void KWSequencerRow::storeChords()
{
    bank->setValue (chords, notifyAndUndo);
}

void KWSequencerRow::deleteChord (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) chords.size()))
        return;

    // Erasing shifts the indices of later chords, so a selection kept by index would end up on
    // another chord.
    manager.dice.adapter.deselectStep();
    chords.erase (chords.begin() + index);
    storeChords();
}

void KWSequencerRow::endGesture()
{
    dragMode = noDrag;
    lastStep = -1;
    dragIndex = -1;
    dragChord = KWChord();
    addedByPress = false;
    repaint();
}

//==================================================================================================
void KWSequencerRow::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitChord (e.position);

    if (hit.index < 0)
    {
        // Only the user's row takes new chords, from a press inside a step's cell; a right press
        // is the start of a delete and adds nothing.
        if (! isRobot && ! e.mods.isPopupMenu())
        {
            const auto b = stepUnder (e.position.x);
            const auto cell = getCellBounds (b);
            const auto inside = e.position.x >= cell.getX() && e.position.y >= cell.getY() && e.position.x < cell.getRight() && e.position.y < cell.getBottom();

            if (inside && addPlayedChord (b))
            {
                // The new chord is at once held by its right end, so dragging on from the same
                // press lengthens it.
                dragMode = stretchRight;
                dragIndex = (int) chords.size() - 1;
                lastStep = b;
                dragChord = chords.back();
                addedByPress = true;
            }
        }

        repaint();
        return;
    }

    const auto& chord = chords[(size_t) hit.index];

    // A chord longer than the row has no room to shift. Leaving here starts no drag, which also
    // keeps the limits used while moving valid.
    if (hit.zone == move && (int) chord.steps > steps)
        return;

    dragMode = hit.zone;
    lastStep = stepPositionOf (e.position.x);
    dragIndex = hit.index;
    // The preview starts as a copy. Stretching changes this copy alone, while the list entry keeps
    // the original start and end that limit the stretch.
    dragChord = chord;
    repaint();
}

void KWSequencerRow::mouseDrag (const juce::MouseEvent& e)
{
    auto x = e.position.x;
    const auto w = getWidth();

    if (dragMode == move)
        x = juce::jlimit (0.0f, (float) juce::jmax (w, 0), x);

    const auto s = stepPositionOf (x);

    // Work is done only when the pointer reaches another step boundary, not for every pixel.
    if (s == lastStep)
        return;

    const auto dragActive = dragMode != noDrag && juce::isPositiveAndBelow (dragIndex, (int) chords.size());

    if (dragActive && dragMode == stretchLeft)
    {
        const auto& grabbed = chords[(size_t) dragIndex];
        const auto t = s;
        // The start stops at least one step before the original end: a chord on steps 4 to 7
        // pulled to 9 starts at 7 and is one step long.
        const auto newStart = t < 0 ? 0 : juce::jmin (t, endOf (grabbed) - 1);
        const auto end = endOf (dragChord);

        if (newStart != (int) dragChord.firstStep)
        {
            dragChord.steps = (std::uint8_t) (end - newStart);
            dragChord.firstStep = (std::uint8_t) newStart;
            repaint();
        }
    }
    else if (dragActive && dragMode == stretchRight)
    {
        const auto& grabbed = chords[(size_t) dragIndex];
        // Half a step is added before rounding so that the step under the pointer is included: 2.3
        // steps across becomes 2.8 and gives an end of 3.
        const auto t = juce::roundToInt (stepsAcross (x, w, steps) + 0.5f);
        const auto newEnd = t < (int) grabbed.firstStep + 1 ? (int) grabbed.firstStep + 1 : juce::jmin (t, steps);

        if (newEnd != endOf (dragChord))
        {
            dragChord.steps = (std::uint8_t) juce::jmax (1, newEnd - (int) dragChord.firstStep);
            repaint();
        }
    }
    else if (dragActive && dragMode == move)
    {
        const auto d = s - lastStep;
        const auto direction = d > 0 ? 1 : -1;
        auto& grabbed = chords[(size_t) dragIndex];
        const auto grabbedLength = (int) grabbed.steps;

        // A fast pointer can cross several steps between two events. Going one step at a time
        // checks every position in between, so no neighbour is jumped over without a swap.
        for (int k = 0; k < std::abs (d); ++k)
        {
            dragChord.firstStep = (std::uint8_t) juce::jlimit (0, juce::jmax (0, steps - (int) dragChord.steps), (int) dragChord.firstStep + direction);

            // Passing over a neighbour of the same bank swaps the two.
            for (auto& p : chords)
            {
                // The swap happens when the ends line up. With the grabbed chord on steps 0 to 1
                // and the neighbour on 4 to 6, it comes when the preview starts at 5: the
                // neighbour goes to 2 and the grabbed entry to 5. The strict comparison of starts
                // keeps the grabbed entry from matching itself.
                if (direction > 0 && endOf (dragChord) == endOf (p) && grabbed.firstStep < p.firstStep)
                {
                    const auto pEnd = endOf (p);
                    p.firstStep = (std::uint8_t) juce::jmax (0, (int) p.firstStep - grabbedLength);
                    grabbed.firstStep = (std::uint8_t) juce::jmax (0, pEnd - grabbedLength);
                    break;
                }

                // To the left the starts must line up. A neighbour on steps 0 to 2 met by a
                // grabbed chord of length 2 moves to start at 2, and the grabbed one takes 0.
                if (direction < 0 && dragChord.firstStep == p.firstStep && grabbed.firstStep > p.firstStep)
                {
                    const auto pStart = (int) p.firstStep;
                    grabbed.firstStep = (std::uint8_t) pStart;
                    p.firstStep = (std::uint8_t) juce::jmin (255, pStart + grabbedLength);
                    break;
                }
            }
        }

        repaint();
    }

    lastStep = s;
}

void KWSequencerRow::mouseUp (const juce::MouseEvent& e)
{
    auto& adapter = manager.dice.adapter;
    const auto dragActive = dragMode != noDrag && juce::isPositiveAndBelow (dragIndex, (int) chords.size());

    if (! e.mouseWasDraggedSinceMouseDown())
    {
        const auto hit = hitChord (e.position);

        if (e.mods.isPopupMenu() && hit.index >= 0)
        {
            deleteChord (hit.index);
        }
        else if (! addedByPress)
        {
            // Clicking the selected chord again or an empty place clears the selection. A press
            // that has just added a chord does not get here and leaves the selection alone.
            if (hit.index == selectedIndex || hit.index < 0)
                adapter.deselectStep();
            else if (isRobot)
                adapter.selectStep (hit.index);
            else
                adapter.selectUserStep (hit.index);
        }
    }
    else if (dragActive)
    {
        // The dragged chord is taken out and put back at the end of the list, so indices held by
        // the selection would no longer fit.
        adapter.deselectStep();

        const auto start = (int) dragChord.firstStep;
        const auto end = endOf (dragChord);
        const auto moving = dragMode == move;

        chords.erase (chords.begin() + dragIndex);

        // Counting down keeps the indices still to be visited valid after an erase.
        for (auto i = (int) chords.size(); --i >= 0;)
        {
            const auto& c = chords[(size_t) i];

            // A moved chord removes everything it overlaps even in part, whereas a stretched one
            // removes only what it covers completely and leaves the rest to the trimming below.
            if (liesInside (c, start, end) || (moving && overlaps (c, start, end)))
                chords.erase (chords.begin() + i);
        }

        for (auto& c : chords)
        {
            if (! overlaps (c, start, end))
                continue;

            const auto cEnd = endOf (c);

            if ((int) c.firstStep >= start)
            {
                // The covered front is cut off: with the dragged chord on steps 0 to 4, one on 3
                // to 7 keeps 5 to 7. The length must be set from the old end, which was read
                // before the start changes.
                c.steps = (std::uint8_t) (cEnd - end);
                c.firstStep = (std::uint8_t) end;
            }
            else if (cEnd < end)
            {
                // The covered tail is cut off: with the dragged chord on steps 2 to 6, one on 0 to
                // 3 keeps 0 and 1.
                c.steps = (std::uint8_t) (start - (int) c.firstStep);
            }
        }

        if (chords.size() < chords.capacity())
            chords.push_back (dragChord);

        storeChords();
    }
    else
    {
        // A drag that moved nothing still ends the gesture as one (empty) undo step.
        storeChords();
    }

    // Every release ends here, clicks included, so no drag state is carried into the next press.
    endGesture();
}

// JUCE sends the second click's mouseUp before this call, so the gesture is over and the clicks
// have already changed the selection, which deleteChord then clears.
void KWSequencerRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = hitChord (e.position);

    if (hit.index >= 0)
        deleteChord (hit.index);
}

void KWSequencerRow::mouseMove (const juce::MouseEvent& e)
{
    const auto zone = hitChord (e.position).zone;

    if (zone == stretchLeft)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (zone == stretchRight)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void KWSequencerRow::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void KWSequencerRow::mouseExit (const juce::MouseEvent&)
{
    // During a drag the pointer may leave the row while the chord is still held, so the resize
    // cursor stays.
    if (dragMode == noDrag)
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

// Cell positions depend on width and height, so a new size needs a new layout just as a new step
// count does.
void KWSequencerRow::resized()
{
    layoutCells();
}

//==================================================================================================
void KWSequencerRow::paint (juce::Graphics& g)
{
    const auto font = fontSemiBold (0.75f * (float) getHeight(), 0.1f);
    const auto nameColour = isRobot ? KWColours::text : KWColours::textDim;
    const auto dragActive = dragMode != noDrag && juce::isPositiveAndBelow (dragIndex, (int) chords.size());
    const auto dragStart = (int) dragChord.firstStep;
    const auto dragEnd = endOf (dragChord);
    const auto disabled = ! isEnabled();

    auto drawName = [&] (const KWChord& chord, juce::Rectangle<float> r)
    {
        const auto name = KWChordNaming::getChordName (chord);
        // The name keeps 0.6 of the height free at both ends, clear of the round caps. If it does
        // not fit it is left out whole, not shortened.
        const auto room = r.getWidth() - 1.2f * r.getHeight();

        if (name.isEmpty() || font.getStringWidthFloat (name) > room)
            return;

        g.setFont (font);
        g.setColour (nameColour);
        g.drawFittedText (name, juce::Rectangle<float> (r.getX() + 0.6f * r.getHeight(), r.getY(), room, r.getHeight()).toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
    };

    // Fills the whole span white and shrinks the caller's rectangle by a tenth of its height, so
    // the colour filled next leaves a white border: 2 pixels at a height of 20.
    auto ring = [&] (juce::Rectangle<float>& r, juce::Colour c)
    {
        fillRounded (g, r, juce::Colours::white.withAlpha (c.getAlpha()));
        r = r.reduced (0.1f * r.getHeight());
    };

    for (int i = 0; i < (int) chords.size(); ++i)
    {
        // This is a copy, so the trimming for the preview below does not touch the pattern.
        auto chord = chords[(size_t) i];

        if (i == dragIndex || (int) chord.firstStep >= steps)
            continue;

        // Chords the drag covers completely are hidden already, since the release will remove
        // them.
        if (dragActive && liesInside (chord, dragStart, dragEnd))
            continue;

        auto c = colour;

        if (dragActive && overlaps (chord, dragStart, dragEnd))
        {
            c = c.withAlpha ((juce::uint8) 191);

            // The same cut as on release is shown here: stretching left shortens the neighbour's
            // tail, stretching right its front. While moving, an overlapped neighbour keeps its
            // length and is only drawn fainter.
            if (dragMode == stretchLeft)
            {
                chord.steps = (std::uint8_t) juce::jmax (0, dragStart - (int) chord.firstStep);
            }
            else if (dragMode == stretchRight)
            {
                chord.steps = (std::uint8_t) juce::jmax (0, endOf (chord) - dragEnd);
                chord.firstStep = (std::uint8_t) dragEnd;
            }
        }

        const auto full = getSpanRectangle (chord.firstStep, chord.steps);
        auto r = full;

        if (disabled)
            c = dimmed (c);

        const auto selected = i == selectedIndex;

        if (selected)
            ring (r, c);

        const auto a = (int) chord.firstStep;
        const auto last = a + (int) chord.steps - 1;
        const auto rangeStart = activeRange.getStart();
        // The range's end counts as an active step itself, so it is compared with the chord's last
        // step and not with its exclusive end.
        const auto rangeEnd = activeRange.getEnd();

        if (a >= rangeStart && last <= rangeEnd)
        {
            fillRounded (g, r, c);
        }
        else if (last < rangeStart || a > rangeEnd)
        {
            fillRounded (g, r, dimmed (c));
        }
        else
        {
            fillRounded (g, r, dimmed (c));
            const auto clippedStart = juce::jmax (rangeStart, a);
            // Only the active part is drawn again in full colour over the dimmed span. For a chord
            // on steps 2 to 5 and a range from 4 to 9, this starts at 4 and is 2 steps long.
            auto inside = getSpanRectangle (clippedStart, juce::jmin (rangeEnd, last) - clippedStart + 1);

            if (selected)
                inside = inside.reduced (0.1f * inside.getHeight());

            fillRounded (g, inside, c);
        }

        drawName (chord, full);
    }

    // The preview is drawn last so that it lies over its neighbours, and in full colour even
    // outside the active range.
    if (dragActive && (int) dragChord.firstStep < steps)
    {
        const auto full = getSpanRectangle (dragChord.firstStep, dragChord.steps);
        auto r = full;

        if (dragIndex == selectedIndex)
            ring (r, colour);

        fillRounded (g, r, colour);
        drawName (dragChord, full);
    }
}
