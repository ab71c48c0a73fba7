/*
 * Opens the editor through TestEditor, in its plug-in or standalone variant, and compares its
 * size, animations, caption drawing and notification delivery with expected values. A test
 * typically writes a model value such as collapsed, lets the editor react, pumps messages or
 * finishes the animation, and then reads the bounds back from both the editor and the model.
 * Captions are drawn into a glyph recorder, whose glyphs must be those of the whole text. Each
 * test begins with GUI_TEST_REQUIRE_DISPLAY, before anything touches a window.
 */
#include <gtest/gtest.h>

#include "core/KWDeliveryTick.h"
#include "core/KWScopedDeferNotifications.h"
#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/FrameworkDialogs.h"
#include "helpers/GlyphRecorder.h"
#include "helpers/GuiTestKit.h"
#include "helpers/ScopedTempHome.h"
#include "panels/chord/KWKeyboardPanel.h"
#include "panels/overlays/KWSequencerPresetsModel.h"
#include "panels/overlays/KWSettingsPanel.h"
#include "panels/overlays/KWTempoDialog.h"
#include "panels/sequencer/KWSequencerPanel.h"
#include "processor/KWProcessor.h"
#include "uikit/KWFonts.h"
#include "uikit/lookandfeel/KWDefaultLAF.h"
#include "uikit/lookandfeel/KWMidiMappingComboLAF.h"
#include "uikit/lookandfeel/KWTransportToggleLAF.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace KWEditorTests
{
using GuiTestKit::TestEditor;
using GuiTestKit::Variant;

using KWWriteFlags::notifyOnly;

juce::Rectangle<int> storedBounds (KWManager& m)
{
    return m.editorBounds.getValue();
}

std::function<void (KWProcessor&)> storing (juce::Rectangle<int> bounds, bool collapsed = false)
{
    // Captures by value, because the returned function runs after the parameters of storing are
    // gone. The tests count on TestEditor running it before the editor opens, so that the editor
    // starts from these values.
    return [=] (KWProcessor& p)
    {
        p.manager.editorBounds.setValue (bounds, notifyOnly);
        p.manager.collapsed.setValue (collapsed, notifyOnly);
    };
}

TEST (KWEditor, OpensAtTheStoredSizeCorrectedToTheLimitsAndWritesItBack)
{
    GUI_TEST_REQUIRE_DISPLAY();

    // Sizes are held between 256x192 and 3072x2304 at 4:3. Where the ratio is wrong the width is
    // kept and the height follows: 1000x500 becomes 1000x750, as 1000 * 3 / 4 is 750. The stored
    // position is dropped, so the result starts at 0, 0.
    const struct
    {
        const char* name;
        juce::Rectangle<int> stored;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "default", { 0, 0, 1024, 768 }, { 0, 0, 1024, 768 } },
        { "position is ignored", { 40, 50, 820, 615 }, { 0, 0, 820, 615 } },
        { "dragged larger", { 0, 0, 2048, 1536 }, { 0, 0, 2048, 1536 } },
        { "too small", { 0, 0, 100, 75 }, { 0, 0, 256, 192 } },
        { "too large", { 0, 0, 8000, 6000 }, { 0, 0, 3072, 2304 } },
        { "not 4:3", { 0, 0, 1000, 500 }, { 0, 0, 1000, 750 } },
        { "empty", { 0, 0, 0, 0 }, { 0, 0, 256, 192 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestEditor t (Variant::plugin, storing (c.stored));
        const auto size = t.editor().getLocalBounds();

        EXPECT_EQ (size, c.expected);
        // The corrected size must also reach the model. Otherwise the next state saved would still
        // hold the bad one.
        EXPECT_EQ (storedBounds (t.manager()), c.expected);
        EXPECT_EQ (t.mainView().getBounds(), size);

        auto* constrainer = t.editor().getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        // The ratio is computed in float and then widened. Comparing with 4.0 / 3.0 in double
        // would fail, as the two differ in their last digits.
        EXPECT_EQ (constrainer->getFixedAspectRatio(), (double) (4.0f / 3.0f));
        EXPECT_EQ (constrainer->getMinimumWidth(), 256);
        EXPECT_EQ (constrainer->getMaximumHeight(), 2304);
        EXPECT_TRUE (t.editor().isResizable());
    }
}

TEST (KWEditor, OpensCollapsedWithoutAnimatingAndHasItsCornerResizer)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::plugin, storing ({ 0, 0, 820, 615 }, true));

    // Collapsing an open editor slides it, but one that opens collapsed has to be at its final
    // size straight away.
    EXPECT_FALSE (GuiTestKit::isAnimating (t.editor()));
    EXPECT_EQ (t.editor().getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));

    auto* corner = t.editor().resizableCorner.get();
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    // The resizer is an 18x18 square in the bottom right corner: 820 - 18 is 802 and 615 - 18 is
    // 597.
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (802, 597, 18, 18));
    EXPECT_TRUE (t.editor().isOpaque());
}

