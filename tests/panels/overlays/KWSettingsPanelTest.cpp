/*
 * Runs the settings overlay inside a real editor whose MIDI devices are replaced by a fake. Rig
 * installs the fake, opens the overlay and lets its animation finish; the tests then click or
 * select in the panel and compare the MIDI manager's state with the text and pixels shown. Changes
 * made on another thread are joined first, after which messages are pumped until the panel has
 * caught up. Each test begins with GUI_TEST_REQUIRE_DISPLAY, since the checks need realised
 * components.
 */
#include <gtest/gtest.h>

#include <thread>

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/FakeMidiDevices.h"
#include "helpers/GuiTestKit.h"
#include "helpers/X11Errors.h"
#include "panels/overlays/KWSettingsPanel.h"
#include "processor/KWProcessor.h"
#include "standalone/KWStandaloneHolder.h"
#include "uikit/KWColours.h"

namespace KWSettingsPanelTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

/** An editor whose MIDI manager sees two recording outputs and one input, with the settings
    overlay open.
*/
struct Rig
{
    explicit Rig (Variant variant = Variant::plugin, int numOutputs = 2)
        : editor (variant, [this, numOutputs] (KWProcessor& p)
                  {
                      auto owned = std::make_unique<FakeMidiDevices>();
                      // The raw pointer is kept before ownership moves to the MIDI manager, so
                      // that tests can still alter the fake's device lists and read its log.
                      devices = owned.get();

                      // Names and identifiers share the index: the default two outputs are "Out 0"
                      // with "out0" and "Out 1" with "out1".
                      for (int i = 0; i < numOutputs; ++i)
                          devices->outputs.add ({ "Out " + juce::String (i), "out" + juce::String (i) });

                      devices->inputs.add ({ "In 0", "in0" });
                      p.manager.midiManager.useDevices (std::move (owned)); })
    {
        editor.manager().settingsVisible.setValue (true, notifyOnly);
        // The overlay has to reach its final place before clicks are aimed at it or pixels are
        // read from it.
        GuiTestKit::finishAnimations();
    }

    KWSettingsPanel& panel() const { return editor.mainView().getSettingsPanel(); }
    KWMidiManager& midi() const { return editor.manager().midiManager; }

    // Scrolls first because a ListBox holds components only for rows in or near its view. Those
    // components are recycled while scrolling, so a reference obtained here may stand for another
    // action after a later call; fetch the row again instead of keeping it.
    KWSettingsPanel::MidiMappingsListItem& mappingRow (int action) const
    {
        auto& list = panel().getMappingsList();
        list.scrollToEnsureRowIsOnscreen (action);
        auto* item = dynamic_cast<KWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (action));
        EXPECT_NE (item, nullptr) << "row " << action;
        return *item;
    }

    // Does not scroll, unlike mappingRow, so the result is null for a row without a component.
    // Callers bring distant rows into view themselves.
    KWSettingsPanel::MidiOutputsListItem* outputRow (int row) const
    {
        return dynamic_cast<KWSettingsPanel::MidiOutputsListItem*> (panel().getOutputsList().getComponentForRowNumber (row));
    }

    /** Where the dot of output row r is painted, in the list's coordinates. */
    juce::Point<int> dotOf (int row) const
    {
        // The dot's centre lies 0.8 of a row height from the left and halfway down the row. With a
        // row height of 20, row 1 gives the point (16, 30). Scrolling is not taken into account,
        // so the list must stand at its top.
        const auto h = panel().getOutputsList().getRowHeight();
        return { (int) (0.8f * (float) h), row * h + h / 2 };
    }

    bool dotShows (int row) const
    {
        const auto at = dotOf (row);
        // Samples a single pixel and needs an exact match with the accent colour, so the point
        // must fall well inside the dot and not on its blended edge.
        return GuiTestKit::colourAt (panel().getOutputsList(), at.x, at.y) == KWColours::accent;
    }

    // Declared before editor so that its nullptr initialiser runs first. In the other order it
    // would wipe out the pointer that the setup function stores while editor is being constructed.
    FakeMidiDevices* devices = nullptr;
    TestEditor editor;
};

bool isAllNotesOff (const juce::MidiMessage& m, int channel)
{
    // Controller 123 is All Notes Off in the MIDI standard, and JUCE counts channels from 1 to 16.
    return m.isController() && m.getControllerNumber() == 123 && m.getChannel() == channel;
}

