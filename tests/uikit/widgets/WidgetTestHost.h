#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "helpers/GuiTestKit.h"
#include "helpers/X11Errors.h"
#include "uikit/KWColours.h"
#include "uikit/lookandfeel/KWDefaultLAF.h"

#include <memory>

/** A window on the (virtual) desktop for widget tests: the editor's default look-and-feel is
    installed while it exists, its background is the editor's, and widgets added to it receive
    real mouse input through its peer. Widgets must be destroyed before their host.
*/
class WidgetTestHost : public juce::Component
{
public:
    WidgetTestHost (int width, int height)
    {
        setOpaque (true);
        setSize (width, height);
        X11Errors::ignoreErrors();
        addToDesktop (0);
        setVisible (true);
    }

    ~WidgetTestHost() override { removeFromDesktop(); }

    void show (juce::Component& widget, juce::Rectangle<int> bounds)
    {
        widget.setBounds (bounds);
        addAndMakeVisible (widget);
    }

    void paint (juce::Graphics& g) override { g.fillAll (KWColours::background); }

    /** A key typed into whatever holds the keyboard focus of this window. */
    void type (const juce::KeyPress& key)
    {
        if (auto* peer = getPeer())
            peer->handleKeyPress (key);
    }

    void type (juce::juce_wchar character) { type (juce::KeyPress ((int) character, {}, character)); }

private:
    std::shared_ptr<KWDefaultLAF> lookAndFeel = KWDefaultLAF::acquireProcessDefault();
};
