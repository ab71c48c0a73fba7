/*
 * Opens the real editor over a real processor for GUI tests and feeds it input through its
 * window's peer. TestEditor sets up the processor, and for the standalone variant a play head and
 * services, before the editor, and takes them down in reverse. The mouse functions are built from
 * one send call and share a made-up clock that decides what counts as a double click. Mouse, wheel
 * and file-drag input needs a component inside a desktop window, while searching and rendering do
 * not.
 */
#include "helpers/GuiTestKit.h"

#include "editor/KWEditor.h"
#include "editor/KWMainView.h"
#include "helpers/MessagePump.h"
#include "helpers/X11Errors.h"
#include "processor/KWProcessor.h"
#include "processor/KWStandaloneServices.h"
#include "standalone/KWStandalonePlayhead.h"
#include "standalone/KWStandaloneTempo.h"

namespace GuiTestKit
{
const char* nameOf (Variant variant)
{
    return variant == Variant::standalone ? "standalone" : "plugin";
}

// Worked out on the first call and kept for the rest of the run. The variable is tested first, so
// without DISPLAY the desktop is not asked at all.
bool hasDisplay()
{
    // A DISPLAY that names no running server leaves JUCE without displays: windows opened there
    // would show nothing, so that counts as no display.
    static const bool found = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
                              && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    return found;
}

//==================================================================================================
ScopedWrapperType::ScopedWrapperType (Variant variant)
    : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
{
    // This is a process-wide value, so the old one is saved first and put back by the destructor;
    // nested scopes must end in reverse order.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = variant == Variant::standalone
                                                                   ? juce::AudioProcessor::wrapperType_Standalone
                                                                   : juce::AudioProcessor::wrapperType_VST3;
}

ScopedWrapperType::~ScopedWrapperType()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
}

//==================================================================================================
/** The standalone program's services as its holder gives them, over the fixture's play head; no
    device manager, so no MIDI input is ever enabled.
*/
class TestStandaloneServices : public KWStandaloneServices
{
public:
    // Keeps only a reference, so the play head must outlive the services.
    explicit TestStandaloneServices (KWStandalonePlayhead& head)
        : playhead (head) {}

    void moveTransportTempo (double bpm) override { KWStandaloneTempo::moveTransport (&playhead, bpm); }
    void setTransportPlaying (bool shouldPlay) override { playhead.setPlaying (shouldPlay); }
    std::function<void (bool)>& playStateCallback() override { return playhead.playStateCallback; }
    bool isMidiInputEnabled (const juce::String&) const override { return false; }
    void setMidiInputEnabled (const juce::String&, bool) override {}

private:
    KWStandalonePlayhead& playhead;
};

//==================================================================================================
TestEditor::TestEditor (Variant variantToUse, const std::function<void (KWProcessor&)>& beforeEditor, bool onDesktop)
    : variant (variantToUse)
    , wrapperType (variantToUse)
    , putOnDesktop (onDesktop && hasDisplay())
{
    // JUCE reads this type while an AudioProcessor is being constructed, so it must be set before
    // the processor is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin (variant == Variant::standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                                 : juce::AudioProcessor::wrapperType_VST3);
    processorPtr = std::make_unique<KWProcessor>();
    // Put back at once, so that a processor made later does not take over this type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (variant == Variant::standalone)
    {
        playhead = std::make_unique<KWStandalonePlayhead>();
        // The play head starts at the tempo the renderer already holds, so the two agree before
        // the editor opens.
        playhead->setTempo (processorPtr->manager.renderer.bpm.getValue());
        processorPtr->setPlayHead (playhead.get());
        services = std::make_unique<TestStandaloneServices> (*playhead);
        processorPtr->manager.setStandaloneServices (services.get());
    }

    // Runs with the play head and services in place but no editor yet, so the editor is built from
    // whatever state the test sets here.
    if (beforeEditor)
        beforeEditor (*processorPtr);

    openEditor();
}

TestEditor::~TestEditor()
{
    // The editor goes first because it uses the processor. The processor is then detached from the
    // services and the play head and destroyed before them, so it never holds a pointer to either
    // after they are gone.
    closeEditor();
    processorPtr->manager.setStandaloneServices (nullptr);
    processorPtr->setPlayHead (nullptr);
    processorPtr.reset();
    services.reset();
    playhead.reset();
}

