/*
 * Builds, shares and draws the process-wide default look. The first acquireProcessDefault() call
 * creates the object and installs it; later calls hand out more references to it, and dropping the
 * last one uninstalls and deletes it. The drawing methods keep no state between calls and derive
 * their proportions from the size of what they draw. Measuring and drawing a text button both go
 * through textButtonFontForHeight(), so a caption is measured in the font it will be drawn in.
 */
#include "uikit/lookandfeel/KWDefaultLAF.h"

#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"

KWDefaultLAF::KWDefaultLAF()
{
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}

KWDefaultLAF::~KWDefaultLAF() = default;

std::shared_ptr<KWDefaultLAF> KWDefaultLAF::acquireProcessDefault()
{
    JUCE_ASSERT_MESSAGE_THREAD

    static std::weak_ptr<KWDefaultLAF> current;

    // lock() succeeds only while some holder still keeps the object alive; after the last
    // reference has gone it yields null and a fresh object is built below.
    if (auto existing = current.lock())
    {
        // Another default may have been installed since the first call, so it is replaced here.
        // The test skips the look-and-feel change that setting the default sends to the desktop's
        // windows.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() != existing.get())
            juce::LookAndFeel::setDefaultLookAndFeel (existing.get());

        return existing;
    }

    // The custom deleter ties the uninstall to the last reference. If a different default is
    // installed by then, the comparison fails and that one is left alone.
    std::shared_ptr<KWDefaultLAF> made (new KWDefaultLAF(), [] (KWDefaultLAF* laf)
                                        {
        // The framework holds its default weakly: it is handed back before the object goes, so
        // nothing is ever drawn by a deleted look-and-feel.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == laf)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        delete laf; });

    // Only drawing that reads the scheme at paint time sees this; the colour ids the base derived
    // from the dark scheme keep their values.
    made->getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, KWColours::background);
    juce::LookAndFeel::setDefaultLookAndFeel (made.get());
    // The static keeps only a weak reference; a strong one would hold the object until process
    // exit and the deleter would not run when the last view closes.
    current = made;
    return made;
}

void KWDefaultLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool, bool)
{
    const auto h = (float) button.getHeight();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), h, 0.5f * h);
}

juce::Font KWDefaultLAF::textButtonFontForHeight (int buttonHeight)
{
    // The text is 45 percent of the button's height: a button 40 high gets a font about 18 high.
    return fontBold ((float) (buttonHeight * 45) * 0.01f, 0.1f);
}

juce::Font KWDefaultLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return textButtonFontForHeight (button.getHeight());
}

int KWDefaultLAF::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // Half the height at either end is the pill's rounding.
    const auto font = textButtonFontForHeight (buttonHeight);
    // Rounded up so that a fraction of a pixel is not cut off: a caption 61.2 wide on a button 30
    // high needs 62 + 30 = 92.
    return (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + buttonHeight;
}

void KWDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (down || button.getToggleState() ? KWColours::accent : KWColours::textDim);
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, false);
}

void KWDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The fields of JUCE's own alerts take the alert's background: without an outline they would
    // not show at all.
    const auto inAlert = dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
    g.setColour (inAlert ? KWColours::panelDark : editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.2f * (float) height);
}

void KWDefaultLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window,
                                               juce::Graphics& g,
                                               int width,
                                               int height,
                                               int titleSpaceX,
                                               int titleSpaceW,
                                               const juce::Image*,
                                               bool drawTitleTextOnLeft)
{
    if (width * height == 0)
        return;

    g.setColour (KWColours::background);
    g.fillAll();

    const auto font = fontSemiBold (0.7f * (float) height, 0.1f);
    g.setFont (font);

    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    // A title wider than its space is limited to that space, and drawText then ends it with an
    // ellipsis.
    const auto shown = juce::jmin (textWidth, titleSpaceW);

    // Centring is relative to the whole bar, not the title space, but the title may not start left
    // of that space.
    auto x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (width - shown) / 2);

    // Pulls a centred title back from the right end of its space. With width 400, space 10 to 310
    // and a title 250 wide, x starts at 75, would end at 325, and becomes 60.
    if (x + shown > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - shown;

    g.setColour (window.isActiveWindow() ? KWColours::text : KWColours::textDim);
    g.drawText (window.getName(), x, 0, shown, height, juce::Justification::centredLeft, true);
}

int KWDefaultLAF::getTabButtonOverlap (int tabDepth)
{
    // A negative overlap leaves a gap between neighbouring tabs: depth 32 gives -6.4, cut to -6,
    // so 6 pixels.
    return (int) ((float) tabDepth * -0.2f);
}

int KWDefaultLAF::getTabButtonBestWidth (juce::TabBarButton&, int tabDepth)
{
    // The width ignores the caption; one too long for it is shortened by the ellipsis in
    // drawTabButton().
    return 3 * tabDepth;
}

void KWDefaultLAF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto r = juce::jmin (0.2f * h, 0.5f * h, 0.5f * w);

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, w, h, r, r, true, true, false, false);

    g.setColour (button.getToggleState() ? KWColours::background : KWColours::panelBackground);
    g.fillPath (shape);

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.5f * h, 0.1f));
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, true);
}

void KWDefaultLAF::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress, const juce::String&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    juce::Path pill;
    pill.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (0.5f * h, 0.5f * w));

    const juce::Graphics::ScopedSaveState saved (g);
    // Clipping to the pill rounds the ends of both plain fills below, however short the progress
    // part is.
    g.reduceClipRegion (pill);
    g.setColour (KWColours::black);
    g.fillAll();
    g.setColour (KWColours::accent);
    // Negative progress, which JUCE uses for an unknown amount, is held at zero width and shows an
    // empty bar; anything beyond 1 is cut by the clip.
    g.fillRect (0.0f, 0.0f, juce::jmax (0.0f, (float) progress * w), h);
}
