/*
 * Builds one tall component that shows each look-and-feel on real JUCE widgets and writes it as a
 * single picture. The constructor works like a typewriter: `row` starts a titled line, `cell`
 * places a widget with its caption and moves the cursor (`x`, `y`, `rowHeight`) on, wrapping when
 * the line is full. The helpers `textButton` and `slider` make widgets already set to a state.
 * Button states are only noted at first and applied at the very end, when all the widgets are
 * visible.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "snapshots/SnapshotWriter.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWDragButtonLAF.h"
#include "uikit/lookandfeel/KWInversionToggleLAF.h"
#include "uikit/lookandfeel/KWMidiDevicesTabsLAF.h"
#include "uikit/lookandfeel/KWProgressBarLAF.h"
#include "uikit/lookandfeel/KWRecognizerButtonLAF.h"
#include "uikit/lookandfeel/KWStepRangeSliderLAF.h"
#include "uikit/lookandfeel/KWTempoLabelLAF.h"
#include "uikit/lookandfeel/KWTempoSliderLAF.h"
#include "uikit/lookandfeel/KWTransportToggleLAF.h"
#include "uikit/lookandfeel/KWVolumeSliderLAF.h"
#include "uikit/lookandfeel/PanelLAF.h"
#include "uikit/lookandfeel/ShowPresetsLAF.h"

#include <memory>
#include <utility>
#include <vector>

namespace PanelsTogglesSlidersSnapshots
{
/** Every panel button, toggle, tab, slider and progress look on a component in each of its
    states, one labelled row per look.
*/
class Gallery : public juce::Component
{
public:
    // Lays out all the rows in one pass, top to bottom. A new look needs a member declared with
    // the others, a `row` call and its cells; the height follows by itself.
    Gallery()
    {
        // The width must stand before the first cell, because `cell` wraps against getWidth(). The
        // height of 10 is a placeholder until the last row is placed.
        setSize (1500, 10);

        row ("KWDragButtonLAF");
        for (const auto& s : buttonStates())
            cell (s.name, textButton ("DRAG CHORD", drag, s), 170, 44);

        row ("KWTransportToggleLAF");
        for (const auto& s : buttonStates())
            cell (s.name, textButton ("Play", transport, s), 130, 44);
        // The state's name stays empty here because the caption is passed to `cell` directly. The
        // button is 30 wide, yet its cell takes the minimum of 110 + 16 = 126, so the caption has
        // room.
        cell ("stopped, narrower than high", textButton ("Play", transport, { "", false, juce::Button::buttonNormal, true }), 30, 44);

        row ("ShowPresetsLAF");
        for (const auto& s : buttonStates())
            cell (s.name, textButton ("PRESETS", presets, s), 120, 26);

        row ("KWRecognizerButtonLAF");
        cell ("normal", textButton ("", recognizer, { "", false, juce::Button::buttonNormal, true }), 260, 140);
        cell ("pressed", textButton ("", recognizer, { "", false, juce::Button::buttonDown, true }), 260, 140);
        cell ("disabled", textButton ("", recognizer, { "", false, juce::Button::buttonNormal, false }), 260, 140);
        cell ("4 x 4 (nothing)", textButton ("", recognizer, { "", false, juce::Button::buttonNormal, true }), 4, 4);

        row ("PanelLAF");
        for (const auto& s : buttonStates())
            cell (s.name, textButton ("SAVE", panel, s), 110, 40);
        {
            auto editor = std::make_unique<juce::TextEditor>();
            editor->setLookAndFeel (&panel);
            // With both outline colours transparent, an outline drawn in them leaves no mark,
            // focused or not.
            editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            editor->setColour (juce::TextEditor::textColourId, KWColours::text);
            editor->setText ("My rhythm", false);
            cell ("name editor", std::move (editor), 240, 40);
        }

        row ("KWTempoLabelLAF");
        for (const auto& s : buttonStates())
            cell (s.name, textButton ("120", tempoLabel, s), 70, 40);

        row ("KWInversionToggleLAF");
        for (const auto on : { false, true })
            for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonDown })
            {
                auto t = std::make_unique<juce::ToggleButton> ("3");
                t->setLookAndFeel (&inversion);
                t->setToggleState (on, juce::dontSendNotification);
                // The raw pointer is noted before `t` is moved into the cell below; afterwards `t`
                // would be null.
                pressedOrOver.push_back ({ t.get(), state });
                cell (juce::String (on ? "on" : "off") + (state == juce::Button::buttonDown ? ", pressed" : ""), std::move (t), 90, 34);
            }

        row ("KWMidiDevicesTabsLAF");
        for (const auto front : { 0, 1, 2 })
        {
            auto bar = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
            bar->setLookAndFeel (&tabs);
            // An insert index of -1 appends, so the tabs keep this order and index 0 is "INPUT".
            for (const auto* name : { "INPUT", "OUTPUT", "SYNC" })
                bar->addTab (name, juce::Colours::transparentBlack, -1);
            bar->setCurrentTabIndex (front, false);
            // Three of these do not fit on one line: each cell is 420 + 16 = 436 wide and they
            // would start at 250, 696 and 1142. The third would end at 1578, past the limit of
            // 1490, so it wraps to x = 250 and 34 + 38 + 8 = 80 pixels lower.
            cell ("front tab " + juce::String (front + 1), std::move (bar), 420, 34);
        }

        row ("KWVolumeSliderLAF");
        // Both ends of the range and two values between; a single-value slider ignores the second
        // `v`.
        for (const auto v : { 0.0, 0.3, 0.7, 1.0 })
            cell ("value " + juce::String (v), slider (juce::Slider::LinearHorizontal, volume, 0.0, 1.0, v, v), 220, 30);

        row ("KWTempoSliderLAF");
        for (const auto v : { 40.0, 120.0, 240.0 })
            cell (juce::String (v) + " bpm", slider (juce::Slider::LinearHorizontal, tempoSlider, 40.0, 240.0, v, v), 220, 30);

        row ("KWStepRangeSliderLAF");
        const struct
        {
            double lo, hi;
        } ranges[] = { { 0, 15 }, { 3, 9 }, { 5, 5 }, { 15, 15 }, { 0, 0 } };
        // Values count from 0 and captions from 1, so { 3, 9 } is captioned as steps 4 to 10.
        // Equal ends put both thumbs on one step, in the middle and at either end of the track.
        for (const auto& r : ranges)
            cell (juce::String (r.lo + 1) + " .. " + juce::String (r.hi + 1), slider (juce::Slider::TwoValueHorizontal, stepRange, 0.0, 15.0, r.lo, r.hi), 250, 20);

        row ("KWProgressBarLAF");
        // Taken by reference because a ProgressBar keeps a reference to the double it shows; a
        // loop copy would dangle. The value -1 lies outside 0 to 1, which JUCE treats as progress
        // of unknown length.
        for (auto& p : progressValues)
        {
            auto bar = std::make_unique<juce::ProgressBar> (p);
            bar->setLookAndFeel (&progress);
            cell ("progress " + juce::String (p), std::move (bar), 260, 16);
        }

        // `y` is the top of the last line, so this adds that line's height and a margin of 20.
        setSize (getWidth(), y + rowHeight + 20);

        // Last: a button showing itself resets its state from the (absent) mouse.
        for (const auto& [button, state] : pressedOrOver)
            button->setState (state);
    }

    // Detaches the looks while both sides are still alive: a JUCE component does not own its
    // look-and-feel, and a look must not be destroyed while a component still refers to it.
    ~Gallery() override
    {
        for (auto& c : components)
            c->setLookAndFeel (nullptr);
    }

    // Runs before the children paint, so the cell backgrounds lie behind the widgets and captions.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff101020));

        g.setColour (KWColours::panelDark);
        for (const auto& r : cellAreas)
            g.fillRect (r);
    }

