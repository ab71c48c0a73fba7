#pragma once

#include "core/Unbindable.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Base of every observer of the model.

    A listener remembers every value and signal it subscribed to and leaves all of them when it is
    destroyed or calls unbindAll(). Every object it subscribed to must outlive it, or it must call
    unbindAll() before that object dies. Created, subscribed and destroyed on the message thread.
*/
class KWListener
{
public:
    KWListener() = default;

    /** Leaves every object this listener subscribed to, in subscription order. */
    virtual ~KWListener();

    /** Leaves every object this listener subscribed to, in subscription order, and forgets them;
        the listener may subscribe again afterwards. Message thread only.
    */
    void unbindAll();

    /** Every object subscribed to, once per connect or bind call, in call order. Connect and bind
        append to it; only unbindAll() and the destructor empty it.
    */
    std::vector<Unbindable*> bindings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWListener)
};