KWManager& TestEditor::manager() const noexcept
{
    return processorPtr->manager;
}

KWMainView& TestEditor::mainView() const noexcept
{
    // Needs an open editor: after closeEditor, editorPtr is null.
    return editorPtr->getMainView();
}

void TestEditor::openEditor()
{
    if (editorPtr != nullptr)
        return;

    // The caller owns the editor that createEditorIfNeeded returns, so it is held here until
    // closeEditor.
    editorPtr.reset (dynamic_cast<KWEditor*> (processorPtr->createEditorIfNeeded()));
    jassert (editorPtr != nullptr);

    if (editorPtr != nullptr && putOnDesktop)
    {
        editorPtr->setTopLeftPosition (0, 0);
        X11Errors::ignoreErrors();
        // A style of 0 asks for a plain window without a title bar or border.
        editorPtr->addToDesktop (0);
        editorPtr->setVisible (true);
    }
}

void TestEditor::closeEditor()
{
    if (editorPtr == nullptr)
        return;

    // The processor must forget its active editor before it is deleted; otherwise the next
    // createEditorIfNeeded would hand back the deleted one.
    processorPtr->editorBeingDeleted (editorPtr.get());
    editorPtr.reset();
}

//==================================================================================================
std::vector<juce::Component*> allDescendants (juce::Component& root)
{
    std::vector<juce::Component*> found;

    // The function calls itself through the captured reference, which is why it is a named
    // std::function.
    const std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // A child is added before its own children: a root with A and B, where A holds A1,
            // gives A, A1, B. The root itself is not in the list.
            found.push_back (child);
            visit (*child);
        }
    };

    visit (root);
    return found;
}

juce::Component* findByName (juce::Component& root, const juce::String& name)
{
    // With several components of one name, the first in that order wins, and the root is never a
    // match.
    for (auto* c : allDescendants (root))
        if (c->getName() == name)
            return c;

    return nullptr;
}

juce::Button* findButtonByText (juce::Component& root, const juce::String& text)
{
    for (auto* c : allDescendants (root))
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == text)
            return b;

    return nullptr;
}

//==================================================================================================
namespace
{
    // The events' own clock: every gesture starts a second after the last one, the steps inside a
    // gesture 20 ms apart, so click counting sees exactly the gestures a test makes.
    juce::int64 eventClock = 0;

    juce::int64 nextGestureTime()
    {
        // The clock never runs back: from 5000 with the real time at 5300 it goes to 6000, and
        // with the real time at 9000 it goes to 9000.
        eventClock = juce::jmax (eventClock + 1000, juce::Time::currentTimeMillis());
        return eventClock;
    }

    juce::int64 nextStepTime()
    {
        eventClock += 20;
        return eventClock;
    }

    juce::ComponentPeer& peerOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        jassert (peer != nullptr); // the component must be inside a window on the desktop
        return *peer;
    }

    juce::Point<float> inPeer (juce::Component& c, juce::Point<float> at)
    {
        // The peer expects positions relative to the component that owns the window, not to the
        // one being clicked.
        return peerOf (c).getComponent().getLocalPoint (&c, at);
    }

    void send (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::int64 time)
    {
        // Without a window the test is marked as failed and carries on, instead of following a
        // null peer.
        if (c.getPeer() == nullptr)
        {
            ADD_FAILURE() << "mouse input needs the component on the desktop";
            return;
        }

        // Code that asks for the current modifiers, and not those of the event, must see the same
        // buttons.
        juce::ModifierKeys::currentModifiers = mods;
        peerOf (c).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                     inPeer (c, at),
                                     mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation,
                                     time);
    }

    juce::Point<float> centreOf (juce::Component& c)
    {
        return c.getLocalBounds().toFloat().getCentre();
    }

    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys buttons, juce::int64 time)
    {
        // The pointer first arrives with no button held, so the second event is a press at this
        // spot and not a drag from the last one.
        send (c, at, juce::ModifierKeys(), time);
        send (c, at, buttons, nextStepTime());
    }

    void release (juce::Component& c, juce::Point<float> at)
    {
        send (c, at, juce::ModifierKeys(), nextStepTime());
    }
} // namespace