TEST (KWSettingsPanel, TheChannelComboStartsOnOmniAndStoresTheChosenChannel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    auto& combo = rig.panel().getChannelCombo();

    EXPECT_EQ (combo.getText(), "OMNI");
    // "OMNI" plus the sixteen channels. With "OMNI" at index 0, an item's index equals the channel
    // it stores, so index 7 gives channel 7 and 0 stands for omni.
    EXPECT_EQ (combo.getNumItems(), 17);

    combo.setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (combo.getText(), "7");
    EXPECT_EQ (rig.midi().ccChannel.load(), 7);

    combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (rig.midi().ccChannel.load(), 0);
}

TEST (KWSettingsPanel, ResetAndClearRewriteEveryRow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    auto& panel = rig.panel();

    GuiTestKit::click (panel.getClearButton());
    for (int action = 0; action < KWMidiManager::numActions; ++action)
    {
        EXPECT_EQ (rig.midi().getControllerForAction (action), KWMidiManager::none);
        EXPECT_EQ (rig.mappingRow (action).combo.getText(), "-") << action;
    }

    // Called for its scrolling alone: the loop above left the list at its last row, and this
    // brings row 0 back into view before Reset is clicked.
    rig.mappingRow (0);
    GuiTestKit::click (panel.getResetButton());
    EXPECT_EQ (rig.mappingRow (0).label.getText(), "Global Dice");
    EXPECT_EQ (rig.mappingRow (0).combo.getText(), "CC14");
    // Row 41 is the last of the 42 actions, so checking it together with row 0 covers both ends of
    // the restored table.
    EXPECT_EQ (rig.mappingRow (41).label.getText(), "Trigger Pad #16");
    EXPECT_EQ (rig.mappingRow (41).combo.getText(), "CC55");
    EXPECT_EQ (rig.midi().getControllerForAction (41), 55);
}

TEST (KWSettingsPanel, TakingAControllerFromAnotherActionShowsDashOnItsRow)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    // Confirms the starting point: action 6 must hold controller 20, or the selection below would
    // take nothing away from it.
    ASSERT_EQ (rig.midi().getControllerForAction (6), 20);
    ASSERT_EQ (rig.mappingRow (6).combo.getText(), "CC20");

    // Index 0 is "-", which shifts the controllers up by one: index 21 selects CC20. A controller
    // belongs to one action at a time, so action 6 loses it.
    rig.mappingRow (0).combo.setSelectedItemIndex (21, juce::sendNotificationSync);
    EXPECT_EQ (rig.midi().getControllerForAction (0), 20);
    EXPECT_EQ (rig.midi().getControllerForAction (6), KWMidiManager::none);
    EXPECT_EQ (rig.mappingRow (6).combo.getText(), "-");
    EXPECT_EQ (rig.mappingRow (0).combo.getText(), "CC20");

    // "-" unmaps only its own row.
    rig.mappingRow (1).combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (rig.midi().getControllerForAction (1), KWMidiManager::none);
    EXPECT_EQ (rig.midi().getControllerForAction (0), 20);
    EXPECT_EQ (rig.midi().getControllerForAction (2), 16);
}

TEST (KWSettingsPanel, TheMappingListHasFortyTwoRowsInTableOrder)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    auto& list = rig.panel().getMappingsList();
    ASSERT_EQ (list.getModel()->getNumRows(), 42);

    for (int action = 0; action < 42; ++action)
    {
        auto& row = rig.mappingRow (action);
        EXPECT_EQ (row.label.getText(), midiActionTable[(size_t) action].name);
        // The component ID carries the action number, not the controller, so it stays the same
        // when the mapping changes.
        EXPECT_EQ (row.combo.getComponentID(), "CC" + juce::String (action));
        // One entry for "-" and 128 for the controllers 0 to 127.
        EXPECT_EQ (row.combo.getNumItems(), 129);
    }

    // Past the last row the list shows nothing more.
    list.scrollToEnsureRowIsOnscreen (41);
    EXPECT_EQ (list.getComponentForRowNumber (42), nullptr);
}

