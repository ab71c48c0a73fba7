/*
 * Draws the widgets in chosen states onto one tall gallery picture and writes it once at the end.
 * Each section function builds real widgets in a host or a test editor, brings them to a state by
 * setters or simulated mouse and keys, and hands the rendered image to the sheet at once, since
 * later steps change the same widget. The sheet keeps the drawing position, so the order of the
 * calls is the order of the tiles. The test itself checks only that the writer reports success.
 */
#include <gtest/gtest.h>

#include "editor/KWMainView.h"
#include "engine/KWRenderer.h"
#include "helpers/GuiTestKit.h"
#include "processor/KWProcessor.h"
#include "snapshots/SnapshotWriter.h"
#include "tests/uikit/widgets/WidgetTestHost.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/widgets/KWCheckableComboBox.h"
#include "uikit/widgets/KWCheckableComboBoxArpLook.h"
#include "uikit/widgets/KWMidiKeyboard.h"
#include "uikit/widgets/KWPresetList.h"
#include "uikit/widgets/KWRangeSlider.h"
#include "uikit/widgets/KWSliderBox.h"

namespace WidgetsGallerySnapshots
{
/** One sheet of labelled tiles, filled left to right and top to bottom in sections. */
class Sheet
{
public:
    explicit Sheet (int widthToUse, int heightToUse)
        : image (juce::Image::ARGB, widthToUse, heightToUse, true), g (image), width (widthToUse)
    {
        g.fillAll (juce::Colour (0xff15142a));
    }

    // Ends a started row first, so the title stands below its tiles. The 30 added afterwards
    // leaves 6 pixels between the 24 high title and the next row.
    void section (const juce::String& title)
    {
        newLine();
        g.setColour (KWColours::accent);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText (title, margin, y, width - 2 * margin, 24, juce::Justification::centredLeft);
        y += 30;
    }

    void add (const juce::String& label, const juce::Image& tile)
    {
        // The measured width gets a quarter more plus 8 pixels of slack. A tile narrower than its
        // label is framed at the label's width, so a small widget can carry a long caption.
        const auto labelW = juce::roundToInt (juce::Font (13.0f).getStringWidthFloat (label) * 1.25f) + 8;
        const auto tileW = juce::jmax (tile.getWidth(), labelW) + 2 * pad;
        const auto tileH = tile.getHeight() + 2 * pad + labelH;

        // On the 1120 wide sheet the limit is 1104. A 1024 wide keyboard makes a frame of 1040
        // that ends at 1056 and fits; x then stands at 1068, so the next tile wraps. A tile too
        // wide for any row stays on the row it starts.
        if (x + tileW > width - margin && x > margin)
            newLine();

        const juce::Rectangle<int> frame (x, y, tileW, tileH);
        g.setColour (KWColours::background);
        g.fillRect (frame);
        g.setColour (juce::Colour (0xff8685be));
        g.drawRect (frame);
        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        g.drawText (label, frame.getX() + pad, frame.getY() + 2, tileW - 2 * pad, labelH - 2, juce::Justification::centredLeft, false);
        g.drawImageAt (tile, frame.getX() + pad, frame.getY() + labelH + pad);

        x += tileW + gap;
        lineH = juce::jmax (lineH, tileH);
    }

    juce::Image image;

private:
    void newLine()
    {
        // At the left margin no tile has been placed since the last break, so y stays: calling
        // this twice leaves no empty row. Otherwise y moves past the tallest tile of the row.
        if (x > margin)
            y += lineH + gap;
        x = margin;
        lineH = 0;
    }

    // Members are built in the order they are declared, and this context draws into the image, so
    // it must stay below it.
    juce::Graphics g;
    const int width;
    static constexpr int margin = 16, pad = 8, labelH = 20, gap = 12;
    int x = margin, y = margin, lineH = 0;
};

struct PresetRows : juce::ListBoxModel
{
    int getNumRows() override { return 3; }
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool) override
    {
        g.setColour (KWColours::text);
        g.setFont (fontBold (0.45f * (float) h, 0.1f));
        g.drawText ("Preset " + juce::String (row + 1), 10, 0, w - 20, h, juce::Justification::centredLeft);
    }
};