TEST (KWEditor, CollapsesAndExpandsWithTheAnimationAndTheStoredSizeFollows)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::plugin, storing ({ 0, 0, 2048, 1536 }));
    auto& editor = t.editor();

    t.manager().collapsed.setValue (true, notifyOnly);
    // The write happens on the message thread, so the editor has already reacted when setValue
    // returns and the animation can be checked without pumping.
    EXPECT_TRUE (GuiTestKit::isAnimating (editor));
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! GuiTestKit::isAnimating (editor); }));
    // 820x615 is the collapsed size, whatever the editor measured before, here 2048x1536.
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));
    EXPECT_EQ (storedBounds (t.manager()), editor.getLocalBounds());
    EXPECT_EQ (t.mainView().getBounds(), editor.getLocalBounds());

    // Expanding always returns to the full size, not to the dragged one.
    t.manager().collapsed.setValue (false, notifyOnly);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! GuiTestKit::isAnimating (editor); }));
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 1024, 768));
    // The model is compared with the editor itself, so the two cannot drift apart when the
    // animation ends.
    EXPECT_EQ (storedBounds (t.manager()), editor.getLocalBounds());
}

TEST (KWEditor, ACollapseWhileOneRunsFinishesItFirst)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& editor = t.editor();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    t.manager().collapsed.setValue (true, notifyOnly);
    ASSERT_TRUE (GuiTestKit::isAnimating (editor));

    // The running slide ends at 820x615 at once; the new one starts from there.
    t.manager().collapsed.setValue (false, notifyOnly);
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));
    EXPECT_EQ (storedBounds (t.manager()), juce::Rectangle<int> (0, 0, 820, 615));
    EXPECT_TRUE (animator.isAnimating (&editor));
    // The bounds still show the start of the second slide, so its target has to be read from the
    // animator.
    EXPECT_EQ (animator.getComponentDestination (&editor).getWidth(), 1024);

    GuiTestKit::finishAnimations();
    EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (0, 0, 1024, 768));
}

TEST (KWEditor, AnOverlayOpeningFinishesARunningCollapse)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;

    t.manager().collapsed.setValue (true, notifyOnly);
    ASSERT_TRUE (GuiTestKit::isAnimating (t.editor()));
    t.manager().settingsVisible.setValue (true, notifyOnly);

    // No message is pumped after the overlay is switched on. The jump to the final size therefore
    // has to happen within setValue.
    EXPECT_EQ (t.editor().getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));
    EXPECT_FALSE (GuiTestKit::isAnimating (t.editor()));
}

TEST (KWEditor, ClosingDuringACollapseStoresTheFinalSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;

    t.manager().collapsed.setValue (true, notifyOnly);
    ASSERT_TRUE (GuiTestKit::isAnimating (t.editor()));
    // Waits until the slide has visibly begun, so that the editor closes at some size in between.
    // The result is not asserted: if the time runs out, the check below still holds for a slide
    // that has not moved yet.
    GuiTestKit::pumpUntil ([&]
                           { return t.editor().getWidth() < 1024; },
                           2000);

    t.closeEditor();
    // What is stored is the target of the slide, not the width it had reached when the editor
    // closed.
    EXPECT_EQ (storedBounds (t.manager()), juce::Rectangle<int> (0, 0, 820, 615));

    // The next editor opens at that size.
    t.openEditor();
    EXPECT_EQ (t.editor().getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));
}

