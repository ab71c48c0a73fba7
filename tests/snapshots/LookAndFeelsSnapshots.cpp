/*
 * Builds one large component with a row per look and a cell per state, and writes it as a single
 * picture. The test opens a row, gives the look to the gallery and adds the widgets drawn by it; a
 * row has to be open before its cells are added, and finish has to come after the last one, since
 * it sizes the gallery from the counts. The widgets only refer to their looks, so the gallery
 * holds both and controls the order in which they go. States are set directly on the widgets,
 * without mouse events.
 */
#include <gtest/gtest.h>

#include "helpers/GuiTestKit.h"
#include "snapshots/SnapshotWriter.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/lookandfeel/ArpModeButtonLAF.h"
#include "uikit/lookandfeel/KWComboBoxLAF.h"
#include "uikit/lookandfeel/KWDiceButtonLAF.h"
#include "uikit/lookandfeel/KWFastPresetComboLAF.h"
#include "uikit/lookandfeel/KWGridSelectorButtonLAF.h"
#include "uikit/lookandfeel/KWHeaderButtonLAF.h"
#include "uikit/lookandfeel/KWMidiMappingComboLAF.h"
#include "uikit/lookandfeel/KWRoundButtonLAF.h"
#include "uikit/lookandfeel/TriggerButtonLAF.h"
#include "uikit/widgets/KWMultiButton.h"
#include "uikit/widgets/KWRoundDrawableButton.h"
#include "uikit/widgets/KWRoundedDrawableButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace LookAndFeelsSnapshots
{
/** Paints a popup menu as the look draws one: background, a ticked item, a highlighted one, a
    separator and an inactive highlighted one.
*/
class PopupPreview : public juce::Component
{
public:
    // Only a reference is kept, so the look has to outlive the preview; handing it to
    // Gallery::keep sees to that.
    explicit PopupPreview (juce::LookAndFeel& lafToUse)
        : laf (lafToUse) {}

    void paint (juce::Graphics& g) override
    {
        const auto w = getWidth();
        // Three items of a quarter each and a separator of a third of that fit with some space
        // left. At a height of 64 the items start at 0, 16 and 37, and the separator takes 32 to
        // 37.
        const auto rowH = getHeight() / 4;
        laf.drawPopupMenuBackground (g, w, getHeight());
        // The flags after the area mean, in this order: separator, active, highlighted, ticked,
        // has a submenu.
        laf.drawPopupMenuItem (g, { 0, 0, w, rowH }, false, true, false, true, false, "Ticked", {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, rowH, w, rowH }, false, true, true, false, false, "Highlighted", {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 2 * rowH, w, rowH / 3 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        laf.drawPopupMenuItem (g, { 0, 2 * rowH + rowH / 3, w, rowH }, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
    }

private:
    juce::LookAndFeel& laf;
};

/** One labelled cell per state of one look, rows of them, on the editor's background. */
class Gallery : public juce::Component
{
public:
    static constexpr int nameWidth = 230, cellWidth = 150, rowHeight = 86, captionHeight = 18;

    void paint (juce::Graphics& g) override { g.fillAll (KWColours::background); }

    /** Starts a row named after a look. */
    void row (const juce::String& name)
    {
        // Counted up first because top() works from rows - 1: the first row starts at 5, the
        // second at 91. With no row open, top() would lie above the gallery.
        ++rows;
        column = 0;
        addLabel (name, { 8, top(), nameWidth - 16, rowHeight }, juce::Justification::centredLeft, KWColours::text);
    }

    /** Adds a component (owned) in the next cell, at the given size, with its state caption. */
    template <typename T>
    T& cell (std::unique_ptr<T> c, const juce::String& caption, int w, int h, const std::function<void (T&)>& state = {})
    {
        const auto x = nameWidth + column * cellWidth;
        // This leaves 86 - 18 - 8 = 60 pixels of height. The widget is centred at its own size and
        // not cut to the area, so a popup 64 high runs from 2 to 66 within the row and ends just
        // where the caption begins.
        const auto area = juce::Rectangle<int> (x, top() + 4, cellWidth, rowHeight - captionHeight - 8);
        c->setBounds (area.withSizeKeepingCentre (w, h));
        addAndMakeVisible (*c);
        // Runs when the widget already has its bounds and its parent, so a setting that matters to
        // the layout may need another layout pass afterwards.
        if (state)
            state (*c);
        addLabel (caption, { x, top() + rowHeight - captionHeight - 2, cellWidth, captionHeight }, juce::Justification::centred, KWColours::textDim);
        ++column;
        // column starts again at 0 with each row, so the widest row is remembered here for finish.
        maxColumns = juce::jmax (maxColumns, column);
        // Taken before the move, which leaves c empty. The widget itself stays where it is on the
        // heap, so the reference holds even when the vector grows.
        auto& ref = *c;
        owned.push_back (std::move (c));
        return ref;
    }

    /** Keeps an object alive as long as the gallery (a look-and-feel, a listener). */
    template <typename T>
    T& keep (std::unique_ptr<T> object)
    {
        auto& ref = *object;
        // A shared_ptr<void> still remembers how to delete the real type, so objects without a
        // common base class can share one list.
        keepers.push_back (std::shared_ptr<void> (std::move (object)));
        return ref;
    }

    // Takes the width from the widest row and the height from the number of rows: six cells give
    // 230 + 6 * 150 + 10 = 1140 pixels. Rows or cells added later are not counted.
    void finish() { setSize (nameWidth + maxColumns * cellWidth + 10, rows * rowHeight + 10); }

    ~Gallery() override
    {
        // The components let go of their looks before the looks die.
        for (auto& c : owned)
            c->setLookAndFeel (nullptr);
        // Done here, in the destructor's body, so the widgets are gone before any member, and with
        // it any look, is destroyed.
        owned.clear();
        labels.clear();
    }

private:
    int top() const { return 5 + (rows - 1) * rowHeight; }

    void addLabel (const juce::String& text, juce::Rectangle<int> bounds, juce::Justification j, juce::Colour colour)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (fontBold (15.0f, 0.1f));
        label->setJustificationType (j);
        label->setColour (juce::Label::textColourId, colour);
        label->setBounds (bounds);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));
    }

    int rows = 0, column = 0, maxColumns = 0;
    // Members are destroyed in reverse order of declaration, so this one has to stay above the
    // lists of components.
    std::vector<std::shared_ptr<void>> keepers; // destroyed last
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<std::unique_ptr<juce::Label>> labels;
};

template <typename T, typename... Args>
std::unique_ptr<T> make (Args&&... args)
{
    return std::make_unique<T> (std::forward<Args> (args)...);
}

using Button = juce::TextButton;

// Returns a setup function for Gallery::cell. The values are captured by copy, since the function
// runs after this call has ended, and the toggle is set without telling listeners.
std::function<void (Button&)> state (bool on, juce::Button::ButtonState s = juce::Button::buttonNormal, bool enabled = true)
{
    return [=] (Button& b)
    {
        b.setToggleState (on, juce::dontSendNotification);
        b.setState (s);
        b.setEnabled (enabled);
    };
}

/** Adds the usual states of a text button drawn by laf. */
void buttonStates (Gallery& g, juce::LookAndFeel& laf, const juce::String& text, int w, int h, bool withDisabled = true)
{
    // Each entry is one cell, from left to right. Toggle state, mouse state and enablement are
    // separate settings, so a button can be disabled and on at once.
    const struct
    {
        const char* caption;
        bool on;
        juce::Button::ButtonState s;
        bool enabled;
    } states[] = {
        { "off", false, juce::Button::buttonNormal, true },
        { "highlighted", false, juce::Button::buttonOver, true },
        { "down", false, juce::Button::buttonDown, true },
        { "on", true, juce::Button::buttonNormal, true },
        { "disabled", false, juce::Button::buttonNormal, false },
        { "disabled + on", true, juce::Button::buttonNormal, false },
    };

    for (const auto& s : states)
    {
        // Without the disabled states the row has four cells instead of six.
        if (! withDisabled && ! s.enabled)
            continue;
        auto& b = g.cell (make<Button> (text), s.caption, w, h, state (s.on, s.s, s.enabled));
        // The button does not take ownership of the look, which is why callers pass one that the
        // gallery keeps.
        b.setLookAndFeel (&laf);
    }
}

// Adds a combo box drawn by laf, with one item selected by its index. The look has to be kept by
// the gallery, as for the buttons.
juce::ComboBox& combo (Gallery& g, juce::LookAndFeel& laf, const juce::StringArray& items, int selectedIndex, const juce::String& caption, int w, int h)
{
    auto& box = g.cell (make<juce::ComboBox>(), caption, w, h);
    box.setLookAndFeel (&laf);
    // Item ids start at 1 because JUCE uses the id 0 for no selection. The index counts from 0, so
    // index 1 is the item with id 2.
    box.addItemList (items, 1);
    // An index outside the list matches no item, so -1 and 9 both leave a list of four with
    // nothing selected.
    box.setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    return box;
}

TEST (SnapshotLookAndFeels, GalleryOfButtonsCombosAndWidgets)
{
    Gallery g;

    g.row ("KWHeaderButtonLAF (1)");
    buttonStates (g, g.keep (make<KWHeaderButtonLAF> (1)), "PADS", 110, 36);

    g.row ("KWHeaderButtonLAF filled");
    {
        auto& laf = g.keep (make<KWHeaderButtonLAF> (0));
        // A setting of the look, not of a button, so it applies to the whole row; that is why this
        // row has a look of its own.
        laf.filledBackground = true;
        buttonStates (g, laf, "Set", 110, 36);
    }

    g.row ("KWHeaderButtonLAF large");
    {
        auto& laf = g.keep (make<KWHeaderButtonLAF> (1));
        laf.largeText = true;
        // The last argument leaves out the two disabled states.
        buttonStates (g, laf, "MIDI", 110, 36, false);
    }

    g.row ("KWDiceButtonLAF dice");
    buttonStates (g, g.keep (make<KWDiceButtonLAF> (false, false)), {}, 90, 50);

    g.row ("KWDiceButtonLAF pads");
    buttonStates (g, g.keep (make<KWDiceButtonLAF> (true, false)), {}, 50, 50);

    g.row ("KWDiceButtonLAF pads filled");
    buttonStates (g, g.keep (make<KWDiceButtonLAF> (true, true)), {}, 50, 50);

    g.row ("KWGridSelectorButtonLAF 40");
    buttonStates (g, g.keep (make<KWGridSelectorButtonLAF> (40, false)), "12", 110, 50);

    g.row ("KWGridSelectorButtonLAF 27 dark");
    buttonStates (g, g.keep (make<KWGridSelectorButtonLAF> (27, true)), "Rhythm 3", 110, 50);

    g.row ("KWRoundButtonLAF");
    buttonStates (g, g.keep (make<KWRoundButtonLAF>()), {}, 40, 40);

    g.row ("ArpModeButtonLAF");
    buttonStates (g, g.keep (make<ArpModeButtonLAF>()), "UP", 110, 44);

    g.row ("TriggerButtonLAF");
    buttonStates (g, g.keep (make<TriggerButtonLAF>()), "TRIGGER", 50, 50);

    const juce::StringArray notes { "1/4", "1/8", "1/16", "1/32" };
    g.row ("KWComboBoxLAF");
    {
        auto& laf = g.keep (make<KWComboBoxLAF> (0.5f, juce::Justification::centred));
        combo (g, laf, notes, 1, "selected", 130, 34);
        combo (g, laf, notes, -1, "nothing", 130, 34);
        combo (g, laf, notes, 9, "index past items", 130, 34);
        // A real popup menu opens in a window of its own and would not be part of this picture, so
        // the preview calls the look's menu drawing directly.
        g.cell (make<PopupPreview> (laf), "popup", 130, 64);
        // A second look is needed because darkFace belongs to the look: the boxes are painted only
        // when the picture is taken, so setting it on laf would darken the earlier boxes of this
        // row too.
        auto& dark = g.keep (make<KWComboBoxLAF> (0.5f, juce::Justification::centred));
        dark.darkFace = true;
        combo (g, dark, notes, 2, "dark face", 130, 34);
    }

    const juce::StringArray channels { "-", "1", "2", "16" };
    g.row ("KWMidiMappingComboLAF");
    {
        auto& laf = g.keep (make<KWMidiMappingComboLAF>());
        combo (g, laf, channels, 0, "\"-\"", 60, 30);
        // The number is the position in the list, not the channel: index 3 is the fourth item,
        // "16".
        combo (g, laf, channels, 3, "\"16\"", 60, 30);
        combo (g, laf, channels, -1, "nothing", 60, 30);
        g.cell (make<PopupPreview> (laf), "popup", 130, 64);
    }

    g.row ("KWFastPresetComboLAF");
    {
        auto& laf = g.keep (make<KWFastPresetComboLAF>());
        combo (g, laf, channels, 0, "\"-\"", 60, 30);
        combo (g, laf, channels, 2, "\"2\"", 60, 30);
        combo (g, laf, channels, 7, "index past items", 60, 30);
        g.cell (make<PopupPreview> (laf), "popup", 130, 64);
    }

    g.row ("KWRoundDrawableButton");
    {
        const struct
        {
            const char* caption;
            bool on;
            juce::Button::ButtonState s;
        } states[] = { { "idle", false, juce::Button::buttonNormal }, { "highlighted", false, juce::Button::buttonOver }, { "down", false, juce::Button::buttonDown }, { "on", true, juce::Button::buttonNormal } };
        // The lambda is wrapped in a std::function because cell deduces its widget type from this
        // argument as well, and a bare lambda would not match the parameter.
        for (const auto& s : states)
            g.cell (make<KWRoundDrawableButton> (iconClose (true), iconClose (false)), s.caption, 44, 44, std::function<void (KWRoundDrawableButton&)> ([=] (KWRoundDrawableButton& b)
                                                                                                                                                        {
                b.setToggleState (s.on, juce::dontSendNotification);
                b.setState (s.s); }));
        auto& themed = g.cell (make<KWRoundDrawableButton> (iconClose (true), iconClose (false)), "settings colours", 44, 44);
        themed.setColours (juce::Colour (0xff32305d), juce::Colour (0xff22203f));
    }

    g.row ("KWRoundedDrawableButton");
    {
        // Adds one lock button. The optional setup runs before the toggle and mouse states are
        // set, so the button already has its mode when they change; an empty setup is skipped.
        auto add = [&] (const juce::String& caption, bool toggleable, bool on, juce::Button::ButtonState s, std::function<void (KWRoundedDrawableButton&)> setup)
        {
            auto& b = g.cell (make<KWRoundedDrawableButton> (iconLock (true), iconLock (false), toggleable, false), caption, 56, 56);
            if (setup)
                setup (b);
            b.setToggleState (on, juce::dontSendNotification);
            b.setState (s);
        };
        add ("idle", false, false, juce::Button::buttonNormal, {});
        add ("down", false, false, juce::Button::buttonDown, {});
        add ("toggle off", true, false, juce::Button::buttonNormal, {});
        add ("toggle on", true, true, juce::Button::buttonNormal, {});
        add ("text mode", false, false, juce::Button::buttonNormal, [] (KWRoundedDrawableButton& b)
             { b.textMode = true; b.pressedLook = true; });
        add ("text mode on", false, true, juce::Button::buttonNormal, [] (KWRoundedDrawableButton& b)
             { b.textMode = true; b.pressedLook = true; });
    }

    g.row ("KWRoundedDrawableButton flat");
    {
        for (const bool on : { false, true })
        {
            auto& b = g.cell (make<KWRoundedDrawableButton> (iconCloseAlert(), iconMenu(), true, true), on ? "flat on" : "flat off", 56, 56);
            // These members are set after cell has placed the button, which is early enough
            // because painting comes later.
            b.flat = true;
            b.imagePercent = 35;
            b.setToggleState (on, juce::dontSendNotification);
        }
    }

    g.row ("KWMultiButton<2>");
    {
        for (const int selected : { 0, 1 })
        {
            auto& m = g.cell (make<KWMultiButton<2>> (std::array<const char*, 2> { "OFF", "ON" }), selected == 0 ? "OFF selected" : "ON selected", 130, 34);
            m.setButtonWidthPercent (50);
            m.setBackgroundColour (KWColours::panelDark);
            m.setFontHeightPercent (26.0f);
            m.setSelectedIndex (selected);
            // cell has already set the bounds, and with them the first layout. The percentages
            // changed since then, so the layout is run once more.
            m.resized();
        }
        auto& m = g.cell (make<KWMultiButton<2>> (std::array<const char*, 2> { "PROG", "RAND" }), "PROG / RAND", 130, 34);
        m.setButtonWidthPercent (50);
        m.setBackgroundColour (KWColours::panelDark);
        m.setFontHeightPercent (30.0f);
        m.resized();
    }

    g.row ("KWMultiButton<3>");
    for (const int selected : { 0, 1, 2 })
    {
        // The captions below give the index and not the label: "selected 1" is the button that
        // reads "0".
        auto& m = g.cell (make<KWMultiButton<3>> (std::array<const char*, 3> { "-12", "0", "+12" }), juce::String ("selected ") + juce::String (selected), 140, 34);
        m.setSelectedIndex (selected);
    }

    // Until this call the gallery has no size of its own, so there would be nothing to picture.
    g.finish();
    ASSERT_TRUE (SnapshotWriter::write (g, "gallery-buttons"));
}

} // namespace LookAndFeelsSnapshots