TEST (KWSettingsPanel, AClickBesideTheChannelComboOpensAndClosesTheOutput)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    // Devices are matched by identifier here, so this makes the output on row 1 refuse to open
    // while row 0 works.
    rig.devices->failing.add ("out1");
    auto& list = rig.panel().getOutputsList();
    const auto rowHeight = list.getRowHeight();
    // Aims at 30 percent of the list's width and the vertical middle of the row, a point that
    // misses the channel combo and so reaches the row itself.
    auto clickRow = [&] (int row)
    { GuiTestKit::click (list, { 0.3f * (float) list.getWidth(), (float) (row * rowHeight + rowHeight / 2) }); };

    ASSERT_NE (rig.outputRow (0), nullptr);
    EXPECT_EQ (rig.outputRow (0)->combo.getComponentID(), "OC0");
    EXPECT_EQ (rig.outputRow (1)->combo.getText(), "Ch. 1");
    EXPECT_FALSE (rig.dotShows (0));

    clickRow (0);
    EXPECT_TRUE (rig.midi().isOutputOpen (0));
    EXPECT_TRUE (rig.dotShows (0));

    // A device that refuses to open never gets its dot.
    clickRow (1);
    EXPECT_FALSE (rig.midi().isOutputOpen (1));
    EXPECT_FALSE (rig.dotShows (1));

    // The channel combo of an open output ends its notes on the old channel first.
    rig.outputRow (0)->combo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (rig.midi().getOutputState (0).channel, 5);
    const auto log = rig.devices->lastOpened ("out0");
    ASSERT_NE (log, nullptr);
    ASSERT_FALSE (log->sent.empty());
    EXPECT_TRUE (isAllNotesOff (log->sent.back().message, 1));

    // The same click toggles: on an output that is already open it closes the device and removes
    // the dot.
    clickRow (0);
    EXPECT_FALSE (rig.midi().isOutputOpen (0));
    EXPECT_FALSE (rig.dotShows (0));
}

TEST (KWSettingsPanel, AScrolledRowChangesTheChannelOfTheOutputItNames)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Seven outputs with room for four rows mean that row 6 has to be scrolled into view, where it
    // takes the fourth place on screen.
    Rig rig (Variant::plugin, 7);
    auto& list = rig.panel().getOutputsList();
    ASSERT_EQ (list.getNumRowsOnScreen(), 4);

    list.scrollToEnsureRowIsOnscreen (6);
    auto* row = rig.outputRow (6);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->combo.getComponentID(), "OC6");

    row->combo.setSelectedId (12, juce::sendNotificationSync);
    EXPECT_EQ (rig.midi().getOutputState (6).channel, 12);
    EXPECT_EQ (rig.midi().getOutputState (6).name, "Out 6");

    // Row 6 now occupies screen position 3, so a change applied by position would hit output 3.
    // The loop shows that the other six outputs kept channel 1.
    for (int other = 0; other < 6; ++other)
        EXPECT_EQ (rig.midi().getOutputState (other).channel, 1) << other;
}

TEST (KWSettingsPanel, OutputRowsFollowADeviceListChangeFromAnotherThread)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    // Opens "Out 1" and gives it channel 9 while it is still at index 1, so that its state can be
    // followed when its index changes.
    rig.midi().setOutputEnabled (1, true);
    rig.midi().setOutputChannel (1, 9);
    // The devices go from out0, out1 to out1, out2. The count stays at two, so the rows must be
    // refreshed even though their number is unchanged.
    rig.devices->outputs.remove (0);
    rig.devices->outputs.add ({ "Out 2", "out2" });

    std::thread ([&]
                 { rig.midi().rescan(); })
        .join();

    // join() guarantees that the rescan is finished, but the rows are updated by messages, so both
    // are awaited before the single checks.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return rig.outputRow (1) != nullptr && rig.outputRow (1)->combo.getComponentID() == "OC1"
                                                 && rig.outputRow (0)->combo.getText() == "Ch. 9"; }));
    // "Out 1" moved up to row 0 with its channel and its open device; "Out 2" is new and closed.
    EXPECT_EQ (rig.midi().getOutputState (0).name, "Out 1");
    EXPECT_EQ (rig.outputRow (1)->combo.getText(), "Ch. 1");
    EXPECT_TRUE (rig.dotShows (0));
    EXPECT_FALSE (rig.dotShows (1));
    EXPECT_EQ (rig.outputRow (2), nullptr);
}

TEST (KWSettingsPanel, ListenerCallsOffTheMessageThreadAreCarriedOver)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    // The model changes while the widgets still show "OMNI" and "CC14". The two checks after the
    // join rely on no messages being pumped in between.
    rig.midi().ccChannel.store (4);
    rig.midi().clearMappings();

    // Called as a manager on another thread would call them: nothing happens until the message
    // thread runs, so no component is touched from the calling thread.
    std::thread ([&]
                 {
        rig.panel().midiInputsChanged();
        rig.panel().midiMappingsChanged(); })
        .join();

    EXPECT_EQ (rig.panel().getChannelCombo().getText(), "OMNI");
    EXPECT_EQ (rig.mappingRow (0).combo.getText(), "CC14");
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return rig.panel().getChannelCombo().getText() == "4" && rig.mappingRow (0).combo.getText() == "-"; }));
    // Still 4: bringing the combo up to date did not write a different channel back into the
    // model.
    EXPECT_EQ (rig.midi().ccChannel.load(), 4);
}

