#pragma once

#include "core/KWDeferNotifications.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <typename T, typename Undo>
class KWValue;

/** The undo history of one instance: a ring of the 80 most recent steps, each a list of actions
    that put values back as they were before an edit. There is no redo: an undone step is gone.

    Message thread only; no lock. On a thread whose defer flag is set nothing is recorded and
    transactions do nothing, so the audio thread and workers never touch the history.
*/
class KWUndoManager
{
public:
    static constexpr int numSteps = 80;

    /** One recorded edit: restore actions in recording order. */
    struct Step
    {
        std::vector<std::function<void()>> actions;
        bool valid = false;
    };

    /** Groups every undoable write made during its lifetime, with those of any enclosing
        transaction, into one step. Does nothing when constructed on a deferring thread.
    */
    class ScopedTransaction
    {
    public:
        explicit ScopedTransaction (KWUndoManager& manager);
        ~ScopedTransaction();

    private:
        KWUndoManager& manager;
        const bool opened;

        JUCE_DECLARE_NON_COPYABLE (ScopedTransaction)
    };

    KWUndoManager() = default;

    /** Destroys every step without running its actions. */
    ~KWUndoManager() = default;

    /** Opens one nesting level; the outermost one starts a new step. */
    void beginTransaction();

    /** Closes one nesting level; closing the outermost one commits the step when it holds
        anything. Does nothing when no level is open.
    */
    void endTransaction();

    /** Records an action that writes content back into value (notify flag only). Called by an
        undoable write before it compares, and by snapshot code to make a following notify-only
        edit undoable. Outside a transaction the action is a step of its own.
    */
    template <typename T>
    void addAction (KWValue<T, KWUndoManager>& value, T content)
    {
        if (isNotificationDeferred())
            return;

        auto* target = &value;
        record ([target, restored = std::move (content)]
                { target->setValue (restored, 1); });
    }

    /** Undoes the most recent step (closing any open transaction first). With nothing left to
        undo, resets the whole history.
    */
    void undo();

    /** Forgets the whole history. */
    void clear();

    /** True when undo() would restore something. */
    bool canUndo() const noexcept { return steps[index].valid; }

    /** Nesting depth of the open transactions; never below 0. */
    int getDepth() const noexcept { return depth; }

    /** Slot of the most recently committed step. */
    std::uint64_t getIndex() const noexcept { return index; }

private:
    void record (std::function<void()> action);
    static std::uint64_t nextSlot (std::uint64_t slot) noexcept { return (slot + 1) % numSteps; }

    std::array<Step, numSteps> steps;
    std::uint64_t index = 0;
    int depth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWUndoManager)
};
