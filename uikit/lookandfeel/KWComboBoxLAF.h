#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor's general combo box and popup-menu look: a dark pill with a violet chevron and a
    gradient outline, and popups in columns of 25 rows (at most 8 columns) that open as children of
    the main view, so they scale with it, with a drop shadow.

    The look shadows only the popup window it prepared last: it listens to that one window alone,
    and stops listening to the previous window before following the next, so an older window's
    deletion never touches the newer window's shadow, and no window outlives the look while still
    calling into it.

    Message thread only.
*/
class KWComboBoxLAF : public juce::LookAndFeel_V4,
                      public juce::ComponentListener
{
public:
    /** scale is stored only; labelJustification is given to the combo's text label. */
    KWComboBoxLAF (float scale, juce::Justification labelJustification);
    ~KWComboBoxLAF() override;

    /** Popup items per column before another column is added. */
    static constexpr int rowsPerColumn = 25;
    /** The most columns a popup may have. */
    static constexpr int maxColumns = 8;

    /** Darker face without the outline and the "Q" mark; the owner sets it after construction. */
    bool darkFace = false;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;

    /** The options' parent if they name one; else the popup parent above the target (the main
        view, see KWPopupParent); else none (the popup becomes a desktop window).
    */
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;

    /** Shadows the new window, replacing (and deleting) the previous window's shadow. */
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    int getPopupMenuBorderSize() override { return 0; }

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    void componentBeingDeleted (juce::Component& component) override;

    /** The popup window being shadowed, or null. */
    juce::Component* getShadowedWindow() const noexcept { return popupWindow; }
    /** True while a shadow exists (for the window getShadowedWindow() names). */
    bool hasShadow() const noexcept { return shadower != nullptr; }

    float getScale() const noexcept { return scale; }

private:
    void stopFollowingWindow();

    float scale;
    juce::Justification labelJustification;
    std::unique_ptr<juce::DropShadower> shadower;
    juce::Component* popupWindow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWComboBoxLAF)
};
