#include <gtest/gtest.h>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/GuiTestKit.h"
#include "panels/chord/KWArpTimeEditor.h"
#include "panels/chord/KWChordEditorPanel.h"
#include "panels/chord/KWInversionsEditor.h"
#include "panels/chord/KWTimingEditor.h"
#include "panels/chord/KWVelocityEditor.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"

namespace KWDiceGlyphPlacementTests
{
// The dice drawings are wide canvases that each panel fits to a box of its own around its dice
// button; these tests check that the die inside them ends up on the button, whatever the size.

using KWWriteFlags::notifyOnly;

/** The bounds of the opaque pixels that `panel`'s own painting (no children) puts near `button`:
    the die is the only opaque thing it paints there, everything else being shadows.
*/
juce::Rectangle<int> dieBounds (juce::Component& panel, const juce::Component& button)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }

    // Half a button to each side keeps neighbouring labels out of the search.
    const auto b = button.getBounds();
    const auto search = b.expanded (b.getHeight() / 2, b.getHeight() * 3 / 5).getIntersection (panel.getLocalBounds());
    juce::Rectangle<int> found;
    bool any = false;

    for (int y = search.getY(); y < search.getBottom(); ++y)
        for (int x = search.getX(); x < search.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }

    return found;
}

struct Case
{
    const char* name;
    juce::Component* panel;
    const juce::Component* button;
    bool around; // the die frames the whole button; otherwise it is raised behind its upper part
};

void expectDieOnButton (const Case& c)
{
    SCOPED_TRACE (c.name);
    const auto b = c.button->getBounds().toFloat();
    ASSERT_GT (b.getHeight(), 10.0f);
    const auto h = b.getHeight();
    const auto die = dieBounds (*c.panel, *c.button).toFloat();

    // A square die, centred across the button and a little wider than it.
    EXPECT_NEAR (die.getCentreX(), b.getCentreX(), 0.06f * h);
    EXPECT_NEAR (die.getWidth(), die.getHeight(), 0.06f * h);
    EXPECT_GT (die.getWidth(), 1.05f * h);
    EXPECT_LT (die.getWidth(), 1.4f * h);

    if (c.around)
    {
        EXPECT_LE (die.getY(), b.getY());
        EXPECT_GE (die.getBottom(), b.getBottom());
        EXPECT_LT (die.getY(), b.getY() + 0.01f * h);
        EXPECT_GT (die.getY(), b.getY() - 0.2f * h);
    }
    else
    {
        EXPECT_LT (die.getY(), b.getY() - 0.2f * h);
        EXPECT_GT (die.getBottom(), b.getY() + 0.7f * h);
        EXPECT_LT (die.getBottom(), b.getBottom());
    }
}

TEST (KWDiceGlyphPlacement, EachDieSitsOnItsDiceButtonAtEverySize)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto& size : { juce::Rectangle<int> (0, 0, 1024, 768), juce::Rectangle<int> (0, 0, 800, 600) })
    {
        SCOPED_TRACE (size.toString());
        GuiTestKit::TestEditor t (GuiTestKit::Variant::plugin, [size] (KWProcessor& p)
                                  {
                                      p.manager.editorBounds.setValue (size, notifyOnly);
                                      p.manager.sequencer.enabled.setValue (true, notifyOnly); });
        auto& chordEditor = t.mainView().getChordEditor();
        auto& sequencer = t.mainView().getSequencerPanel();
        GuiTestKit::pumpUntil ([&]
                               { return chordEditor.isShowing() && sequencer.isShowing(); });
        ASSERT_EQ (t.editor().getWidth(), size.getWidth());

        auto& inversions = chordEditor.getInversionsEditor();
        auto& velocity = chordEditor.getVelocityEditor();
        auto& timing = chordEditor.getArpTimeEditor().getTimingEditor();

        for (const auto& c : { Case { "chord editor", &chordEditor, &chordEditor.getGlobalDiceButton(), true },
                               Case { "sequencer", &sequencer, &sequencer.getDiceButton(), true },
                               Case { "inversions", &inversions, &inversions.getDiceButton(), false },
                               Case { "velocity", &velocity, &velocity.getDiceButton(), false },
                               Case { "timing", &timing, &timing.getDiceButton(), false } })
            expectDieOnButton (c);
    }
}

} // namespace KWDiceGlyphPlacementTests
