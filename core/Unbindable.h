#pragma once

class KWListener;

/** What an observable object offers its listeners so that they can leave it again.

    There is no virtual destructor: observable objects are never deleted through this interface.
*/
class Unbindable
{
public:
    /** Forgets every callback registered under this listener; nothing when it has none.
        Message thread only.
    */
    virtual void unbind (KWListener* listener) = 0;

protected:
    Unbindable() = default;
    Unbindable (const Unbindable&) = default;
    Unbindable& operator= (const Unbindable&) = default;
    ~Unbindable() = default;
};
