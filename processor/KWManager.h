#pragma once

#include <juce_graphics/juce_graphics.h>

#include "core/KWValue.h"
#include "engine/KWEngine.h"
#include "engine/KWScaleRecognizer.h"
#include "processor/KWMidiManager.h"
#include "processor/presets/KWPresetsManager.h"
#include "processor/presets/KWPresetsOwner.h"

class KWProcessor;
class KWStandaloneServices;

/** The root of the model of one instance: the engine (undo history, renderer, sequencer and dice
    models), the view settings that belong to the saved state and every other model group. Every
    panel receives KWManager& and reaches the rest through it.

    Built and destroyed on the thread that creates and deletes the processor (normally the message
    thread); the values' timers need the message thread.
*/
class KWManager : public KWEngine, public KWPresetsOwner
{
public:
    /** Called only by KWProcessor's constructor. */
    explicit KWManager (KWProcessor* owner);
    ~KWManager() override;

    /** Message thread: the header's "Reset". Tempo, sequencer and dice settings go back to their
        defaults as one undo step; view settings, the preview switch and the presets stay.
    */
    void resetAll();

    /** Writes the whole model into the element the caller made: the attributes "collapsed",
        "editorBounds" and "padsVisible", then the children "Renderer", "Sequencer", "Dice" and
        "MidiManager". Any thread: every value is read with its own atomic load or spin lock.
    */
    void saveState (juce::XmlElement& element) const override;

    /** Applies what saveState wrote; null does nothing. Missing attributes take the loader's
        defaults, a missing group stays as it is, and values that cannot be held are refused.
        Every value is stored with the notify flag alone (no undo). Any thread: on one that is
        neither the message thread nor deferring, listeners run on that thread.
    */
    void loadState (const juce::XmlElement* element) override;

    // KWPresetsOwner: the model the presets are made from and applied to.
    KWSequencerModel& getPresetsSequencer() noexcept override { return sequencer; }
    KWUndoManager& getPresetsUndoManager() noexcept override { return undoManager; }

    // KWEngineHost: the MIDI mappings and the presets, for the engine.
    int findControllerAction (int channel, int controller) const noexcept override;
    void loadSequencerPresetForPad (int padIndex) override;
    bool getPreparedRhythm (int index, KWPreparedRhythm& out) const noexcept override;

    KWValue<bool, DummyUndoManager> collapsed;
    KWValue<juce::Rectangle<int>, DummyUndoManager> editorBounds { juce::Rectangle<int> (0, 0, 1024, 768) };
    KWValue<bool, DummyUndoManager> notePresetsVisible;
    KWValue<bool, DummyUndoManager> padsVisible;
    KWValue<bool, DummyUndoManager> presetsVisible;
    KWValue<bool, DummyUndoManager> infoVisible;
    KWValue<bool, DummyUndoManager> recognizerVisible;
    KWValue<bool, DummyUndoManager> settingsVisible;
    KWValue<bool, DummyUndoManager> tempoDialogVisible;
    KWValue<bool, DummyUndoManager> rhythmicPresetsVisible;
    KWValue<int, DummyUndoManager> keyboardStartNote { 60 };
    KWValue<bool, DummyUndoManager> padsClearMode;

    KWPresetsManager presetsManager;
    KWMidiManager midiManager;
    /** Built last and destroyed first: its destructor stops and joins the analysis worker. */
    KWScaleRecognizer recognizer;

    /** The owning processor: its play head and callback lock. */
    KWProcessor* processor = nullptr;

    /** Message thread. The standalone program's transport and MIDI inputs: registered by the
        standalone program while it exists (null takes them back), null in the plug-ins.
    */
    void setStandaloneServices (KWStandaloneServices* services) noexcept { standaloneServices = services; }
    KWStandaloneServices* getStandaloneServices() const noexcept { return standaloneServices; }

private:
    KWStandaloneServices* standaloneServices = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWManager)
};