TEST (KWEditor, ALoadedStateCollapsesAnOpenEditorButItsBoundsDoNotMoveIt)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;

    juce::XmlElement state ("state");
    // Saving first yields a complete state, so the loaded one differs only in the two attributes
    // set below.
    t.manager().saveState (state);
    state.setAttribute ("collapsed", 1);
    state.setAttribute ("editorBounds", "0 0 2048 1536");
    t.manager().loadState (&state);

    EXPECT_TRUE (GuiTestKit::isAnimating (t.editor()));
    GuiTestKit::finishAnimations();
    EXPECT_EQ (t.editor().getLocalBounds(), juce::Rectangle<int> (0, 0, 820, 615));
    // The loaded 2048x1536 must leave no trace. The collapse alone decides the size, and the model
    // ends with that size too.
    EXPECT_EQ (storedBounds (t.manager()), juce::Rectangle<int> (0, 0, 820, 615));
}

TEST (KWEditor, ClosingClosesAnOpenPopupMenuFirst)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& desktop = juce::Desktop::getInstance();
    // This count includes the editor's own window, which matters for the last check of the test.
    const auto windowsBefore = desktop.getNumComponents();

    juce::PopupMenu menu;
    menu.addItem (1, "one");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&t.mainView()));
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return desktop.getNumComponents() > windowsBefore; }));
    // The newest window comes last on the desktop, so this is the menu. The safe pointer turns
    // null if the menu is deleted, which lets the checks after closing look at it either way.
    const juce::Component::SafePointer<juce::Component> menuWindow (desktop.getComponent (desktop.getNumComponents() - 1));
    ASSERT_NE (menuWindow, nullptr);
    ASSERT_TRUE (menuWindow->isVisible());
    auto& modal = *juce::ModalComponentManager::getInstance();
    ASSERT_EQ (modal.getNumModalComponents(), 1);

    // First: the menu is hidden and out of its modal state before the editor is gone, with no
    // message run in between (the menu's own timer would close it only later).
    t.closeEditor();
    EXPECT_TRUE (menuWindow == nullptr || ! menuWindow->isVisible());
    EXPECT_EQ (modal.getNumModalComponents(), 0);

    // The menu's window may be deleted only when messages run, hence the pumping. One window fewer
    // than at the start remains, because the editor's own is gone as well.
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return desktop.getNumComponents() == windowsBefore - 1; }));
}

TEST (KWEditor, TwoEditorsShareOneDefaultLookThatOutlivesTheFirstToClose)
{
    GUI_TEST_REQUIRE_DISPLAY();
    {
        TestEditor first;
        TestEditor second;
        auto* look = dynamic_cast<KWDefaultLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel());
        ASSERT_NE (look, nullptr);
        EXPECT_EQ (&first.mainView().getLookAndFeel(), look);
        EXPECT_EQ (&second.mainView().getLookAndFeel(), look);

        second.closeEditor();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), look);
        EXPECT_EQ (&first.mainView().getLookAndFeel(), look);

        // A third editor opened meanwhile still uses the same one.
        second.openEditor();
        EXPECT_EQ (&second.mainView().getLookAndFeel(), look);
    }

    // With no editor left, the default look is no longer a KWDefaultLAF and the cast gives null.
    // The old pointer is not compared here, since its object may be gone.
    EXPECT_EQ (dynamic_cast<KWDefaultLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (KWEditor, OpensAndClosesTwentyTimesWhileAnotherThreadProcessesBlocks)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        TestEditor t (variant);
        // The processor is prepared before the audio thread exists, so that no block runs on an
        // unprepared one.
        t.processor().prepareToPlay (44100.0, 256);
        t.manager().sequencer.enabled.setValue (true, notifyOnly);

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&]
                           {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int n = 0;

            while (running.load())
            {
                midi.clear();
                // A note starts every 8 blocks and is released 4 blocks later. As n is a multiple
                // of 8 here, n % 12 runs through 0, 8 and 4, so the notes are 60, 68 and 64 in
                // turn.
                if (n % 8 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 12, (juce::uint8) 100), 0);
                if (n % 8 == 4)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                {
                    // Holds the callback lock around the block, as JUCE's own processor player
                    // does, so code that takes this lock on the message thread waits for the block
                    // to end.
                    const juce::ScopedLock sl (t.processor().getCallbackLock());
                    t.processor().processBlock (buffer, midi);
                }

                ++n;
                blocks.store (n);
                std::this_thread::yield();
            } });

        for (int i = 0; i < 20; ++i)
        {
            t.closeEditor();
            t.openEditor();
            // Rounds 0 to 3 already give the four combinations of collapsed and settings shown.
            // The pumping afterwards is brief, so the next round can close the editor while a
            // slide is still running.
            t.manager().collapsed.setValue (i % 2 == 0, notifyOnly);
            t.manager().settingsVisible.setValue (i % 3 == 0, notifyOnly);
            GuiTestKit::pumpBriefly();
        }

        // Makes sure that the audio thread has really worked alongside, even if the twenty rounds
        // went by quickly.
        GuiTestKit::pumpUntil ([&]
                               { return blocks.load() > 50; });
        running.store (false);
        // The thread uses the processor and the locals above by reference, so it has to end before
        // releaseResources and before they go out of scope.
        audio.join();

        GuiTestKit::finishAnimations();
        EXPECT_GT (blocks.load(), 0);
        EXPECT_TRUE (t.hasEditor());
        t.processor().releaseResources();
    }
}

