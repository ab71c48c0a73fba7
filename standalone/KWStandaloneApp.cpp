#include "standalone/KWStandaloneApp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/KWEditor.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t terminationRequested = 0;

void handleTerminationSignal (int)
{
    terminationRequested = 1;
}

/** Turns SIGTERM (a session ending, a service manager, kill) into an ordinary quit, so the state
    file is written as on any other way out. The handler only raises a flag; the message thread
    polls it.
*/
class TerminationWatcher : private juce::Timer
{
public:
    TerminationWatcher()
    {
        std::signal (SIGTERM, handleTerminationSignal);
        startTimer (50);
    }

    ~TerminationWatcher() override
    {
        std::signal (SIGTERM, SIG_DFL);
    }

private:
    void timerCallback() override
    {
        if (terminationRequested == 0)
            return;

        terminationRequested = 0;

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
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
