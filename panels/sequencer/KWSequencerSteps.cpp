/*
 * Lays out one cell per step and draws the grid background and the playing marker, while two child
 * rows draw the chords on top. The step count and current step arrive through callbacks bound in
 * the constructor: a new count rebuilds the cells and repaints everything, a new current step
 * repaints only the bottom strip. Cells depend on both the step count and the component size, so
 * either change goes through layoutCells() before paint() reads them.
 */
#include "panels/sequencer/KWSequencerSteps.h"

#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
const juce::Colour groupColour { 0xff3a386b };
} // namespace

KWSequencerSteps::KWSequencerSteps (KWManager& managerToUse)
    : manager (managerToUse)
{
    robotRow = std::make_unique<KWSequencerRow> (manager, KWColours::alert, &manager.sequencer.zadurOzazid, &manager.sequencer.robotEnabled, true);
    humanRow = std::make_unique<KWSequencerRow> (manager, juce::Colour (humanColour), &manager.sequencer.humanChords, &manager.sequencer.humanEnabled, false);

    manager.sequencer.steps.bind (this, [this] (int n)
                                  {
                                      // The cap of 64 also keeps the cells within the width, since
                                      // layoutCells() makes each a seventieth of it.
                                      steps = juce::jlimit (0, 64, n);
                                      layoutCells();
                                      repaint(); });
    manager.renderer.currentStep.bind (this, [this] (int s)
                                       { playingStepChanged (s); });

    addAndMakeVisible (*robotRow);
    addAndMakeVisible (*humanRow);
}

KWSequencerSteps::~KWSequencerSteps() = default;

void KWSequencerSteps::playingStepChanged (int s)
{
    playingStep = s;
    // The lower row ends at 0.7 of the height (0.52 + 0.18), so the strip starts just below it: at
    // height 200, y = 140.
    const auto t = juce::roundToInt (0.7f * (float) getHeight());
    repaint (juce::Rectangle<int> (0, t, getWidth(), juce::jmax (0, getHeight() - t)).getIntersection (getLocalBounds()));
}

juce::Rectangle<float> KWSequencerSteps::getCellBounds (int k) const
{
    return juce::isPositiveAndBelow (k, (int) cells.size()) ? cells[(size_t) k] : juce::Rectangle<float>();
}

void KWSequencerSteps::layoutCells()
{
    const auto w = (float) getWidth();
    const auto h = juce::jmax ((float) getHeight(), 0.0f);
    const auto usable = juce::jmax (w - 6.0f, 0.0f);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;

    // Cells keep a fixed width and spaceBetween turns the rest into gaps. With usable = 700 and 32
    // steps, each cell is 10 wide and the remaining 380 is split over 31 gaps, about 12.3 each.
    for (int i = 0; i < steps; ++i)
        box.items.add (juce::FlexItem (usable / 70.0f, h).withFlex (0.0f, 1.0f));

    box.performLayout (juce::Rectangle<float> (3.0f, 0.0f, usable, h));

    cells.clear();

    for (auto& item : box.items)
        cells.push_back (item.currentBounds);
}

void KWSequencerSteps::resized()
{
    const auto area = getLocalBounds();
    robotRow->setBounds (KWLayout::proportional (area, 0.0f, 0.0f, 1.0f, 0.18f));
    humanRow->setBounds (KWLayout::proportional (area, 0.0f, 0.52f, 1.0f, 0.18f));
    layoutCells();
}

void KWSequencerSteps::paint (juce::Graphics& g)
{
    for (int i = 0; i < (int) cells.size(); ++i)
    {
        const auto cell = cells[(size_t) i];
        const auto x = cell.getX();
        const auto y = cell.getY() + 0.5f;
        const auto w = cell.getWidth();
        const auto h = cell.getHeight() - 1.0f;
        auto dotColour = groupColour;

        // A bar behind both rows marks each group of four steps.
        if (i % 4 == 0)
        {
            g.setColour (groupColour);
            g.fillRoundedRectangle (x - 0.06f * w, y, 1.12f * w, juce::jmax (0.71f * h, 0.0f), 0.56f * w);
            // A dot in the bar's own colour would vanish on it.
            dotColour = KWColours::panelDark;
        }

        const auto d = 0.09f * h;
        g.setColour (dotColour);
        g.fillEllipse (x + w / 2.0f - d / 2.0f, y + 0.1f * h - d / 2.0f, d, d);
        g.fillEllipse (x + w / 2.0f - d / 2.0f, y + 0.62f * h - d / 2.0f, d, d);
    }

    // After the step count shrinks, the playing step can lie beyond the last cell; no marker is
    // drawn then.
    if (! juce::isPositiveAndBelow (playingStep, (int) cells.size()))
        return;

    const auto cell = cells[(size_t) playingStep];
    const auto d = juce::jmax (0.5f * cell.getWidth(), 0.0f);
    const juce::Point<float> centre (cell.getCentreX(), cell.getY() + 0.95f * cell.getHeight());

    g.setColour (KWColours::text);
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));

    if (auto* glow = imageStepGlow())
    {
        const auto side = 2.4f * d;
        const auto bounds = glow->getDrawableBounds();

        if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        {
            // The larger ratio makes the image cover the square: for side 12 and a 100 by 50 image
            // the scale is 0.24, giving 24 by 12. Moving the image's centre to the origin first
            // keeps the scaling around its middle.
            const auto scale = juce::jmax (side / bounds.getWidth(), side / bounds.getHeight());
            const auto transform = juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                                       .scaled (scale)
                                       .translated (centre.x, centre.y);
            glow->draw (g, 1.0f, transform);
        }
    }
}
