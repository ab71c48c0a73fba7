#pragma once

#include <gtest/gtest.h>

#include "helpers/NoSkip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class KWProcessor;
class KWManager;
class KWEditor;
class KWMainView;
class KWStandalonePlayhead;
class KWStandaloneServices;

/** In-process interface tests: a processor with its editor on a (virtual) display, components
    found by name, text or type, real mouse input through the window's peer, the message loop
    pumped until a condition holds and animations finished at once. (The snapshot program,
    tests/snapshots/, uses the same kit to write pictures.)

    GUI tests run under `xvfb-run -a`. Message thread only.
*/
namespace GuiTestKit
{
/** Which deliverable the editor believes it runs in. */
enum class Variant
{
    plugin,
    standalone
};

/** "plugin" or "standalone", for test names and snapshot files. */
const char* nameOf (Variant variant);

/** True when a display is there to put windows on: DISPLAY is set and an X server answers
    there. Found once per process.
*/
bool hasDisplay();

/** Without a display the current test fails under CI and in scripts/test.sh, and skips with the
    reason elsewhere (see NoSkip.h). Every interface test starts with it.
*/
#define GUI_TEST_REQUIRE_DISPLAY()                                                              \
    do                                                                                          \
    {                                                                                           \
        if (! GuiTestKit::hasDisplay())                                                         \
            SKIP_OR_FAIL_UNDER_CI ("no display (no X server answers at DISPLAY=\""              \
                                   << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) \
                                   << "\"): run the tests under xvfb-run");                     \
    } while (false)

/** Sets the process-wide wrapper type for its lifetime and restores the previous one. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (Variant variant);
    ~ScopedWrapperType();

private:
    juce::AudioProcessor::WrapperType previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedWrapperType)
};

/** A processor with its editor, built in-process as the given deliverable builds it. The
    standalone variant also gets a standalone play head (at 90 bpm, stopped) like the program's,
    and standalone services over it registered on the model root (no MIDI input enabled).
    The editor is put on the desktop as a window of its own unless onDesktop is false.
    The wrapper type stays set for the fixture's lifetime.
*/
class TestEditor
{
public:
    /** beforeEditor runs on the fresh processor before the editor is created (to set model
        values the editor reads when it opens).
    */
    explicit TestEditor (Variant variant = Variant::plugin,
                         const std::function<void (KWProcessor&)>& beforeEditor = {},
                         bool onDesktop = true);
    ~TestEditor();

    KWProcessor& processor() const noexcept { return *processorPtr; }
    KWManager& manager() const noexcept;
    /** The open editor; only while one is open. */
    KWEditor& editor() const noexcept { return *editorPtr; }
    KWMainView& mainView() const noexcept;
    bool hasEditor() const noexcept { return editorPtr != nullptr; }

    /** The standalone play head (standalone variant only, else null). */
    KWStandalonePlayhead* standalonePlayhead() const noexcept { return playhead.get(); }

    /** Deletes the editor as its owner does (processor told first). */
    void closeEditor();

    /** Creates a new editor through KWProcessor::createEditorIfNeeded. */
    void openEditor();

    const Variant variant;

private:
    ScopedWrapperType wrapperType;
    std::unique_ptr<KWProcessor> processorPtr;
    std::unique_ptr<KWStandalonePlayhead> playhead;
    std::unique_ptr<KWStandaloneServices> services;
    std::unique_ptr<KWEditor> editorPtr;
    const bool putOnDesktop;

    JUCE_DECLARE_NON_COPYABLE (TestEditor)
};

//==================================================================================================
/** Every component below root (root excluded), depth first, in child order. */
std::vector<juce::Component*> allDescendants (juce::Component& root);

/** The first component below root whose component name is `name`; null when none. */
juce::Component* findByName (juce::Component& root, const juce::String& name);

/** The first button below root whose button text is `text`; null when none. */
juce::Button* findButtonByText (juce::Component& root, const juce::String& text);

/** Every component of type T below root, in depth-first order. */
template <typename T>
std::vector<T*> findAllByType (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* c : allDescendants (root))
        if (auto* t = dynamic_cast<T*> (c))
            found.push_back (t);
    return found;
}

/** The index-th component of type T below root; null when there are fewer. */
template <typename T>
T* findByType (juce::Component& root, size_t index = 0)
{
    const auto all = findAllByType<T> (root);
    return index < all.size() ? all[index] : nullptr;
}

//==================================================================================================
/** Real mouse input: events enter through the peer of the window that holds the component, so
    hit testing, mouse listeners, clicks counts and button states behave as with a user. Positions
    are in the component's own coordinates; the default is its centre. The component must be
    showing. Each gesture starts well after the previous one, so separate clicks never count as a
    double click.
*/
void mouseMove (juce::Component& c, juce::Point<float> at);
void mouseDown (juce::Component& c, juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
void mouseUp (juce::Component& c, juce::Point<float> at);
void click (juce::Component& c);
void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
void rightClick (juce::Component& c);
void rightClick (juce::Component& c, juce::Point<float> at);
void doubleClick (juce::Component& c);
void doubleClick (juce::Component& c, juce::Point<float> at);
/** Press at `from`, move in `steps` even steps to `to`, release there. */
void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8);
/** One wheel step of deltaY (positive: up) at the point. */
void wheel (juce::Component& c, juce::Point<float> at, float deltaY);

/** Files dragged from outside over the window that holds c, through its peer: move (enters and
    moves), exit, drop. Each returns whether a target accepted the files. As with a real drag,
    every drag ends with an exit or a drop before the next one begins.
*/
bool fileDragMove (juce::Component& c, const juce::StringArray& files, juce::Point<int> at);
bool fileDragExit (juce::Component& c, const juce::StringArray& files);
bool fileDrop (juce::Component& c, const juce::StringArray& files, juce::Point<int> at);

//==================================================================================================
/** Runs the message loop until the condition holds or the time is up; true if it held. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 30000);

/** Runs the pending messages once (a few milliseconds of the loop). */
void pumpBriefly();

/** Ends every running desktop animation at once, at its final bounds and alpha. */
void finishAnimations();

/** True while the desktop's animator moves c. */
bool isAnimating (juce::Component& c);

//==================================================================================================
/** What the component paints (with its children) at scale 1. */
juce::Image render (juce::Component& c);

/** The colour at (x, y) of what the component paints. */
juce::Colour colourAt (juce::Component& c, int x, int y);
} // namespace GuiTestKit
