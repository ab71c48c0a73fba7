/*
 * Keeps the lists of MIDI devices, sends each audio block to the open outputs and maps controllers
 * to actions. A timer rescans the devices; when the outputs differ, reopenOutputs matches the
 * records to them by name and identifier, and the setters then open, close or re-channel a record
 * by index. controlLock guards the message-side work and is re-entrant, so loadState can call the
 * setters while holding it; where the spin lock shared with processBlock is needed too, it is
 * taken second. Mappings live in two atomic tables, one per direction, which are updated together.
 * Changes reach listeners through notify, directly or by an async update.
 */
#include "processor/KWMidiManager.h"

#include "processor/KWSystemMidiDevices.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Order counts: the same devices listed in another order are treated as a change.
bool sameDevices (const juce::Array<juce::MidiDeviceInfo>& a, const juce::Array<juce::MidiDeviceInfo>& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (a.getReference (i) != b.getReference (i))
            return false;

    return true;
}

bool isValidChannel (int channel) noexcept { return channel >= 1 && channel <= 16; }
} // namespace

KWMidiManager::KWMidiManager()
    : KWMidiManager (std::make_unique<KWSystemMidiDevices>()) {}

KWMidiManager::KWMidiManager (std::unique_ptr<KWMidiDevices> devicesToUse)
    : devices (std::move (devicesToUse))
{
    // The caller must pass devices, since the first scan below uses them at once.
    jassert (devices != nullptr);

    // The class gives neither table an initial value, so every slot is filled here before anything
    // can read it.
    for (auto& controller : actionControllers)
        controller.store (none);

    for (auto& action : controllerActions)
        action.store (none);

    inputs = devices->getInputs();
    outputs = devices->getOutputs();
    reopenOutputs();
    startTimer (rescanIntervalMs);
    resetMappings();
}

KWMidiManager::~KWMidiManager()
{
    // Timer and async update go first, so that no callback starts while the records are being
    // taken apart.
    stopTimer();
    cancelPendingUpdate();

    const juce::ScopedLock control (controlLock);
    std::vector<std::unique_ptr<OutputRecord>> closing;

    {
        const juce::SpinLock::ScopedLockType audio (lock);
        // Swapping with an empty list under the spin lock is quick; from then on processBlock
        // finds no outputs, and the slow closing happens after that lock is released.
        closing.swap (outputRecords);
    }

    for (auto it = closing.rbegin(); it != closing.rend(); ++it)
        closeDevice (std::move ((*it)->device));
}

