#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The look of every component that has no look-and-feel of its own: pill-shaped text buttons,
    rounded text editors without outline, the standalone window's title bar, tab bars and progress
    bars. Everything else is LookAndFeel_V4's dark scheme. Drawable buttons show no background.

    Message thread only.
*/
class KWDefaultLAF : public juce::LookAndFeel_V4
{
public:
    KWDefaultLAF();
    ~KWDefaultLAF() override;

    /** The one default look-and-feel of the process, made and installed as the framework's
        default on the first call. Every main view holds one of these references, declared before
        the components it draws, so the look lives while any view exists: closing one of two
        editors leaves the other drawn as before. When the last reference goes the framework's own
        default is restored before the object is deleted. Message thread only.
    */
    static std::shared_ptr<KWDefaultLAF> acquireProcessDefault();

    /** The font of a text button buttonHeight high. */
    static juce::Font textButtonFontForHeight (int buttonHeight);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    /** The font of the button's own height; the height argument is not used. */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    /** The width at which the caption, in the font the button is drawn with once it is
        buttonHeight high, fits between the pill's round ends. The framework's alerts and file
        dialogs size their buttons through this before the buttons have that height, so the
        button's current height must not be used here.
    */
    int getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** A rounded field in the editor's background colour; in the program's darkest surface when
        the editor is a field of an alert window, whose background it would otherwise share.
    */
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                     juce::Graphics& g,
                                     int width,
                                     int height,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth) override;
    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String& textToShow) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWDefaultLAF)
};