TEST (KWSettingsPanel, TheSwitchesWriteTheModelAndFollowALoadedState)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig (Variant::standalone);
    auto& manager = rig.editor.manager();
    auto& keyboardMode = rig.panel().getKeyboardModeSwitch();
    // The accessor returns a pointer because the plugin variant has no such switch, so it is
    // tested before being dereferenced.
    ASSERT_NE (rig.panel().getBuiltInSoundSwitch(), nullptr);
    auto& sound = *rig.panel().getBuiltInSoundSwitch();

    // Defaults: "Relative" (right) and "ON" (left).
    EXPECT_TRUE (keyboardMode.standsRight());
    EXPECT_FALSE (sound.standsRight());

    GuiTestKit::click (keyboardMode.getButton());
    EXPECT_FALSE (keyboardMode.standsRight());
    // Each switch side is the inverse of its value: the left side stores true and the right side
    // false. "Relative" therefore means absoluteChordRoot is false, and the sound switch on the
    // right means the synth is off.
    EXPECT_TRUE (manager.dice.absoluteChordRoot.getValue());

    GuiTestKit::click (sound.getButton());
    EXPECT_TRUE (sound.standsRight());
    EXPECT_FALSE (manager.renderer.synthIsEnabled.getValue());

    // A state with the opposite settings and channel 3, loaded as a host loads it, on its thread.
    manager.dice.absoluteChordRoot.setValue (false, notifyOnly);
    manager.renderer.synthIsEnabled.setValue (true, notifyOnly);
    rig.midi().ccChannel.store (3);
    juce::XmlElement state ("KestrelwaveChords_state");
    manager.saveState (state);
    // After saving, the model is turned to the opposite of what the state holds, so the later
    // checks can pass only if loading restores it.
    manager.dice.absoluteChordRoot.setValue (true, notifyOnly);
    manager.renderer.synthIsEnabled.setValue (false, notifyOnly);
    rig.midi().ccChannel.store (0);
    // Sets the shown text to "OMNI" without notifying, because writing ccChannel directly does not
    // update the combo. A later "3" must then come from the loaded state.
    rig.panel().getChannelCombo().setSelectedItemIndex (0, juce::dontSendNotification);
    ASSERT_FALSE (keyboardMode.standsRight());

    std::thread ([&]
                 { manager.loadState (&state); })
        .join();

    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return keyboardMode.standsRight() && ! sound.standsRight()
                                                 && rig.panel().getChannelCombo().getText() == "3"; }));
    EXPECT_EQ (rig.midi().ccChannel.load(), 3);
}

TEST (KWSettingsPanel, StandaloneOnlyControlsAreAbsentFromThePlugin)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        // A fresh Rig for each variant, since which controls exist depends on the kind of editor
        // the panel is built in.
        Rig rig (variant);
        auto& panel = rig.panel();
        const auto standalone = variant == Variant::standalone;
        const auto switches = GuiTestKit::findAllByType<KWSettingsPanel::ToggleComponent> (panel);

        EXPECT_EQ (panel.isStandalone(), standalone);
        EXPECT_EQ (panel.getInputsList() != nullptr, standalone);
        EXPECT_EQ (panel.getBuiltInSoundSwitch() != nullptr, standalone);
        // An ASSERT rather than an EXPECT, because the entries are indexed below: the keyboard
        // switch comes first in both variants and the sound switch second in the standalone.
        ASSERT_EQ (switches.size(), standalone ? 2u : 1u);
        EXPECT_EQ (switches[0]->title, "Keyboard Mode");
        EXPECT_EQ (GuiTestKit::findByName (panel, "externalOutputsLabel") != nullptr, ! standalone);
        EXPECT_NE (GuiTestKit::findByName (panel, "midiOutputs"), nullptr);

        if (standalone)
        {
            auto* tabs = panel.getDeviceTabs();
            ASSERT_NE (tabs, nullptr);
            EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({ "MIDI CC Inputs", "MIDI Outputs" }));
            // The outputs tab is in front at the start, so the inputs list counts as showing only
            // after tab 0 has been selected.
            EXPECT_EQ (tabs->getCurrentTabIndex(), 1);
            EXPECT_TRUE (panel.getOutputsList().isShowing());
            EXPECT_EQ (panel.getInputsList()->getName(), "midiInputs");
            tabs->setCurrentTabIndex (0);
            EXPECT_TRUE (panel.getInputsList()->isShowing());
            EXPECT_EQ (switches[1]->title, "Built-in Sound");
        }
        else
        {
            auto* label = dynamic_cast<juce::Label*> (GuiTestKit::findByName (panel, "externalOutputsLabel"));
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getText(), "External MIDI Outputs");
            EXPECT_LT (label->getBottom(), panel.getOutputsList().getY());
        }
    }
}

