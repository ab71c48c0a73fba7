#pragma once

/** The undo link of values that never record undo (preset lists, mirrors, view flags): a value
    over this type ignores the undoable write flag.
*/
struct DummyUndoManager
{
};
