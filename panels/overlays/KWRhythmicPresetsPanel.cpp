/*
 * Lets the user pick the rhythm for pattern generation from factory buttons or a list of saved
 * rhythms, and save new ones. A click writes the rhythm index to the sequencer and asks for a new
 * pattern; the binding on that index lights the button or selects the row, so the display follows
 * the value and not the click. Saving and deleting change the bound rhythm list, which refreshes
 * the rows the same way. The parts must exist before the bindings are made, and the bindings must
 * go before the parts do.
 */
#include "panels/overlays/KWRhythmicPresetsPanel.h"

#include "core/KWFactoryTables.h"
#include "panels/overlays/KWRhythmicPresetsModel.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyOnly;
// Indices 0 to 17 are factory buttons; from 18 on, the index minus 18 is the row in the user list.
constexpr int firstUserRhythmIndex = KWPresetsManager::numFactoryRhythms;
} // namespace

KWRhythmicPresetsPanel::KWRhythmicPresetsPanel (KWManager& managerToUse)
    : manager (managerToUse), userListModel (std::make_unique<KWRhythmicPresetsModel> (managerToUse))
{
    // The looks come first because the components below are given plain pointers to them.
    panelLook = std::make_unique<PanelLAF>();
    gridLook = std::make_unique<KWGridSelectorButtonLAF> (27, true);

    for (int i = 0; i < numFactoryButtons; ++i)
        factoryButtons[(size_t) i] = std::make_unique<juce::TextButton>();

    nameEditor = std::make_unique<juce::TextEditor>();
    saveButton = std::make_unique<juce::TextButton> ("SAVE");
    userList = std::make_unique<juce::ListBox>();

    for (int i = 0; i < numFactoryButtons; ++i)
    {
        auto& b = *factoryButtons[(size_t) i];
        b.setLookAndFeel (gridLook.get());
        b.setButtonText (factoryRhythmicPresets[(size_t) i].name);
        b.addListener (this);
        // The panel hears the double clicks that close the overlay.
        b.addMouseListener (this, false);
        addAndMakeVisible (b);
    }

    nameEditor->setLookAndFeel (panelLook.get());
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::CaretComponent::caretColourId, KWColours::text);

    saveButton->setLookAndFeel (panelLook.get());
    saveButton->addListener (this);

    userList->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    userList->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, KWColours::background);
    // The list box does not own its model, so userListModel has to outlive it.
    userList->setModel (userListModel.get());

    addAndMakeVisible (*nameEditor);
    addAndMakeVisible (*saveButton);
    addAndMakeVisible (*userList);

    // Bound last, because both callbacks dereference the buttons or the list box.
    connectModel();
}

KWRhythmicPresetsPanel::~KWRhythmicPresetsPanel()
{
    // No change may reach the parts while they go.
    unbindAll();

    // The list box goes while its model is still alive, and the controls go before the looks they
    // point to. JUCE asserts in debug builds when a look and feel is destroyed while components
    // still use it.
    userList.reset();
    saveButton.reset();
    nameEditor.reset();

    for (auto& b : factoryButtons)
        b.reset();

    gridLook.reset();
    panelLook.reset();
    userListModel.reset();
}

void KWRhythmicPresetsPanel::connectModel()
{
    manager.sequencer.rhythmicPreset.bind (this, [this] (int index)
                                           { rhythmicPresetChanged (index); });
    manager.presetsManager.rhythmicPresets.bind (this, [this]
                                                 { onUserPresetsChanged(); });
}

// Runs for each change of the index, whether it came from a button, a user row or elsewhere. Index
// 5 lights button 5 and gives row -13, so no row is selected; index 20 lights no button and
// selects row 2.
void KWRhythmicPresetsPanel::rhythmicPresetChanged (int index)
{
    // Without dontSendNotification, changing the toggle state would count as a click and generate
    // another pattern.
    for (int i = 0; i < numFactoryButtons; ++i)
        factoryButtons[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);

    userList->deselectAllRows();

    const auto row = index - firstUserRhythmIndex;

    // The upper bound matters when the index names a rhythm the list does not hold, such as 18
    // with an empty list.
    if (row >= 0 && row < userList->getModel()->getNumRows())
        userList->selectRow (row);
}

// The selection is kept by row number, so the index has to be corrected before the list shrinks.
// With rhythm 20 chosen, deleting row 0 first moves the index to 19 and the selection to row 1;
// the shorter list then has the same rhythm in row 1.
void KWRhythmicPresetsPanel::onUserPresetsChanged()
{
    // The list box drops a selection whose row is gone.
    userList->updateContent();
}

void KWRhythmicPresetsPanel::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        const auto name = nameEditor->getText();

        if (name.isEmpty())
            return;

        manager.presetsManager.saveRhythmicPreset (name);
        nameEditor->setText ({}, true);
        return;
    }

    for (int i = 0; i < numFactoryButtons; ++i)
    {
        if (button != factoryButtons[(size_t) i].get())
            continue;

        // Choosing the rhythm records nothing; the regenerated pattern is the one undo step.
        KWUndoManager::ScopedTransaction transaction (manager.undoManager);
        // Set before generating, so the new pattern uses the chosen rhythm. The buttons do not
        // toggle themselves on a click; this notification is what lights the new one.
        manager.sequencer.rhythmicPreset.setValue (i, notifyOnly);
        manager.dice.generateSequence (true);
        return;
    }
}

