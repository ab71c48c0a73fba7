#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One column of the presets overlay: a glowing caption, a field for a new preset's name, a
    "SAVE" button and the list box of the presets already saved.

    The column only lays out and draws these parts. Its owner gives the list box its model, listens
    to the save button and reads the name field, all through the getters below. The column is the
    save button's look-and-feel.

    Message thread only.
*/
class KWPresetList : public juce::Component,
                     public juce::LookAndFeel_V4
{
public:
    explicit KWPresetList (const juce::String& captionText);
    ~KWPresetList() override;

    juce::TextEditor& getNameEditor() noexcept { return *nameEditor; }
    juce::TextButton& getSaveButton() noexcept { return *saveButton; }
    juce::ListBox& getPresetListBox() noexcept { return *presetListBox; }
    juce::Label& getCaptionLabel() noexcept { return *captionLabel; }
    juce::Label& getStatusLabel() noexcept { return *statusLabel; }

    /** One short line under the list, saying what could not be done (a write, an export);
        the empty text takes it away and gives the list its room back.
    */
    void setStatus (const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The save button's look: a gradient frame around a rounded face, accent while pressed. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    /** The save button's text, never squeezed. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

private:
    juce::String caption;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::ListBox> presetListBox;
    std::unique_ptr<juce::Label> captionLabel;
    std::unique_ptr<juce::Label> statusLabel;
    juce::GlowEffect glow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPresetList)
};