void sliderBoxes (Sheet& sheet)
{
    sheet.section ("KWSliderBox");
    WidgetTestHost host (900, 200);

    KWSliderBox steps ({ 2, 64 });
    steps.setArrowsVisible();
    steps.setLabel ("STEPS");
    steps.setLabelFontPercent (35);
    steps.setBackgroundColour (KWColours::panelDark);
    steps.setValue (32);
    host.show (steps, { 10, 10, 160, 40 });
    sheet.add ("steps: label, arrows", GuiTestKit::render (steps));

    KWSliderBox chords ({ 1, 16 });
    chords.setBackgroundColour (KWColours::panelDark);
    chords.setIcon (iconChordsCount(), nullptr, 0.75f);
    chords.setArrowsVisible();
    chords.setValue (4);
    host.show (chords, { 180, 10, 160, 40 });
    sheet.add ("chords count: icon", GuiTestKit::render (chords));

    KWSliderBox cycles ({ 1, 16 });
    cycles.setBackgroundColour (KWColours::panelDark);
    cycles.setIcon (iconInfinity (false), iconInfinity (true), 1.2f);
    cycles.setArrowsVisible();
    cycles.getIconButton().setClickingTogglesState (true);
    cycles.setValue (16);
    host.show (cycles, { 350, 10, 160, 40 });
    sheet.add ("infinity cycles: icon off", GuiTestKit::render (cycles));
    // The two tiles of this box differ only in the toggle state, which is set without notifying
    // listeners.
    cycles.getIconButton().setToggleState (true, juce::dontSendNotification);
    sheet.add ("infinity cycles: icon on", GuiTestKit::render (cycles));

    KWSliderBox plain ({ 0, 99 });
    plain.setValue (7);
    host.show (plain, { 520, 10, 120, 40 });
    sheet.add ("no arrows, no caption", GuiTestKit::render (plain));

    // Lands at x 104 of 160, right of the middle, to open the text field. Focus is waited for,
    // because keys typed before the field has it would not reach it.
    GuiTestKit::click (steps, { 0.65f * 160.0f, 20.0f });
    GuiTestKit::pumpUntil ([&]
                           { return steps.getEditor().hasKeyboardFocus (true); },
                           5000);
    sheet.add ("typing: field open, all selected", GuiTestKit::render (steps));
    host.type ('7');
    sheet.add ("typing: \"7\"", GuiTestKit::render (steps));
    host.type (juce::KeyPress (juce::KeyPress::escapeKey));
    GuiTestKit::pumpUntil ([&]
                           { return ! steps.isEditing(); },
                           5000);

    KWSliderBox big ({ 2, 64 });
    big.setArrowsVisible();
    big.setLabel ("STEPS");
    big.setLabelFontPercent (35);
    big.setBackgroundColour (KWColours::panelDark);
    big.setValue (64);
    host.show (big, { 650, 60, 240, 60 });
    sheet.add ("larger, at the maximum", GuiTestKit::render (big));
}

void rangeSliders (Sheet& sheet)
{
    sheet.section ("KWRangeSlider (framework slider look until its owner sets one)");
    WidgetTestHost host (400, 120);
    KWRangeSlider slider;
    slider.setRange (0.0, 31.0, 1.0);
    slider.setMinAndMaxValues (4.0, 11.0, juce::dontSendNotification);
    host.show (slider, { 10, 10, 320, 20 });
    sheet.add ("values 4..11 of 0..31", GuiTestKit::render (slider));

    // The drag starts between the two thumbs, so the whole range moves and keeps its width of 7.
    // Its 225 of 320 pixels are worth more than the 20 steps left above 11, so the range stops
    // against the end at 24..31.
    GuiTestKit::drag (slider, { 85.0f, 10.0f }, { 310.0f, 10.0f });
    sheet.add ("after a range drag to the end: 24..31", GuiTestKit::render (slider));

    slider.setMinAndMaxValues (0.0, 31.0, juce::dontSendNotification);
    sheet.add ("the whole track", GuiTestKit::render (slider));

    slider.setMinAndMaxValues (4.0, 11.0, juce::dontSendNotification);
    slider.setEnabled (false);
    sheet.add ("disabled", GuiTestKit::render (slider));
}