// Double clicks on the panel's own background arrive here too, but match no button and are
// ignored.
void KWRhythmicPresetsPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (auto& b : factoryButtons)
    {
        if (e.eventComponent != b.get())
            continue;

        if (b->isEnabled() && manager.rhythmicPresetsVisible.getValue())
            manager.rhythmicPresetsVisible.setValue (false, notifyOnly);

        return;
    }
}

// All sizes are fractions of the panel, so it scales freely. At 1000 by 500, Hb is 492.5 and r is
// 9.85; the grid area is about 475 wide, and less five gaps of 5 that leaves 75 for each of the
// six columns.
void KWRhythmicPresetsPanel::resized()
{
    const auto W = (float) getWidth();
    const auto Hb = 0.985f * (float) getHeight();
    const auto r = 0.02f * Hb;

    // The factory grid in the left half.
    const auto wL = W / 2.0f - 2.0f * r;
    const auto h1 = Hb - 2.0f * r;
    const auto gridArea = KWLayout::rounded (r + 0.01f * W, r + 0.0044f * Hb, wL - 0.0056f * W, h1 - 0.035f * Hb);

    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.columnGap = juce::Grid::Px (0.005f * W);
    grid.rowGap = juce::Grid::Px (0.005f * W);
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;

    // Grid lines count from 1: button 7 goes to row 2, column 2, and button 17 to row 3, column 6.
    for (int i = 0; i < numFactoryButtons; ++i)
        grid.items.add (juce::GridItem (*factoryButtons[(size_t) i]).withArea (i / 6 + 1, i % 6 + 1));

    grid.performLayout (gridArea);

    // The right half: the name field and "SAVE" on its left, the user list on its right.
    const auto xR = W / 2.0f + r;
    const auto wR = W / 2.0f - 2.0f * r;
    const auto half = wR / 2.0f;

    nameEditor->setBounds (KWLayout::rounded (xR + 0.195f * half, r + 0.405f * h1, 0.64f * half, 0.11f * h1));
    saveButton->setBounds (KWLayout::rounded (xR + 0.195f * half, r + 0.56f * h1, 0.64f * half, 0.11f * h1));

    const auto x2 = xR + half;
    const auto s = 0.022f * h1;
    userList->setBounds (KWLayout::rounded (x2 + s - 0.017f * half, r + s - 0.016f * h1, half - 2.0f * s - 0.006f * W, h1 - 2.0f * s));

    // Read after setBounds, since the font and the top indent depend on the final height: 50
    // pixels give a font size of 25 and an indent of 10.
    const auto editorHeight = (float) nameEditor->getHeight();
    nameEditor->applyFontToAllText (fontBold (0.5f * editorHeight, 0.1f));
    nameEditor->setIndents (4, (int) (0.2f * editorHeight));

    // About ten rows fit in the view. The minimum of 1 covers a list with no height yet, where the
    // product truncates to 0.
    userList->setRowHeight (juce::jmax (1, (int) (0.1f * (float) userList->getHeight())));
}

void KWRhythmicPresetsPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.setColour (KWColours::panelDark);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.03f * H);

    // The plate behind the user list.
    const auto list = userList->getBounds().toFloat();
    // The plate follows the bounds set in resized(). At 1000 by 500 it starts at 504.5, ends 6.5
    // pixels right of the list and reaches 1.5 pixels above and below it.
    const auto left = 0.506f * W - 0.003f * H;
    const auto right = list.getRight() + 0.003f * H + 0.005f * W;
    g.setColour (KWColours::gridButton);
    g.fillRoundedRectangle (left, list.getY() - 0.003f * H, right - left, list.getHeight() + 0.006f * H, 0.02f * list.getHeight());

    const auto h = 0.96f * H;
    g.setColour (KWColours::textDim);
    g.setFont (fontBold (0.045f * h, 0.1f));
    // The caption box ends just above the name field: at a height of 500 its bottom is near 197
    // and the field starts near 201. Moving one in resized() means moving the other here.
    g.drawText ("SAVE NEW PRESET..",
                juce::Rectangle<float> (W / 2.0f + 0.02f * H, 0.02f * H + 0.27f * h, (W / 2.0f - 0.04f * H) / 2.0f, 0.12f * h),
                juce::Justification::centred,
                false);
}

void KWRhythmicPresetsPanel::paintOverChildren (juce::Graphics& g)
{
    // A veil while this panel or a parent is disabled.
    if (isEnabled())
        return;

    // Alpha 0xcc is 204 of 255, or 80 percent, so the controls still show faintly through the
    // veil.
    g.setColour (KWColours::panelDark.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.05f * (float) getHeight());
}
