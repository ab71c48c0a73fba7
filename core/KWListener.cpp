#include "core/KWListener.h"

KWListener::~KWListener()
{
    unbindAll();
}

void KWListener::unbindAll()
{
    // Indexed walk: an object's unbind never touches this list, but a source may stand in it
    // several times, and each later call simply finds nothing.
    for (size_t i = 0; i < bindings.size(); ++i)
        bindings[i]->unbind (this);

    bindings.clear();
}
