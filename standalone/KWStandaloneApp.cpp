#include "standalone/KWStandaloneApp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/KWEditor.h"

#include <csignal>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD
    #include <cerrno>
    #include <fcntl.h>
    #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The pipe's ends: the handler writes a byte, the message loop's poll wakes on the other end.
int terminationPipe[2] = { -1, -1 };

void handleTerminationSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (terminationPipe[1], &byte, 1);
    errno = savedErrno;
}
#else
volatile std::sig_atomic_t terminationRequested = 0;

void handleTerminationSignal (int)
{
    terminationRequested = 1;
}
#endif

void requestQuit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

/** Turns SIGTERM (a session ending, a service manager, kill) into an ordinary quit, so the state
    file is written as on any other way out. The handler only writes to a pipe that the message
    loop watches, so nothing wakes the message thread until a signal comes (elsewhere the handler
    raises a flag that a timer polls).
*/
class TerminationWatcher
#if ! (JUCE_LINUX || JUCE_BSD)
    : private juce::Timer
#endif
{
public:
    TerminationWatcher()
    {
#if JUCE_LINUX || JUCE_BSD
        if (::pipe (terminationPipe) == 0)
        {
            for (auto fd : terminationPipe)
            {
                ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
                ::fcntl (fd, F_SETFD, FD_CLOEXEC);
            }

            juce::LinuxEventLoop::registerFdCallback (terminationPipe[0], [] (int fd)
                                                      {
                char bytes[16];
                bool signalled = false;

                while (::read (fd, bytes, sizeof (bytes)) > 0)
                    signalled = true;

                if (signalled)
                    requestQuit(); });
            std::signal (SIGTERM, handleTerminationSignal);
        }
#else
        std::signal (SIGTERM, handleTerminationSignal);
        startTimer (50);
#endif
    }

    ~TerminationWatcher()
    {
        std::signal (SIGTERM, SIG_DFL);

#if JUCE_LINUX || JUCE_BSD
        if (terminationPipe[0] >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (terminationPipe[0]);

            for (auto& fd : terminationPipe)
            {
                ::close (fd);
                fd = -1;
            }
        }
#endif
    }

private:
#if ! (JUCE_LINUX || JUCE_BSD)
    void timerCallback() override
    {
        if (terminationRequested == 0)
            return;

        terminationRequested = 0;
        requestQuit();
    }
#endif

    JUCE_DECLARE_NON_COPYABLE (TerminationWatcher)
};

std::unique_ptr<TerminationWatcher> terminationWatcher;
} // namespace

KWStandaloneApp::KWStandaloneApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
}

KWStandaloneApp::~KWStandaloneApp()
{
    mainWindow.reset();
}

const juce::String KWStandaloneApp::getApplicationName()
{
    return "Tonewisp";
}

const juce::String KWStandaloneApp::getApplicationVersion()
{
    return "1.0.0";
}

void KWStandaloneApp::initialise (const juce::String&)
{
    // Without a display (no X server reachable) there is nowhere to put the window: say so and
    // stop before anything is opened, so that the saved state stays as it is.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "Tonewisp: no display to show the window on (is DISPLAY set?)" << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    terminationWatcher = std::make_unique<TerminationWatcher>();

    auto window = std::make_unique<KWStandaloneWindow> (getApplicationName());
    window->holder = std::make_unique<KWStandaloneHolder>();
    window->setUsingNativeTitleBar (false);

    if (auto* content = window->holder->editor.get())
        window->setContentNonOwned (content, true);

    window->centreWithSize (window->getWidth(), window->getHeight());
    mainWindow = std::move (window);
    mainWindow->setVisible (true);
}

void KWStandaloneApp::shutdown()
{
    terminationWatcher.reset();

    if (mainWindow != nullptr && mainWindow->holder != nullptr)
        mainWindow->holder->saveState();

    mainWindow.reset();
}

void KWStandaloneApp::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
                                     {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit(); });
    }
    else
    {
        quit();
    }
}

/** The standalone client's application factory, which JUCE's standalone entry point calls (and
    declares only where it calls it).
*/
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new KWStandaloneApp();
}