TEST (KWEditor, DraggingTheCornerResizesAtFourToThreeAndExpandingReturnsToFullSize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t;
    auto& corner = *t.editor().resizableCorner;

    // Starts in the middle of the 18x18 corner and moves 1024 to the right and 700 down. That is
    // deliberately not 4:3, so the ratio checked next has to come from the constrainer.
    GuiTestKit::drag (corner, { 9.0f, 9.0f }, { 9.0f + 1024.0f, 9.0f + 700.0f });
    // Cross-multiplied in whole numbers, which tests for exactly 4:3 without any rounding.
    EXPECT_EQ (t.editor().getWidth() * 3, t.editor().getHeight() * 4);
    EXPECT_GT (t.editor().getWidth(), 1024);
    EXPECT_EQ (storedBounds (t.manager()), t.editor().getLocalBounds());
    EXPECT_EQ (corner.getBounds(), juce::Rectangle<int> (t.editor().getWidth() - 18, t.editor().getHeight() - 18, 18, 18));

    t.manager().collapsed.setValue (true, notifyOnly);
    GuiTestKit::finishAnimations();
    t.manager().collapsed.setValue (false, notifyOnly);
    GuiTestKit::finishAnimations();
    EXPECT_EQ (t.editor().getLocalBounds(), juce::Rectangle<int> (0, 0, 1024, 768));
}

#if JUCE_LINUX || JUCE_BSD
/** A tempo change made where notifications are deferred: it reaches the listeners only through a
    delivery on the message thread.
*/
void setTempoOnADeferringThread (KWManager& manager, double bpm)
{
    std::thread ([&]
                 {
        // The scope is opened on the worker because deferring applies to the thread that opens it.
        // When the join returns, the value is written but its delivery is still to come.
        KWScopedDeferNotifications defer;
        manager.renderer.bpm.setValue (bpm, notifyOnly); })
        .join();
}

TEST (KWEditor, OnAWindowTheVerticalBlankDeliversTheModelsChangesInsteadOfATimer)
{
    GUI_TEST_REQUIRE_DISPLAY();
    // Later counts are compared with this one, so the test does not depend on there being no
    // driver at the start.
    const auto driversBefore = KWDeliveryTick::getNumDrivers();

    {
        // With false as third argument the editor is put on no window. It then gets no vertical
        // blanks, so the tick has to keep its own timer.
        TestEditor t (Variant::plugin, {}, false);
        EXPECT_FALSE (t.editor().isDrivingDelivery()) << "on no window";
        EXPECT_EQ (KWDeliveryTick::getNumDrivers(), driversBefore);
        EXPECT_TRUE (KWDeliveryTick::isOwnTimerRunning());
    }

    TestEditor t;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&t]
                                        { return t.editor().isDrivingDelivery(); }))
        << "from the window's first vertical blank on";
    EXPECT_EQ (KWDeliveryTick::getNumDrivers(), driversBefore + 1);
    EXPECT_FALSE (KWDeliveryTick::isOwnTimerRunning()) << "no timer of its own wakes the message thread";

    // A change made on a deferring thread still arrives on the message thread.
    KWListener listener;
    std::vector<double> seen;
    bool onMessageThread = true;
    t.manager().renderer.bpm.connect (&listener, [&] (double bpm)
                                      {
        // The flag is only ever lowered, so a single delivery on the wrong thread is remembered
        // even if later ones are right.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        seen.push_back (bpm); });
    setTempoOnADeferringThread (t.manager(), 133.0);
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! seen.empty(); }));
    EXPECT_EQ (seen, std::vector<double> { 133.0 });
    EXPECT_TRUE (onMessageThread);
    // The listener is declared before the variables its callback captures and so outlives them.
    // Unbinding here keeps a late delivery from writing to variables that are gone.
    listener.unbindAll();

    t.closeEditor();
    EXPECT_EQ (KWDeliveryTick::getNumDrivers(), driversBefore);
    EXPECT_TRUE (KWDeliveryTick::isOwnTimerRunning()) << "the timer resumes when the editor goes";
}

