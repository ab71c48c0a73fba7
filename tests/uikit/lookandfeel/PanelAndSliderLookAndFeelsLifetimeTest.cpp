/*
 * Checks that a look and the component it draws can be destroyed in either order. Drawn picks a
 * suitable component for a look type, with a text button as the fallback, and the typed suite runs
 * both tests once for each type in Looks. One test deletes the component while the look is still
 * set on it. The other detaches and deletes the look first, then draws the surviving component
 * again.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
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

namespace PanelAndSliderLookAndFeelsLifetimeTests
{
/** The kind of component each look draws, made in a drawable state. */
template <typename LAF>
struct Drawn
{
    static std::unique_ptr<juce::Component> make() { return std::make_unique<juce::TextButton> ("Button"); }
};

template <>
struct Drawn<KWInversionToggleLAF>
{
    static std::unique_ptr<juce::Component> make() { return std::make_unique<juce::ToggleButton> ("1"); }
};

template <>
struct Drawn<KWMidiDevicesTabsLAF>
{
    static std::unique_ptr<juce::Component> make()
    {
        auto bar = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
        // An insert index of -1 appends, so INPUTS stays first and becomes the current tab. The
        // bar then has one front tab and one back tab to draw.
        bar->addTab ("INPUTS", juce::Colours::transparentBlack, -1);
        bar->addTab ("OUTPUTS", juce::Colours::transparentBlack, -1);
        return bar;
    }
};

template <>
struct Drawn<KWVolumeSliderLAF>
{
    static std::unique_ptr<juce::Component> make() { return std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox); }
};

// Inherits make() from the volume slider's entry, so a change there also changes what this look is
// tested with.
template <>
struct Drawn<KWTempoSliderLAF> : Drawn<KWVolumeSliderLAF>
{
};

template <>
struct Drawn<KWStepRangeSliderLAF>
{
    // Two-value style, so the look has a minimum and a maximum thumb to place instead of a single
    // value.
    static std::unique_ptr<juce::Component> make() { return std::make_unique<juce::Slider> (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox); }
};

template <>
struct Drawn<KWProgressBarLAF>
{
    static std::unique_ptr<juce::Component> make()
    {
        // ProgressBar keeps a reference to this double and reads it later, so the variable must
        // outlive the bar. A plain local would dangle as soon as make() returned. At 0.5 the bar
        // is half full.
        static double progress = 0.5;
        return std::make_unique<juce::ProgressBar> (progress);
    }
};

template <>
struct Drawn<PanelLAF>
{
    static std::unique_ptr<juce::Component> make() { return std::make_unique<juce::TextEditor>(); }
};

template <typename LAF>
class LookAndFeelLifetime : public ::testing::Test
{
};

using Looks = ::testing::Types<KWDragButtonLAF,
                               KWTransportToggleLAF,
                               ShowPresetsLAF,
                               KWRecognizerButtonLAF,
                               PanelLAF,
                               KWTempoLabelLAF,
                               KWInversionToggleLAF,
                               KWMidiDevicesTabsLAF,
                               KWVolumeSliderLAF,
                               KWTempoSliderLAF,
                               KWStepRangeSliderLAF,
                               KWProgressBarLAF>;

// The empty argument after the last comma fills the macro's variadic part, which pedantic builds
// complain about when it is absent.
TYPED_TEST_SUITE (LookAndFeelLifetime, Looks, );

TYPED_TEST (LookAndFeelLifetime, ComponentDeletedBeforeItsLook)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Created outside the block, so the look outlives both the parent and the component.
    // Components hold their look without owning it.
    auto look = std::make_unique<TypeParam>();
    {
        juce::Component parent;
        parent.setBounds (0, 0, 240, 40);
        auto c = Drawn<TypeParam>::make();
        parent.addAndMakeVisible (*c);
        c->setBounds (parent.getLocalBounds());
        c->setLookAndFeel (look.get());
        EXPECT_EQ (&c->getLookAndFeel(), look.get());
        EXPECT_TRUE (GuiTestKit::render (parent).isValid());
        c.reset(); // the component goes while its look is still set
        // The component's destructor took it out of the parent's child list, so this paints an
        // empty parent.
        EXPECT_TRUE (GuiTestKit::render (parent).isValid());
    }
    look.reset();
}

TYPED_TEST (LookAndFeelLifetime, LookDeletedBeforeItsComponent)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Declared outside the block so that it survives both the parent and the look.
    auto c = Drawn<TypeParam>::make();
    c->setBounds (0, 0, 240, 40);
    {
        juce::Component parent;
        auto look = std::make_unique<TypeParam>();
        // The look is set on the parent and reaches the component through it, as panels do.
        parent.setLookAndFeel (look.get());
        parent.addAndMakeVisible (*c);
        // No look was set on c itself. getLookAndFeel() climbs the parents until it finds one.
        EXPECT_EQ (&c->getLookAndFeel(), look.get());
        EXPECT_TRUE (GuiTestKit::render (*c).isValid());

        // Its owner resets it before it goes; the component lives on with the default look.
        parent.setLookAndFeel (nullptr);
        parent.removeChildComponent (c.get());
        look.reset();
    }
    EXPECT_EQ (&c->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_TRUE (GuiTestKit::render (*c).isValid());
    // The size really changes, from 240 x 40 to 120 x 20, so resized() runs; setting equal bounds
    // would skip it.
    c->setBounds (0, 0, 120, 20); // lays itself out again with the default look
    EXPECT_TRUE (GuiTestKit::render (*c).isValid());
}

} // namespace PanelAndSliderLookAndFeelsLifetimeTests
