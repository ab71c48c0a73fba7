#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about box (overlay kind 3): product name and version, the credits (the libraries and fonts
    Tonewisp ships with and their licences), a notice with the current year and the web address.
    A transparent button covers it whole: a click anywhere on the box closes it through the main
    view, which listens to that button; only the web-address band, a hyperlink on top, opens the
    web site instead. Message thread only.
*/
class KWInfoPanel : public juce::Component
{
public:
    /** A button with empty text whose drawing does nothing. */
    class TransparentButton : public juce::Button
    {
    public:
        TransparentButton();
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    /** The address band links to the text of the licence the notice names. */
    static constexpr const char* webAddress = "https://www.gnu.org/licenses/gpl-3.0.html";

    KWInfoPanel();
    ~KWInfoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The full-size click catcher. */
    juce::Button& getCloseArea() noexcept { return *closeArea; }

    /** The web-address band. */
    juce::HyperlinkButton& getWebLink() noexcept { return *webLink; }

    /** The notice for the given year. */
    static juce::String noticeText (int year);

private:
    std::unique_ptr<TransparentButton> closeArea;
    std::unique_ptr<juce::HyperlinkButton> webLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWInfoPanel)
};