TEST (KWEditor, DeliveriesGoOnWhenTheVerticalBlanksStopWithoutTheEditorKnowing)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const auto driversBefore = KWDeliveryTick::getNumDrivers();
    TestEditor t;
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&t]
                                        { return t.editor().isDrivingDelivery(); }));

    // Its window goes, the editor is told nothing and no blank comes any more.
    t.editor().removeFromDesktop();
    // Nobody reports the loss of the window, so the tick has to notice by itself that the blanks
    // have stopped. That takes a while, hence the pumping.
    ASSERT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return KWDeliveryTick::isOwnTimerRunning(); }))
        << "the tick's own timer takes over again";
    EXPECT_FALSE (t.editor().isDrivingDelivery());
    EXPECT_EQ (KWDeliveryTick::getNumDrivers(), driversBefore);

    KWListener listener;
    std::vector<double> seen;
    t.manager().renderer.bpm.connect (&listener, [&] (double bpm)
                                      { seen.push_back (bpm); });
    // Shows that the timer does more than run: a change that cannot be delivered on the spot still
    // gets through.
    setTempoOnADeferringThread (t.manager(), 77.0);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! seen.empty(); }));
    // As above, the callback captures a vector that is destroyed before the listener, so the
    // connection is cut first.
    listener.unbindAll();
}
#endif

TEST (KWEditor, OnlyTheFocusedTextFieldKeepsACaretAndTypingStillWorks)
{
    GUI_TEST_REQUIRE_DISPLAY();
    TestEditor t (Variant::standalone);
    GuiTestKit::pumpBriefly();
    // Collected before the dialog is shown, so the same fields can be checked before and after one
    // of them takes the focus.
    const auto fields = GuiTestKit::findAllByType<juce::TextEditor> (t.editor());
    ASSERT_GE (fields.size(), 2u);
    // Asks for both the flag and a caret component inside the field, as the flag alone does not
    // prove that a component exists.
    const auto hasCaret = [] (juce::TextEditor& field)
    { return field.isCaretVisible() && ! GuiTestKit::findAllByType<juce::CaretComponent> (field).empty(); };

    for (auto* field : fields)
        EXPECT_FALSE (hasCaret (*field)) << "unfocused fields blink no caret";

    t.manager().tempoDialogVisible.setValue (true, notifyOnly);
    auto& tempo = t.mainView().getTempoDialog().getTempoEditor();
    ASSERT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return tempo.hasKeyboardFocus (false) && hasCaret (tempo); }))
        << "the focused field gets its caret";
    auto* caret = GuiTestKit::findByType<juce::CaretComponent> (tempo);
    ASSERT_NE (caret, nullptr);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return caret->isVisible(); }))
        << "and it shows";

    // The other fields are checked while the tempo field has its caret, so a caret left behind
    // elsewhere would show up.
    for (auto* field : fields)
    {
        if (field != &tempo)
        {
            EXPECT_FALSE (hasCaret (*field));
        }
    }

    const auto before = tempo.getText();
    // Dropping a character from an empty text changes nothing, so the comparison below would pass
    // without any typing.
    ASSERT_FALSE (before.isEmpty());
    // The key goes in through the window's peer, as one from the keyboard does, and so also tests
    // that the focus leads it to the right field.
    t.editor().getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (tempo.getText(), before.dropLastCharacters (1)) << "typing reaches the field";

    tempo.giveAwayKeyboardFocus();
    EXPECT_TRUE (GuiTestKit::pumpUntil ([&]
                                        { return ! hasCaret (tempo); }))
        << "its caret goes with the focus";
}