void mouseMove (juce::Component& c, juce::Point<float> at)
{
    send (c, at, juce::ModifierKeys(), nextGestureTime());
}

void mouseDown (juce::Component& c, juce::Point<float> at, juce::ModifierKeys buttons)
{
    // The button stays down until mouseUp, which goes on with the same gesture's clock.
    press (c, at, buttons, nextGestureTime());
}

void mouseUp (juce::Component& c, juce::Point<float> at)
{
    release (c, at);
}

void click (juce::Component& c)
{
    click (c, centreOf (c));
}

void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    // The modifiers must include a mouse button; with only a key such as shift, just moves would
    // be sent.
    press (c, at, mods, nextGestureTime());
    release (c, at);
}

void rightClick (juce::Component& c)
{
    rightClick (c, centreOf (c));
}

void rightClick (juce::Component& c, juce::Point<float> at)
{
    click (c, at, juce::ModifierKeys::rightButtonModifier);
}

void doubleClick (juce::Component& c)
{
    doubleClick (c, centreOf (c));
}

void doubleClick (juce::Component& c, juce::Point<float> at)
{
    press (c, at, juce::ModifierKeys::leftButtonModifier, nextGestureTime());
    release (c, at);
    // With the move at time t, the presses come at t + 20 and t + 60, close enough to count as a
    // double click. Two calls of click would lie at least a second apart.
    send (c, at, juce::ModifierKeys::leftButtonModifier, nextStepTime());
    release (c, at);
}

void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps)
{
    press (c, from, juce::ModifierKeys::leftButtonModifier, nextGestureTime());

    // Zero or negative steps become one. From x = 0 to 100 in 4 steps, the pointer visits 25, 50,
    // 75 and 100, so the last move is already at the release point.
    const auto n = juce::jmax (1, steps);
    for (int i = 1; i <= n; ++i)
        send (c, from + (to - from) * ((float) i / (float) n), juce::ModifierKeys::leftButtonModifier, nextStepTime());

    release (c, to);
}

void wheel (juce::Component& c, juce::Point<float> at, float deltaY)
{
    // The wheel does not go through send, so it needs its own check for a window.
    if (c.getPeer() == nullptr)
    {
        ADD_FAILURE() << "mouse input needs the component on the desktop";
        return;
    }

    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peerOf (c).handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (c, at), nextGestureTime(), details);
}

//==================================================================================================
namespace
{
    juce::ComponentPeer::DragInfo dragInfo (juce::Component& c, const juce::StringArray& files, juce::Point<int> at)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = inPeer (c, at.toFloat()).roundToInt();
        return info;
    }
} // namespace

bool fileDragMove (juce::Component& c, const juce::StringArray& files, juce::Point<int> at)
{
    // The peer is tested before dragInfo, which needs it to convert the position. Unlike the mouse
    // functions, a missing window only gives false here and does not fail the test.
    return c.getPeer() != nullptr && peerOf (c).handleDragMove (dragInfo (c, files, at));
}

bool fileDragExit (juce::Component& c, const juce::StringArray& files)
{
    // The position passed on is the component's top left corner, as the caller gives none.
    return c.getPeer() != nullptr && peerOf (c).handleDragExit (dragInfo (c, files, {}));
}

bool fileDrop (juce::Component& c, const juce::StringArray& files, juce::Point<int> at)
{
    return c.getPeer() != nullptr && peerOf (c).handleDragDrop (dragInfo (c, files, at));
}

//==================================================================================================
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return MessagePump::runUntil (condition, timeoutMilliseconds);
}

void pumpBriefly()
{
    MessagePump::run (10);
}

void finishAnimations()
{
    // With true, the components jump to their final bounds instead of stopping halfway.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
}

bool isAnimating (juce::Component& c)
{
    return juce::Desktop::getInstance().getAnimator().isAnimating (&c);
}

//==================================================================================================
juce::Image render (juce::Component& c)
{
    // At scale 1 one pixel is one unit of the component, so image positions equal local ones.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

juce::Colour colourAt (juce::Component& c, int x, int y)
{
    // The whole component is drawn anew for each call; to check many pixels, call render once and
    // read from its image.
    return render (c).getPixelAt (x, y);
}
} // namespace GuiTestKit
