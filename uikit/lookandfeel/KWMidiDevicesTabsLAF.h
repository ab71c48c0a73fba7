#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings panel's MIDI device tabs: tabs rounded at the top, the front one darker, dim
    labels; neither the bar nor the area behind the front tab is painted.

    Message thread only.
*/
class KWMidiDevicesTabsLAF : public juce::LookAndFeel_V4
{
public:
    KWMidiDevicesTabsLAF() = default;

    /** A negative overlap: a gap of a fifth of the tab depth between neighbouring tabs. */
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override {}
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    static constexpr juce::uint32 frontTabColour = 0xff22203f;
    static constexpr juce::uint32 tabColour = 0xff272549;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMidiDevicesTabsLAF)
};