TEST (KWEditor, SmallCaptionsAreDrawnWholeInsideTheirControlsAtEverySize)
{
    GUI_TEST_REQUIRE_DISPLAY();
    const struct
    {
        const char* name;
        int width, height;
    } sizes[] = { { "smallest", 256, 192 }, { "default", 1024, 768 }, { "largest", 3072, 2304 } };

    // Every drawn glyph lies inside `inside`, and they are the glyphs of the whole text, in order
    // (a text cut short ends in the dots of an ellipsis instead).
    const auto checkGlyphs = [] (const LAFTestUtils::GlyphRecorder& recorder, const juce::String& text, juce::Rectangle<float> inside, const juce::Font& font = fontBold (30.0f, 0.1f))
    {
        juce::Array<int> glyphs;
        juce::Array<float> xs;
        // Glyph numbers belong to the typeface and not to its height, so a font of fixed height
        // gives the expected numbers for every editor size.
        font.getGlyphPositions (text, glyphs, xs);
        EXPECT_EQ (recorder.glyphNumbers, std::vector<int> (glyphs.begin(), glyphs.end())) << "every letter of \"" << text << "\", no ellipsis";

        for (const auto& glyph : recorder.glyphBounds)
            EXPECT_TRUE (glyph.isEmpty() || inside.contains (glyph)) << "glyph " << glyph.toString() << " of \"" << text << "\" outside " << inside.toString();
    };

    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        for (const auto& size : sizes)
        {
            SCOPED_TRACE (juce::String (variant == Variant::plugin ? "plug-in " : "standalone ") + size.name);
            TestEditor t (variant, [&size] (KWProcessor& p)
                          { p.manager.editorBounds.setValue ({ 0, 0, size.width, size.height }, notifyOnly); });
            ASSERT_EQ (t.editor().getWidth(), size.width);

            auto& title = t.mainView().getSequencerPanel().getTitleLabel();
            {
                ASSERT_FALSE (title.getLocalBounds().isEmpty());
                juce::Image image (juce::Image::ARGB, title.getWidth(), title.getHeight(), true);
                LAFTestUtils::GlyphRecorder recorder (image);
                // The recorder takes the place of the usual drawing context. Calling the look
                // directly draws just this label, without waiting for a repaint.
                juce::Graphics g (recorder);
                title.getLookAndFeel().drawLabel (g, title);
                SCOPED_TRACE ("title in " + title.getLocalBounds().toString());
                checkGlyphs (recorder, title.getText(), title.getLocalBounds().toFloat().reduced (1.0f));
            }

            // The settings panel's controller and channel pills, with their widest choice too.
            std::vector<juce::ComboBox*> pills;
            // Held in a std::function because a plain lambda cannot call itself by name. The pills
            // are recognised by their look, so combo boxes of other kinds are passed over.
            std::function<void (juce::Component&)> findPills = [&] (juce::Component& c)
            {
                if (auto* box = dynamic_cast<juce::ComboBox*> (&c); box != nullptr && dynamic_cast<KWMidiMappingComboLAF*> (&box->getLookAndFeel()) != nullptr)
                    pills.push_back (box);
                for (auto* child : c.getChildren())
                    findPills (*child);
            };
            findPills (t.mainView().getSettingsPanel());
            // With no pill found the loop below would check nothing and the test would pass all
            // the same.
            ASSERT_FALSE (pills.empty());

            for (auto* box : pills)
            {
                const auto shown = box->getSelectedItemIndex();
                for (const auto index : { shown, box->getNumItems() - 1 })
                {
                    // No notification is sent, so trying out the choices does not change the
                    // mapping behind the box.
                    box->setSelectedItemIndex (index, juce::dontSendNotification);
                    // A JUCE combo box shows its text in a label that is its first child, and that
                    // label is what gets drawn.
                    auto* label = dynamic_cast<juce::Label*> (box->getChildComponent (0));
                    ASSERT_NE (label, nullptr);
                    juce::Image image (juce::Image::ARGB, juce::jmax (1, label->getWidth()), juce::jmax (1, label->getHeight()), true);
                    LAFTestUtils::GlyphRecorder recorder (image);
                    juce::Graphics g (recorder);
                    label->getLookAndFeel().drawLabel (g, *label);
                    SCOPED_TRACE ("pill \"" + label->getText() + "\" in " + label->getLocalBounds().toString());
                    checkGlyphs (recorder, label->getText(), label->getLocalBounds().toFloat(), fontExtraBold (30.0f, 0.1f));
                }
                // Puts the original choice back, since the loop has left the last item selected.
                box->setSelectedItemIndex (shown, juce::dontSendNotification);
            }

            auto* play = t.mainView().getKeyboardPanel().getPlayButton();
            // The plug-in variant has no play button, so its round ends here. Checks that are to
            // run for both variants belong above this point.
            if (variant == Variant::plugin)
            {
                EXPECT_EQ (play, nullptr);
                continue;
            }

            ASSERT_NE (play, nullptr);
            // Both captions are tried because one button shows them in turn. Setting the text is
            // enough, and the transport is not started.
            for (const auto* caption : { "Play", "Stop" })
            {
                play->setButtonText (caption);
                const auto w = play->getWidth();
                const auto h = play->getHeight();
                ASSERT_GT (w, 0);
                ASSERT_GT (h, 0);
                juce::Image image (juce::Image::ARGB, w, h, true);
                LAFTestUtils::GlyphRecorder recorder (image);
                juce::Graphics g (recorder);
                play->getLookAndFeel().drawButtonText (g, *play, false, false);

                // Inside the button and clear of the play symbol's circle at its right end.
                const auto circle = KWTransportToggleLAF::circleArea ((float) w, (float) h);
                // The right edge is pulled in to where the circle begins, so a letter running
                // under the symbol fails although it lies inside the button.
                const auto inside = play->getLocalBounds().toFloat().reduced (1.0f).withRight (circle.getX());
                SCOPED_TRACE (juce::String ("\"") + caption + "\" in " + play->getLocalBounds().toString());
                checkGlyphs (recorder, caption, inside);
            }
        }
    }
}

