#include "core/KWUndoManager.h"

KWUndoManager::ScopedTransaction::ScopedTransaction (KWUndoManager& m)
    : manager (m)
    , opened (! isNotificationDeferred())
{
    if (opened)
        manager.beginTransaction();
}

KWUndoManager::ScopedTransaction::~ScopedTransaction()
{
    // Closes exactly what it opened, even if the thread's defer flag changed meanwhile.
    if (opened)
        manager.endTransaction();
}

void KWUndoManager::beginTransaction()
{
    if (depth++ == 0)
    {
        auto& step = steps[nextSlot (index)];
        step.valid = false;
        step.actions.clear();
    }
}

void KWUndoManager::endTransaction()
{
    // An undo inside an open transaction has already closed every level; the guards that close
    // them afterwards must not drive the depth below 0.
    if (depth == 0)
        return;

    if (--depth != 0)
        return;

    const auto slot = nextSlot (index);
    auto& step = steps[slot];
    step.valid = ! step.actions.empty();

    if (step.valid)
        index = slot;
}

void KWUndoManager::record (std::function<void()> action)
{
    if (depth > 0)
    {
        steps[nextSlot (index)].actions.push_back (std::move (action));
        return;
    }

    const auto slot = nextSlot (index);
    auto& step = steps[slot];
    step.actions.clear();
    step.actions.push_back (std::move (action));
    step.valid = true;
    index = slot;
}

void KWUndoManager::undo()
{
    while (depth > 0)
        endTransaction();

    const auto slot = index;

    if (! steps[slot].valid)
    {
        clear();
        return;
    }

    auto actions = std::move (steps[slot].actions);
    steps[slot].actions.clear();

    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        (*it)();

    steps[slot].valid = false;
    index = (index + numSteps - 1) % numSteps;
}

void KWUndoManager::clear()
{
    depth = 0;

    for (auto& step : steps)
    {
        step.actions.clear();
        step.valid = false;
    }

    index = 0;
}