void KWMidiManager::addListener (Listener* listener)
{
    // Null and already registered listeners are ignored, so one removeListener is enough for any
    // number of adds.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void KWMidiManager::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

//==================================================================================================
juce::Array<juce::MidiDeviceInfo> KWMidiManager::getInputs() const
{
    // The copy is completed before the lock is released, so a rescan on another thread cannot
    // change the array halfway through.
    const juce::ScopedLock control (controlLock);
    return inputs;
}

juce::Array<juce::MidiDeviceInfo> KWMidiManager::getOutputs() const
{
    const juce::ScopedLock control (controlLock);
    return outputs;
}

void KWMidiManager::timerCallback() { rescan(); }

void KWMidiManager::rescan()
{
    // The system is asked before controlLock is taken, so a slow device query does not hold up the
    // other operations.
    auto nowInputs = devices->getInputs();
    auto nowOutputs = devices->getOutputs();
    bool outputsDiffer = false;

    {
        const juce::ScopedLock control (controlLock);

        if (! sameDevices (nowInputs, inputs))
        {
            inputs = nowInputs;
            // On the message thread listeners run right here, inside controlLock, and still see
            // the previous outputs.
            notify (inputsChanged);
        }

        if (! sameDevices (nowOutputs, outputs))
        {
            outputs = nowOutputs;
            // Outputs are only flagged here: reopenOutputs tells the listeners once the records
            // match the new list.
            outputsDiffer = true;
        }
    }

    if (outputsDiffer)
        reopenOutputs();
}

void KWMidiManager::useDevices (std::unique_ptr<KWMidiDevices> devicesToUse)
{
    if (devicesToUse == nullptr)
        return;

    // Holds the old device source until the function returns, so outputs that vanish in the rescan
    // are closed while it still exists.
    std::unique_ptr<KWMidiDevices> previous;

    {
        const juce::ScopedLock control (controlLock);
        previous = std::exchange (devices, std::move (devicesToUse));
    }

    rescan();
}

void KWMidiManager::reopenOutputs()
{
    {
        const juce::ScopedLock control (controlLock);
        std::vector<std::unique_ptr<OutputRecord>> kept, removed;

        for (auto& record : outputRecords)
        {
            // Both name and identifier must match. A record that stays keeps its channel, its
            // on/off state and its open device.
            const bool present = std::any_of (outputs.begin(), outputs.end(), [&] (const juce::MidiDeviceInfo& info)
                                              { return info.name == record->name && info.identifier == record->identifier; });

            if (present)
                kept.push_back (std::move (record));
            else
                removed.push_back (std::move (record));
        }

        for (const auto& info : outputs)
        {
            // The search includes records added in this loop, so a device listed twice gets one
            // record.
            const bool known = std::any_of (kept.begin(), kept.end(), [&] (const std::unique_ptr<OutputRecord>& r)
                                            { return r->name == info.name && r->identifier == info.identifier; });

            if (! known)
            {
                auto record = std::make_unique<OutputRecord>();
                record->name = info.name;
                record->identifier = info.identifier;
                kept.push_back (std::move (record));
            }
        }

        {
            const juce::SpinLock::ScopedLockType audio (lock);
            outputRecords.swap (kept);
        }

        // The audio thread can no longer reach the removed devices: stopping them may take a while.
        for (auto& record : removed)
            closeDevice (std::move (record->device));
    }

    notify (outputsChanged);
}

int KWMidiManager::getNumOutputRecords() const
{
    const juce::ScopedLock control (controlLock);
    return (int) outputRecords.size();
}

KWMidiManager::OutputState KWMidiManager::getOutputState (int index) const
{
    const juce::ScopedLock control (controlLock);

    if (index < 0 || index >= (int) outputRecords.size())
        return {};

    // The enabled flag is a plain bool, so it must be read under controlLock, which its writers
    // hold.
    const auto& record = *outputRecords[(size_t) index];
    return { record.name, record.identifier, record.channel.load(), record.enabled };
}

void KWMidiManager::setOutputEnabled (int index, bool on)
{
    {
        const juce::ScopedLock control (controlLock);

        if (index < 0 || index >= (int) outputRecords.size())
            return;

        auto& record = *outputRecords[(size_t) index];

        // Asking for the present state returns early, without reopening the device or telling the
        // listeners.
        if (record.enabled == on)
            return;

        if (on)
        {
            // When the device does not open, the record stays switched off, and the notification
            // below lets the panel show that.
            if (auto device = devices->openOutput (record.identifier))
            {
                // The thread is started before the device enters the record, so it is already
                // running when processBlock queues the first event.
                device->startBackgroundThread();
                const juce::SpinLock::ScopedLockType audio (lock);
                record.device = std::move (device);
                record.enabled = true;
            }
        }
        else
        {
            std::unique_ptr<KWMidiOutputDevice> device;

            {
                // Once the audio thread is out, the release goes after everything it queued.
                const juce::SpinLock::ScopedLockType audio (lock);
                device = std::move (record.device);
                record.enabled = false;

                // The release needs the channel the notes were sent on; holding the spin lock
                // keeps processBlock from queueing a note behind it.
                if (device != nullptr)
                    device->queueRelease (record.channel.load());
            }

            // Stopping sends what is still queued, the release last.
            closeDevice (std::move (device));
        }
    }

    notify (outputsChanged);
}

// Listeners are not told of a channel change; a caller that shows the channel must refresh its own
// view.
void KWMidiManager::setOutputChannel (int index, int channel)
{
    const juce::ScopedLock control (controlLock);

    if (index < 0 || index >= (int) outputRecords.size() || ! isValidChannel (channel))
        return;

    auto& record = *outputRecords[(size_t) index];
    const auto oldChannel = record.channel.load();

    if (oldChannel == channel)
        return;

    // Between two blocks: what was queued on the old channel is ended after it leaves, and the
    // next block plays on the new one. The device's lifetime belongs to the message side, which
    // holds controlLock here.
    const juce::SpinLock::ScopedLockType audio (lock);

    if (record.enabled && record.device != nullptr)
        record.device->queueRelease (oldChannel);

    // Stored after the release is queued and under the same spin lock, so a block goes out
    // entirely on one channel.
    record.channel.store ((std::uint8_t) channel);
}

bool KWMidiManager::isOutputOpen (int index) const
{
    const juce::ScopedLock control (controlLock);

    if (index < 0 || index >= (int) outputRecords.size())
        return false;

    const auto& record = *outputRecords[(size_t) index];
    return record.enabled && record.device != nullptr;
}

void KWMidiManager::closeDevice (std::unique_ptr<KWMidiOutputDevice> device)
{
    if (device != nullptr)
        device->stopBackgroundThread();
}

//==================================================================================================
void KWMidiManager::setSampleRate (double newSampleRate)
{
    // Zero and negative rates are ignored and the last good one stays, because processBlock
    // divides by it.
    if (newSampleRate > 0.0)
        sampleRate.store (newSampleRate);
}

void KWMidiManager::processBlock (const juce::MidiBuffer& block)
{
    const juce::SpinLock::ScopedLockType audio (lock);

    if (outputRecords.empty() || block.isEmpty())
        return;

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    // At 44100 Hz a sample lasts about 0.0227 ms, so an event at position 441 is due 10 ms after
    // the start of the block.
    const auto msPerSample = 1000.0 / sampleRate.load();

    for (auto& record : outputRecords)
    {
        if (! record->enabled || record->device == nullptr)
            continue;

        // Channels are 1 to 16 here but 0 to 15 in the status byte: channel 10 gives 9.
        const auto channelBits = (juce::uint8) ((record->channel.load() - 1) & 0x0f);

        for (const auto metadata : block)
        {
            const auto size = metadata.numBytes;
            const auto timeMs = startMs + metadata.samplePosition * msPerSample;

            if (size <= 0)
                continue;

            // System messages, and anything longer than a channel message can be, pass unchanged.
            juce::uint8 bytes[3];

            if (metadata.data[0] >= 0xf0 || size > (int) sizeof (bytes))
            {
                record->device->queue (metadata.data, size, timeMs);
                continue;
            }

            // Works on a copy, because the next output needs the original bytes and the caller's
            // buffer must not change.
            std::memcpy (bytes, metadata.data, (size_t) size);
            // The high four bits are the message type and stay; the low four are replaced. A
            // note-on 0x90 for channel 10 becomes 0x99.
            bytes[0] = (juce::uint8) ((bytes[0] & 0xf0) | channelBits);
            record->device->queue (bytes, size, timeMs);
        }
    }
}

//==================================================================================================
void KWMidiManager::clearMappings()
{
    for (auto& action : controllerActions)
        action.store (none);

    for (auto& controller : actionControllers)
        controller.store (none);
}

void KWMidiManager::resetMappings()
{
    for (auto& action : controllerActions)
        action.store (none);

    // Action 0 lands on controller 14 and action 41 on 55. Every action is overwritten, so only
    // the controller table had to be cleared first.
    for (int i = 0; i < numActions; ++i)
    {
        actionControllers[(size_t) i].store ((std::uint8_t) (14 + i));
        controllerActions[(size_t) (14 + i)].store ((std::uint8_t) i);
    }
}

// Keeps both tables in step by undoing the old pairs before storing the new one. After
// resetMappings, setMapping (0, 15) unmaps action 1, frees controller 14, puts action 0 on 15 and
// returns 1. Listeners are not told.
std::uint8_t KWMidiManager::setMapping (int action, int controller)
{
    if (action < 0 || action >= numActions)
        return none;

    const auto mapped = controller >= 0 && controller < 128;
    std::uint8_t previous = none;

    if (mapped)
    {
        previous = controllerActions[(size_t) controller].load();

        if (previous != none && previous != action)
            actionControllers[previous].store (none);
    }

    const auto old = actionControllers[(size_t) action].load();

    // Must come before the new pair is stored: when the action already holds this controller,
    // clearing it afterwards would erase the mapping just made.
    if (old < 128)
        controllerActions[old].store (none);

    actionControllers[(size_t) action].store (mapped ? (std::uint8_t) controller : none);

    if (mapped)
        controllerActions[(size_t) controller].store ((std::uint8_t) action);

    return previous;
}

std::uint8_t KWMidiManager::getActionForController (int controller) const noexcept
{
    if (controller < 0 || controller >= 128)
        return none;

    return controllerActions[(size_t) controller].load (std::memory_order_relaxed);
}

const KWMidiAction* KWMidiManager::findActionForController (int controller) const noexcept
{
    const auto action = getActionForController (controller);
    // An unmapped controller gives 255, which is past the end of the table and so becomes null.
    return action < numActions ? &midiActionTable[action] : nullptr;
}

std::uint8_t KWMidiManager::getControllerForAction (int action) const noexcept
{
    if (action < 0 || action >= numActions)
        return none;

    return actionControllers[(size_t) action].load (std::memory_order_relaxed);
}

void KWMidiManager::rebuildControllerActions (const std::array<std::uint8_t, numActions>& controllers, int priorityFrom)
{
    // A controller drives one action at most. Actions from priorityFrom on are placed first, then
    // the actions before it in order, so that of two actions on one controller the later wins.
    std::array<std::uint8_t, numActions> result {};
    std::array<std::uint8_t, 128> owners {};
    result.fill (none);
    owners.fill (none);

    auto place = [&] (int action)
    {
        const auto controller = controllers[(size_t) action];

        if (controller >= 128)
            return;

        // The earlier holder loses the controller and ends up unmapped; it does not fall back to
        // another one.
        if (owners[controller] != none)
            result[owners[controller]] = none;

        owners[controller] = (std::uint8_t) action;
        result[(size_t) action] = controller;
    };

    // With a list of one entry that puts action 0 on controller 20 while action 6 holds it, action
    // 6 is placed first and action 0 then takes 20 from it.
    for (int i = priorityFrom; i < numActions; ++i)
        place (i);

    for (int i = 0; i < priorityFrom; ++i)
        place (i);

    // Both tables are worked out in full before this point. A lookup during the stores may briefly
    // find no action.
    for (auto& action : controllerActions)
        action.store (none);

    for (int i = 0; i < numActions; ++i)
        actionControllers[(size_t) i].store (result[(size_t) i]);

    for (int c = 0; c < 128; ++c)
        controllerActions[(size_t) c].store (owners[(size_t) c]);
}

//==================================================================================================
void KWMidiManager::saveState (juce::XmlElement& element) const
{
    const juce::ScopedLock control (controlLock);

    auto* inputsElement = element.createNewChildElement ("Inputs");
    inputsElement->setAttribute ("channel", (int) ccChannel.load());

    auto* outputsElement = element.createNewChildElement ("Outputs");

    for (const auto& record : outputRecords)
    {
        // Outputs that are switched off are left out, so their channel is not saved.
        if (record->enabled && record->device != nullptr)
        {
            auto* o = outputsElement->createNewChildElement ("O");
            o->setAttribute ("channel", (int) record->channel.load());
            o->addTextElement (record->name);
        }
    }

    auto* mappingsElement = element.createNewChildElement ("Mappings");

    // One entry per action in action order, with 255 for unmapped: the position is the only link
    // to the action, so none may be skipped.
    for (const auto& controller : actionControllers)
        mappingsElement->createNewChildElement ("M")->addTextElement (juce::String ((int) controller.load()));
}

void KWMidiManager::loadState (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock control (controlLock);

    if (auto* inputsElement = element->getChildByName ("Inputs"))
    {
        // Anything but 0..16 would silence every controller: it falls back to any channel.
        const auto channel = inputsElement->getIntAttribute ("channel", 0) & 0xff;
        ccChannel.store ((std::uint8_t) (channel <= 16 ? channel : 0));
        notify (inputsChanged);
    }

    if (auto* outputsElement = element->getChildByName ("Outputs"))
    {
        // Everything is closed first, so an output that the saved list does not name ends up off.
        for (int i = 0; i < (int) outputRecords.size(); ++i)
            setOutputEnabled (i, false);

        for (auto* o : outputsElement->getChildIterator())
        {
            const auto name = o->getAllSubText();
            const auto channel = o->getIntAttribute ("channel", 1);

            for (int i = 0; i < (int) outputRecords.size(); ++i)
            {
                // Outputs are matched by name alone, since no identifier is saved. The search goes
                // on after a match, so all outputs sharing the name are opened.
                if (outputRecords[(size_t) i]->name == name)
                {
                    // A channel outside 1..16 is refused and the output keeps channel 1.
                    setOutputChannel (i, isValidChannel (channel) ? channel : 1);
                    setOutputEnabled (i, true);
                }
            }
        }

        notify (outputsChanged);
    }

    if (auto* mappingsElement = element->getChildByName ("Mappings"))
    {
        std::array<std::uint8_t, numActions> controllers {};

        // Starts from the present mapping, which supplies the controllers of actions beyond the
        // end of a short list.
        for (int i = 0; i < numActions; ++i)
            controllers[(size_t) i] = actionControllers[(size_t) i].load();

        // Entries beyond the last action are ignored.
        const auto count = juce::jmin (mappingsElement->getNumChildElements(), numActions);

        for (int i = 0; i < count; ++i)
        {
            // Only the low byte counts: -1 becomes 255 and 200 stays 200, and both leave the
            // action unmapped.
            const auto value = mappingsElement->getChildElement (i)->getAllSubText().getIntValue() & 0xff;
            controllers[(size_t) i] = value < 128 ? (std::uint8_t) value : none;
        }

        // Actions past a short list keep their controllers unless a listed action took them.
        rebuildControllerActions (controllers, count);
        notify (mappingsChanged);
    }
}

//==================================================================================================
void KWMidiManager::notify (int which)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        callListeners (which);
        return;
    }

    // The bits must be set before the update is triggered, or the handler could run and find
    // nothing. Changes that arrive before it runs are merged into one delivery.
    pendingNotifications.fetch_or (which);
    triggerAsyncUpdate();
}

// Takes and clears all waiting bits in one step, so a change arriving during the calls is kept for
// the next update.
void KWMidiManager::handleAsyncUpdate() { callListeners (pendingNotifications.exchange (0)); }

void KWMidiManager::callListeners (int which)
{
    // Each bit is tested separately: a value of 5 reports inputs and mappings in one pass.
    if ((which & inputsChanged) != 0)
        callEach (&Listener::midiInputsChanged);

    if ((which & outputsChanged) != 0)
        callEach (&Listener::midiOutputsChanged);

    if ((which & mappingsChanged) != 0)
        callEach (&Listener::midiMappingsChanged);
}

void KWMidiManager::callEach (void (Listener::*slot)())
{
    // The last added first; a listener removed by an earlier call is skipped.
    const auto snapshot = listeners;

    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (std::find (listeners.begin(), listeners.end(), *it) != listeners.end())
            ((*it)->*slot)();
}
