/*
 * Joins three preset columns to the presets manager, which holds the lists and does the saving. A
 * save click hands the typed name to the manager; the changed list comes back as a notification,
 * and the list boxes then ask their models for the rows again. Write errors and export results
 * take a second path, into the status lines of the columns. The columns point at the models and
 * the callbacks use the columns, so construction goes models, columns, bindings, and teardown goes
 * the other way round.
 */
#include "panels/overlays/KWPresetsPanel.h"

#include "panels/overlays/KWPadsPresetsModel.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "panels/overlays/KWSessionPresetsModel.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWIcons.h"

namespace
{
using KWWriteFlags::notifyOnly;

/** Each channel moved toward white by the factor, truncated. */
juce::Colour brightened (juce::Colour c, float factor)
{
    // The distance to 255 is divided by the factor, so white stays white and a factor of 1 changes
    // nothing. With 1.01 a channel of 55 gives 255 - 200 / 1.01 = 56.98, stored as 56.
    const auto channel = [factor] (juce::uint8 v)
    { return (juce::uint8) (255.0f - (255.0f - (float) v) / factor); };

    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

KWPresetsPanel::KWPresetsPanel (KWManager& managerToUse)
    : manager (managerToUse), sessionPresetsModel (std::make_unique<KWSessionPresetsModel> (managerToUse)), sequencerPresetsModel (std::make_unique<KWSequencerPresetsModel> (managerToUse)), padsPresetsModel (std::make_unique<KWPadsPresetsModel> (managerToUse))
{
    closeButton = std::make_unique<KWRoundDrawableButton> (iconClose (true), iconClose (false));
    closeButton->setColours (brightened (KWColours::surface, 1.01f), KWColours::surface);

    sessionColumn = std::make_unique<KWPresetList> ("SAVE SESSION");
    sequencerColumn = std::make_unique<KWPresetList> ("SAVE SEQUENCER");
    padsColumn = std::make_unique<KWPresetList> ("SAVE PADS");

    sessionColumn->getPresetListBox().setModel (sessionPresetsModel.get());
    sequencerColumn->getPresetListBox().setModel (sequencerPresetsModel.get());
    padsColumn->getPresetListBox().setModel (padsPresetsModel.get());

    closeButton->addListener (this);

    for (auto* column : { sessionColumn.get(), sequencerColumn.get(), padsColumn.get() })
        column->getSaveButton().addListener (this);

    for (auto* column : { sessionColumn.get(), sequencerColumn.get(), padsColumn.get() })
        addAndMakeVisible (*column);

    // Added after the columns so that it lies on top: its square falls inside the pads column's
    // area, which would otherwise take its clicks.
    addAndMakeVisible (*closeButton);

    // Comes last because binding a value runs its slot at once, and the slots use the columns.
    connectModel();
}

KWPresetsPanel::~KWPresetsPanel()
{
    // No list change may reach the columns while they go.
    unbindAll();
    // This callback captures the panel and is a plain function on the model, so it is cleared by
    // hand.
    sequencerPresetsModel->showExportStatus = nullptr;

    // The list boxes hold bare pointers to the models, so they have to be gone before the models
    // are.
    padsColumn.reset();
    sequencerColumn.reset();
    sessionColumn.reset();
    closeButton.reset();

    padsPresetsModel.reset();
    sequencerPresetsModel.reset();
    sessionPresetsModel.reset();
}

void KWPresetsPanel::connectModel()
{
    auto& presets = manager.presetsManager;
    presets.sessionPresets.bind (this, [this]
                                 { onPresetListsChanged(); });
    presets.sequencerPresets.bind (this, [this]
                                   { onPresetListsChanged(); });
    presets.padsPresets.bind (this, [this]
                              { onPresetListsChanged(); });
    presets.padsSaveRequested.connect (this, [this]
                                       { onPadsSaveRequested(); });
    presets.saveErrorList.connect (this, [this]
                                   { showStatusLines(); });
    presets.saveError.bind (this, [this]
                            { showStatusLines(); });

    sequencerPresetsModel->showExportStatus = [this] (const juce::String& line, bool failed)
    {
        // Stored rather than passed straight on, so that the line can return once a save error has
        // cleared.
        exportStatus = line;
        exportFailed = failed;
        showStatusLines();
    };
}

void KWPresetsPanel::showStatusLines()
{
    const auto& presets = manager.presetsManager;
    const auto error = presets.saveError.getValue();
    const auto list = presets.saveErrorList.getValue();

    // A user rhythm is written from a sequence's patterns: its line goes under the sequences.
    const auto sequences = list == KWPresetsManager::sequencerList || list == KWPresetsManager::rhythmList;
    // A column whose list is not the failing one gets an empty line, which also wipes its earlier
    // error.
    sessionColumn->setStatus (list == KWPresetsManager::sessionList ? error : juce::String());
    padsColumn->setStatus (list == KWPresetsManager::padsList ? error : juce::String());
    // A save error outranks the export line in this column; an error of the session or pads list
    // leaves the export line showing.
    const auto sequencesError = sequences && error.isNotEmpty();
    // The file an export wrote is news, not a fault.
    sequencerColumn->getStatusLabel().setColour (juce::Label::textColourId,
                                                 sequencesError || exportFailed ? KWColours::alert : KWColours::textDim);
    sequencerColumn->setStatus (sequencesError ? error : exportStatus);
}

void KWPresetsPanel::onPresetListsChanged()
{
    for (auto* column : { sessionColumn.get(), sequencerColumn.get(), padsColumn.get() })
        column->getPresetListBox().updateContent();
}

void KWPresetsPanel::onPadsSaveRequested()
{
    padsColumn->getNameEditor().grabKeyboardFocus();
}

void KWPresetsPanel::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
    {
        // Written only while still true, so a click on an overlay already closed sends no further
        // notification.
        if (manager.presetsVisible.getValue())
            manager.presetsVisible.setValue (false, notifyOnly);

        return;
    }

    auto& presets = manager.presetsManager;

    for (auto* column : { sessionColumn.get(), sequencerColumn.get(), padsColumn.get() })
    {
        if (button != &column->getSaveButton())
            continue;

        auto& editor = column->getNameEditor();
        const auto name = editor.getText();

        if (name.isEmpty())
            return;

        if (column == sessionColumn.get())
            presets.saveSessionPreset (name);
        else if (column == sequencerColumn.get())
            presets.saveSequencerPreset (name, KWSequencerPreset::noPad);
        else
            presets.savePadsPreset (name);

        // The field is emptied without waiting for an outcome; a failed write is reported through
        // the status line.
        editor.setText ({}, true);
        return;
    }
}

void KWPresetsPanel::paint (juce::Graphics& g)
{
    g.fillAll (KWColours::background);
}

void KWPresetsPanel::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // Taken from the width alone, which keeps the button square at any height. At 800 x 600 it is
    // 22, placed at x = 776 - 11 = 765 and y = 15 - 11 = 4.
    const auto c = 0.0275f * W;

    closeButton->setBounds (juce::roundToInt (0.97f * W - c / 2.0f),
                            juce::roundToInt (0.025f * H - c / 2.0f),
                            juce::roundToInt (c),
                            juce::roundToInt (c));

    sessionColumn->setBoundsRelative (0.009f, 0.0f, 0.3168f, 0.9883f);
    sequencerColumn->setBoundsRelative (0.3396f, 0.0f, 0.3212f, 0.9883f);
    padsColumn->setBoundsRelative (0.6748f, 0.0f, 0.3168f, 0.9883f);
}