/** Every visible text button of the window shows its caption whole at the size the window gave
    it: in the font the button is drawn with, the caption is no wider than the button between its
    round ends (half its height at either end), and every letter is drawn there. Returns the
    captions, sorted.
*/
juce::StringArray checkCaptionsWhole (juce::Component& window)
{
    juce::StringArray captions;

    for (auto* button : GuiTestKit::findAllByType<juce::TextButton> (window))
    {
        // Hidden buttons are left out of the returned list too, so callers compare only with what
        // can be seen.
        if (! button->isVisible())
            continue;

        const auto caption = button->getButtonText();
        const auto w = button->getWidth();
        const auto h = button->getHeight();
        captions.add (caption);
        SCOPED_TRACE ("\"" + caption + "\" in " + button->getBounds().toString());

        // An image needs a height to draw into. The failure is reported and the remaining buttons
        // are still checked, with this caption already in the list.
        if (h <= 0)
        {
            ADD_FAILURE() << "no height";
            continue;
        }

        auto& look = button->getLookAndFeel();
        const auto font = look.getTextButtonFont (*button, h);
        // Half the height is lost at each end, so the full height comes off the width: a button of
        // 100x28 leaves 72 for its caption.
        EXPECT_LE (font.getStringWidthFloat (caption), (float) (w - h));

        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), h, true);
        LAFTestUtils::GlyphRecorder recorder (image);
        {
            // The inner block ends the drawing context before the recorded glyphs are read.
            juce::Graphics g (recorder);
            look.drawButtonText (g, *button, false, false);
        }

        // Blanks draw no glyph.
        juce::Array<int> glyphs;
        juce::Array<float> xs;
        font.getGlyphPositions (caption, glyphs, xs);
        std::vector<int> letters;
        // Expects one glyph per character, so that both share an index. "New Folder" has 10
        // characters and gives 9 letters to find.
        for (int i = 0; i < caption.length() && i < glyphs.size(); ++i)
            if (! juce::CharacterFunctions::isWhitespace (caption[i]))
                letters.push_back (glyphs[i]);

        EXPECT_EQ (recorder.glyphNumbers, letters) << "every letter, nothing cut";
        // Text squeezed into place with a smaller font would still show every letter, so the drawn
        // height is compared as well.
        for (const auto height : recorder.glyphHeights)
            EXPECT_FLOAT_EQ (height, font.getHeight()) << "drawn in the font measured";

        // One pixel of tolerance at either end: with a height of 28 the margin is 13 instead of
        // 14. Only the left and right edges are compared, not the vertical position.
        const auto inside = button->getLocalBounds().toFloat().reduced (0.5f * (float) h - 1.0f, 0.0f);
        for (const auto& glyph : recorder.glyphBounds)
            EXPECT_TRUE (glyph.isEmpty() || (glyph.getX() >= inside.getX() && glyph.getRight() <= inside.getRight()))
                << "glyph " << glyph.toString() << " outside " << inside.toString();
    }

    // Sorting makes the result independent of the order in which the buttons were found. Expected
    // lists therefore have to be in alphabetical order.
    captions.sort (false);
    return captions;
}