private:
    // One button state to draw. `name` serves only as the caption; `on` is the toggle state,
    // independent of `state`, so a button can be both on and pressed.
    struct State
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
    };

    static std::vector<State> buttonStates()
    {
        return { { "normal", false, juce::Button::buttonNormal, true },
                 { "highlighted", false, juce::Button::buttonOver, true },
                 { "pressed", false, juce::Button::buttonDown, true },
                 { "on", true, juce::Button::buttonNormal, true },
                 { "on, pressed", true, juce::Button::buttonDown, true },
                 { "disabled", false, juce::Button::buttonNormal, false } };
    }

    // Makes a button in state `s`, except for its pressed or highlighted look: that is noted in
    // `pressedOrOver` for the end of the constructor. The caller must keep the button alive until
    // then, which `cell` does by storing it.
    std::unique_ptr<juce::Component> textButton (const juce::String& text, juce::LookAndFeel& laf, const State& s)
    {
        auto b = std::make_unique<juce::TextButton> (text);
        b->setLookAndFeel (&laf);
        b->setToggleState (s.on, juce::dontSendNotification);
        b->setEnabled (s.enabled);
        pressedOrOver.push_back ({ b.get(), s.state });
        return b;
    }

    // Makes a slider over `lo` to `hi`. The two-value style moves in whole steps and takes `a` and
    // `b` as its lower and upper thumbs; other styles are continuous and use `a` alone.
    std::unique_ptr<juce::Component> slider (juce::Slider::SliderStyle style, juce::LookAndFeel& laf, double lo, double hi, double a, double b)
    {
        auto s = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
        s->setLookAndFeel (&laf);
        s->setRange (lo, hi, style == juce::Slider::TwoValueHorizontal ? 1.0 : 0.0);
        if (style == juce::Slider::TwoValueHorizontal)
            s->setMinAndMaxValues (a, b, juce::dontSendNotification);
        else
            s->setValue (a, juce::dontSendNotification);
        return s;
    }

    // Starts a new line below the tallest cell of the previous one. The first call finds
    // `components` empty and leaves `y` at its initial 10.
    void row (const juce::String& name)
    {
        if (! components.empty())
            y += rowHeight + 14;

        x = 250;
        rowHeight = 0;
        auto title = std::make_unique<juce::Label> (juce::String(), name);
        title->setFont (fontBold (18.0f, 0.1f));
        title->setColour (juce::Label::textColourId, KWColours::text);
        title->setBounds (10, y + 4, 235, 24);
        addAndMakeVisible (*title);
        components.push_back (std::move (title));
    }

    // Places `c` at the cursor, with its caption beneath, and takes ownership of it. A cell is h +
    // 38 high: 8 above the widget, then a gap and the caption. The cursor moves on by the cell's
    // width plus 10, and `rowHeight` keeps the tallest cell so that the next line clears it.
    void cell (const juce::String& caption, std::unique_ptr<juce::Component> c, int w, int h)
    {
        const auto cellWidth = juce::jmax (w, 110) + 16;

        // Keeps a margin of 10 at the right edge. `rowHeight` starts again from 0, since it
        // describes the current line and not the whole row.
        if (x + cellWidth > getWidth() - 10)
        {
            y += rowHeight + 8;
            x = 250;
            rowHeight = 0;
        }

        cellAreas.push_back ({ x, y, cellWidth, h + 16 + 22 });
        c->setBounds (x + 8, y + 8, w, h);
        addAndMakeVisible (*c);

        auto label = std::make_unique<juce::Label> (juce::String(), caption);
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, KWColours::textDim);
        label->setBounds (x + 4, y + h + 14, cellWidth - 8, 20);
        addAndMakeVisible (*label);

        components.push_back (std::move (c));
        components.push_back (std::move (label));
        rowHeight = juce::jmax (rowHeight, h + 16 + 22);
        x += cellWidth + 10;
    }

    // Looks first: they outlive the components that use them.
    KWDragButtonLAF drag;
    KWTransportToggleLAF transport;
    ShowPresetsLAF presets;
    KWRecognizerButtonLAF recognizer;
    PanelLAF panel;
    KWTempoLabelLAF tempoLabel;
    KWInversionToggleLAF inversion;
    KWMidiDevicesTabsLAF tabs;
    KWVolumeSliderLAF volume;
    KWTempoSliderLAF tempoSlider;
    KWStepRangeSliderLAF stepRange;
    KWProgressBarLAF progress;

    // Declared before `components`, so the values outlive the bars that refer to them.
    double progressValues[4] = { -1.0, 0.0, 0.4, 1.0 };

    std::vector<std::unique_ptr<juce::Component>> components;
    std::vector<juce::Rectangle<int>> cellAreas;
    // Non-owning pointers into `components`, each with the state to set once everything is shown.
    std::vector<std::pair<juce::Button*, juce::Button::ButtonState>> pressedOrOver;
    int x = 250, y = 10, rowHeight = 0;
};

TEST (SnapshotLookAndFeels, PanelsTogglesSliders)
{
    Gallery gallery;
    EXPECT_TRUE (SnapshotWriter::write (gallery, "gallery-panels"));
}

} // namespace PanelsTogglesSlidersSnapshots
