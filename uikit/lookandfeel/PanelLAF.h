#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rhythmic-presets panel's name editor (a dark rounded field) and its "SAVE" button (a
    rounded face with a gradient outline, in the accent colour only while held down).

    It is also a text-editor listener whose callbacks all do nothing, so the panel may register it
    on the editor without any reaction.

    Message thread only.
*/
class PanelLAF : public juce::LookAndFeel_V4, public juce::TextEditor::Listener
{
public:
    PanelLAF() = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLAF)
};