TEST (KWSettingsPanel, LaysOutInProportionsOfItsSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    Rig rig;
    auto& panel = rig.panel();
    ASSERT_EQ (panel.getBounds().getWidth(), 404);
    const auto W = panel.getWidth();
    const auto H = panel.getHeight();
    auto& mappings = panel.getMappingsList();
    auto& outputs = panel.getOutputsList();

    EXPECT_EQ (mappings.getRowHeight(), (int) (0.05f * (float) H));
    // A quarter of the list's height per row, so four output rows fill the view.
    EXPECT_EQ (outputs.getRowHeight(), outputs.getHeight() / 4);
    // With a width of 404, 0.94 gives 379.76 and 0.03 gives 12.12; the tolerance of one pixel
    // absorbs the rounding to whole coordinates.
    EXPECT_NEAR (mappings.getWidth(), 0.94 * W, 1.0);
    EXPECT_NEAR (mappings.getX(), 0.03 * W, 1.0);

    // "Reset" then "Clear" at the right end of the mappings caption's line.
    auto& reset = panel.getResetButton();
    auto& clear = panel.getClearButton();
    EXPECT_NEAR (clear.getRight(), mappings.getRight(), 1);
    EXPECT_LT (reset.getRight(), clear.getX());
    EXPECT_NEAR (reset.getWidth(), 0.16 * W, 1.0);
    EXPECT_LT (clear.getBottom(), mappings.getY());

    // The close button sits on the title's line, inside the panel.
    auto& close = panel.getCloseButton();
    EXPECT_EQ (close.getWidth(), close.getHeight());
    EXPECT_LT (close.getRight(), W);
    EXPECT_GT (close.getX(), W / 2);

    // The dark list fill behind the rows, the panel's face around them.
    EXPECT_EQ (GuiTestKit::colourAt (panel, W / 2, mappings.getY() - 2), juce::Colour (0xff272549));
    EXPECT_EQ (GuiTestKit::colourAt (mappings, 3, mappings.getHeight() - 3), juce::Colour (0xff22203f));
    EXPECT_EQ (GuiTestKit::colourAt (panel, outputs.getX() + 2, outputs.getBottom() - 6), juce::Colour (0xff22203f));
}

TEST (KWSettingsPanel, TheStandaloneHolderHandsItselfToThePanel)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // The wrapper type is a static shared by the whole test process. It is saved here and put back
    // after the inner block, by which time the holder has been destroyed, so later tests see the
    // former value.
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    {
        KWStandaloneHolder holder (false);
        ASSERT_NE (holder.editor, nullptr);
        auto& panel = holder.editor->getMainView().getSettingsPanel();
        EXPECT_EQ (panel.getStandaloneHolder(), &holder);
        ASSERT_NE (panel.getInputsList(), nullptr);

        // An input the system does not have stays disabled; the row shows no dot.
        auto owned = std::make_unique<FakeMidiDevices>();
        owned->inputs.add ({ "Ghost In", "ghost" });
        holder.processor->manager.midiManager.useDevices (std::move (owned));
        // The row count is right without pumping messages, because the model is asked directly
        // instead of through the list box.
        EXPECT_EQ (panel.getInputsList()->getModel()->getNumRows(), 1);

        X11Errors::ignoreErrors();
        holder.editor->addToDesktop (0);
        holder.editor->setVisible (true);
        holder.processor->manager.settingsVisible.setValue (true, notifyOnly);
        GuiTestKit::finishAnimations();
        // The inputs list sits on the tab that is not in front at first, so it has to be selected
        // before the list can take a click.
        panel.getDeviceTabs()->setCurrentTabIndex (0);
        auto& inputs = *panel.getInputsList();
        ASSERT_TRUE (inputs.isShowing());
        // Half a row height down is the middle of row 0, the only row.
        GuiTestKit::click (inputs, { 0.5f * (float) inputs.getWidth(), 0.5f * (float) inputs.getRowHeight() });
        EXPECT_FALSE (holder.isMidiInputEnabled ("ghost"));
        // Samples the same relative spot as for output rows: 0.8 of a row height from the left,
        // halfway down.
        EXPECT_NE (GuiTestKit::colourAt (inputs, (int) (0.8f * (float) inputs.getRowHeight()), inputs.getRowHeight() / 2), KWColours::accent);
    }
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
}

} // namespace KWSettingsPanelTests
