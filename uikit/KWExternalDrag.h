#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Drags a written file out of the editor into the host or the desktop.

    Every external drag of the editor goes through startFileDrag, so a test can replace the
    framework's drag with a starter of its own (ScopedStarter) and check the file instead.

    An instance is the per-press gate of one drag source: on Linux the framework's external drag
    does not block, so mouse-drag events keep arriving while it runs; the gate lets only the first
    drag event of each mouse press write the file and start the drag.

    Message thread only.
*/
class KWExternalDrag
{
public:
    /** Receives the file to drag and the component the drag starts from; returns whether a drag
        started.
    */
    using Starter = std::function<bool (const juce::File& file, juce::Component* source)>;

    /** Starts an external drag of that one file by its full path: not movable, no completion
        callback. A file that does not exist starts nothing. Returns whether a drag started.
    */
    static bool startFileDrag (const juce::File& file, juce::Component* source);

    /** Replaces the framework's drag in startFileDrag for its lifetime (tests); the previous
        starter comes back when it ends.
    */
    class ScopedStarter
    {
    public:
        explicit ScopedStarter (Starter starterToUse);
        ~ScopedStarter();

    private:
        Starter previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedStarter)
    };

    KWExternalDrag() = default;

    /** True for the first drag event of a mouse press, false for every later one of the same
        press; a new press opens the gate again.
    */
    bool isFirstDragOfPress (const juce::MouseEvent& e);

    /** On the first drag event of a press only: asks writeFile for the file (juce::File() when
        nothing could be written) and starts its drag from source. Returns whether a drag started.
    */
    bool dragOnce (const juce::MouseEvent& e, juce::Component* source, const std::function<juce::File()>& writeFile);

private:
    juce::Time lastPress;
    int lastSource = -1;
    bool hasPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWExternalDrag)
};
