#include "helpers/X11Errors.h"

#include <atomic>

#if __linux__
    #include <dlfcn.h>
#endif

namespace X11Errors
{
namespace
{
    std::atomic<int> errors { 0 };

    // Xlib's handler type, without Xlib's headers: int (*)(Display*, XErrorEvent*).
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    int onError (void*, void*)
    {
        ++errors;
        return 0;
    }
} // namespace

void ignoreErrors()
{
#if __linux__
    static const bool installed = []
    {
        // The same library instance that JUCE loads for its windows.
        if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto* set = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
                return set (onError), true;

        return false;
    }();

    (void) installed;
#endif
}

int count()
{
    return errors.load();
}
} // namespace X11Errors