/** Clicks the window's button of that caption and checks the captions of the alert it raises,
    then cancels the alert.
*/
void checkAlertOf (juce::Component& window, const juce::String& button, const juce::StringArray& expected)
{
    SCOPED_TRACE ("the alert of " + button);
    auto* clicked = GuiTestKit::findButtonByText (window, button);
    ASSERT_NE (clicked, nullptr);
    // triggerClick only posts the click, so the alert appears once messages run. That is why the
    // next step waits for it.
    clicked->triggerClick();

    auto* alert = FrameworkDialogs::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (checkCaptionsWhole (*alert), expected);
    // Ending with 0 counts as cancelling, so no folder is made and no file is overwritten. The
    // alert disappears later, and the wait below keeps the next call from finding this one again.
    alert->exitModalState (0);
    EXPECT_TRUE (GuiTestKit::pumpUntil ([]
                                        { return FrameworkDialogs::shownAlert() == nullptr; },
                                        10000));
}

// The look that draws the program's own buttons at their own height also draws what JUCE opens
// for it while an editor is open, where the buttons are measured before they get their height.
TEST (KWEditor, JucesAlertsAndFileDialogsShowEveryCaptionWhole)
{
    GUI_TEST_REQUIRE_DISPLAY();

    for (const auto variant : { Variant::plugin, Variant::standalone })
    {
        SCOPED_TRACE (GuiTestKit::nameOf (variant));
        // Gives the test a temporary home folder, so the file made below stays out of the user's
        // own.
        ScopedTempHome home;
        TestEditor t (variant);
        auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
        // Alerts and file dialogs draw with the default look. If that were not the editor's, the
        // checks below would measure something else.
        ASSERT_EQ (&look, &t.mainView().getLookAndFeel());

        const auto existing = home.folder().getChildFile ("Tonewisp Sequence.mid");
        // The file has to exist, because otherwise Save would finish the dialog without asking
        // about overwriting.
        ASSERT_TRUE (existing.replaceWithText ("MThd"));

        {
            SCOPED_TRACE ("the overwrite question the look makes");
            const std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("File already exists",
                                                                                    "There's already a file called: " + existing.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                                                                                    "Overwrite",
                                                                                    "Cancel",
                                                                                    {},
                                                                                    juce::MessageBoxIconType::WarningIcon,
                                                                                    2,
                                                                                    nullptr));
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (checkCaptionsWhole (*alert), juce::StringArray ("Cancel", "Overwrite"));
        }

        // The export dialog as juce::FileChooser makes it here, and the questions it asks.
        FrameworkDialogs::FileDialog dialog ("Export sequencer as MIDI file...", KWSequencerPresetsModel::exportDialogFlags, existing, "*.mid");
        ASSERT_TRUE (dialog.show());
        EXPECT_EQ (checkCaptionsWhole (dialog.box()), juce::StringArray ("Cancel", "New Folder", "Save"));
        checkAlertOf (dialog.box(), "New Folder", { "Cancel", "Create Folder" });
        // This works on the same dialog because the alert before it was cancelled, which leaves
        // the dialog open.
        checkAlertOf (dialog.box(), "Save", { "Cancel", "Overwrite" });
    }
}

} // namespace KWEditorTests