void comboBoxes (Sheet& sheet)
{
    sheet.section ("KWCheckableComboBox, KWCheckableComboBoxArpLook");
    // The boxes go into a full editor's main view, where the popup opens too, so one snapshot of
    // the view can hold both.
    GuiTestKit::TestEditor t;
    auto& view = t.mainView();

    KWCheckableComboBox roots (true);
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G" };
    for (int i = 0; i < 8; ++i)
        roots.addItem (i + 1, names[i], i != 3);
    roots.setItemCheckedSilently (0, true);
    roots.setItemCheckedSilently (4, true);
    roots.setItemCheckedSilently (3, true);
    roots.setSelectedIndex (4);
    roots.setBounds (60, 90, 180, 30);
    view.addAndMakeVisible (roots);
    sheet.add ("closed, \"E\" selected", GuiTestKit::render (roots));

    KWCheckableComboBoxArpLook lengths (true);
    const char* lengthNames[] = { "1/1", "1/2", "1/4", "1/8", "1/16" };
    for (int i = 0; i < 5; ++i)
        lengths.addItem (i + 1, lengthNames[i], true);
    lengths.setSelectedIndex (3);
    lengths.setBounds (300, 90, 180, 30);
    view.addAndMakeVisible (lengths);
    sheet.add ("arpeggiator look", GuiTestKit::render (lengths));

    KWCheckableComboBox octave (false);
    for (int i = 0; i < 3; ++i)
        octave.addItem (i + 1, juce::String (i - 1), true);
    // The items have indices 0 to 2, so 9 matches none of them.
    octave.setSelectedIndex (9);
    octave.setBounds (520, 90, 120, 30);
    view.addAndMakeVisible (octave);
    sheet.add ("index outside the items: nothing shown", GuiTestKit::render (octave));

    KWCheckableComboBox narrow (true);
    narrow.addItem (1, "Harmonic Minor Pentatonic", true);
    narrow.setBounds (680, 90, 140, 30);
    view.addAndMakeVisible (narrow);
    sheet.add ("long text fitted", GuiTestKit::render (narrow));

    GuiTestKit::click (roots);
    GuiTestKit::pumpUntil ([&]
                           { return roots.getRow (0)->isShowing(); },
                           5000);
    auto& hoverRow = *roots.getRow (1);
    GuiTestKit::mouseMove (hoverRow, { 10.0f, 5.0f });
    GuiTestKit::pumpBriefly();
    sheet.add ("open: arrow up", GuiTestKit::render (roots));

    // Rows 0 and 7 are the first and the last, so their union spans all eight. Both are converted
    // to the view's coordinates and the closed box is added, so the picture shows the popup
    // together with the box it belongs to.
    const auto popupArea = view.getLocalArea (roots.getRow (0), roots.getRow (0)->getLocalBounds())
                               .getUnion (view.getLocalArea (roots.getRow (7), roots.getRow (7)->getLocalBounds()))
                               .expanded (12)
                               .getUnion (roots.getBounds().expanded (4));
    sheet.add ("popup: E selected (accent), C and E checked, D# disabled (veil, trigger left as it was), C# hovered",
               view.createComponentSnapshot (popupArea, true, 1.0f));

    roots.setEnabled (false);
    // The wait ends when the box itself reports its popup closed, so no menu is left open when the
    // box and the editor are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    GuiTestKit::pumpUntil ([&]
                           { return ! roots.isPopupOpen(); },
                           5000);
}

void presetLists (Sheet& sheet)
{
    sheet.section ("KWPresetList");
    WidgetTestHost host (700, 560);
    KWPresetList empty ("SAVE SESSION");
    host.show (empty, { 10, 10, 300, 520 });
    sheet.add ("no model, empty name", GuiTestKit::render (empty));

    KWPresetList filled ("SAVE SEQUENCER");
    PresetRows rows;
    filled.getPresetListBox().setModel (&rows);
    host.show (filled, { 330, 10, 300, 520 });
    filled.getNameEditor().setText ("My groove");
    filled.getPresetListBox().selectRow (1);
    sheet.add ("name typed, three rows", GuiTestKit::render (filled));

    auto& save = filled.getSaveButton();
    GuiTestKit::mouseDown (save, save.getLocalBounds().toFloat().getCentre());
    sheet.add ("SAVE held down", GuiTestKit::render (filled));
    GuiTestKit::mouseUp (save, save.getLocalBounds().toFloat().getCentre());
    // The rows are declared after the list and so are destroyed first. The list only holds a
    // pointer to them and has to let go of it here.
    filled.getPresetListBox().setModel (nullptr);
}

void keyboards (Sheet& sheet)
{
    sheet.section ("KWMidiKeyboard");
    KWProcessor processor;
    WidgetTestHost host (1024, 360);
    KWMidiKeyboard keyboard (processor.manager.renderer);
    host.show (keyboard, { 0, 0, 1024, 160 });
    sheet.add ("idle, names shown (C4..D6)", GuiTestKit::render (keyboard));

    // One trigger key, 60, and five sounding notes that include it. They stay set for the
    // remaining tiles; in the last one all five lie below the start note of 96.
    KWKeyBitset keys;
    keys.triggerKeys.set (60);
    for (auto n : { 60, 63, 67, 70, 77 })
        keys.soundingNotes.set ((size_t) n);
    processor.manager.renderer.heldKeys.setValue (keys, 1);
    sheet.add ("C4 held, its chord sounding: lit faces and glow", GuiTestKit::render (keyboard));

    keyboard.setNoteNamesShown (false);
    sheet.add ("names hidden: no names, no glow", GuiTestKit::render (keyboard));

    keyboard.setNoteNamesShown (true);
    keyboard.setStartNote (96);
    keyboard.setSize (512, 80);
    sheet.add ("start note 96, half size", GuiTestKit::render (keyboard));
}

TEST (SnapshotWidgets, GalleryOfEveryWidgetInItsStates)
{
    // Nothing grows the sheet: a tile placed below 2300 is not drawn, so more tiles may need a
    // larger height. The width has to take the 1024 wide keyboard with its padding and margins,
    // 1072 in all.
    Sheet sheet (1120, 2300);
    sliderBoxes (sheet);
    rangeSliders (sheet);
    comboBoxes (sheet);
    presetLists (sheet);
    keyboards (sheet);

    EXPECT_TRUE (SnapshotWriter::write (sheet.image, "gallery-widgets"));
}

} // namespace WidgetsGallerySnapshots
