#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"
#include "uikit/KWMaskButton.h"
#include "uikit/KWMaskComponent.h"

#include <array>
#include <memory>

class KWManager;
class KWDefaultLAF;
class KWHeaderPanel;
class KWChordEditorPanel;
class KWSequencerPanel;
class KWPadsPanel;
class KWKeyboardPanel;
class KWPresetsPanel;
class KWInfoPanel;
class KWSettingsPanel;
class KWRecognizerPanel;
class KWTempoDialog;
class KWNotePresetsPanel;
class KWRhythmicPresetsPanel;

/** The editor's one child, always its full size: owns every panel, lays them out in proportions
    of its size, slides the seven overlays in and out as the model's flags ask (at most one open),
    paints the shapes between the panels and hands a dropped audio file to the scale recognizer.
    Message thread only.
*/
class KWMainView : public juce::Component,
                   public juce::FileDragAndDropTarget,
                   public juce::Button::Listener,
                   public KWListener
{
public:
    /** The overlays, by the numbers getOpenKind and the `kind` arguments use. */
    enum OverlayKind : int
    {
        noOverlay = 0,
        settingsOverlay = 1,
        presetsOverlay = 2,
        infoOverlay = 3, ///< the about box
        recognizerOverlay = 4,
        tempoDialogOverlay = 5,
        notePresetsOverlay = 6,
        rhythmicPresetsOverlay = 7
    };

    explicit KWMainView (KWManager& managerToUse);
    ~KWMainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Ends every running desktop animation at once, then closes whatever overlay is open. */
    void closeOverlay();

    /** Slide the overlay each is named after in or out; each is the listener of its flag. */
    void showSettingsPanel (bool shown);
    void showPresetsPanel (bool shown);
    void showInfoPanel (bool shown);
    void showRecognizerPanel (bool shown);
    void showTempoDialog (bool shown);
    void showNotePresetsPanel (bool shown);
    void showRhythmicPresetsPanel (bool shown);

    /** Bounds of the note- or rhythmic-presets overlay: over the lower part of the sequencer panel
        down to the keyboard strip's bottom when `kind` is notePresetsOverlay or
        rhythmicPresetsOverlay (open), below the view for any other kind (parked).
    */
    juce::Rectangle<int> placePresetsOverlay (juce::Component& panel, int kind) const;

    /** The mask button, the about box's close area and the settings panel's close button close
        the open overlay; other buttons are ignored.
    */
    void buttonClicked (juce::Button* button) override;

    /** True only for exactly one file that the recognizer's formats read (WAV, AIFF), while the
        recognizer is idle and not showing results in its open overlay.
    */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    /** Starts the recognizer on the file, only if the drop is still one it accepts. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The tempo dialog's callback: a finite tempo in 20..999 moves the standalone transport (its
        position rescaled in double precision, tempo and position as one pair), sets "bpm" as one
        undo step and closes the dialog. Any other number changes nothing and leaves the dialog
        open with the current tempo in its field.
    */
    void onTempoEntered (double tempo);

    /** The OverlayKind of the open overlay, noOverlay when none. */
    int getOpenKind() const noexcept { return openKind; }

    /** The panel of an OverlayKind, null for noOverlay and any other number. */
    juce::Component* getOverlayPanel (int kind) const;

    /** The open (shown) or parked rectangle of an OverlayKind, truncated to pixels; empty for
        noOverlay and any other number.
    */
    juce::Rectangle<int> overlayTarget (int kind, bool shown) const;

    KWHeaderPanel& getHeader() const noexcept { return *header; }
    KWChordEditorPanel& getChordEditor() const noexcept { return *chordEditor; }
    KWSequencerPanel& getSequencerPanel() const noexcept { return *sequencerPanel; }
    KWPadsPanel& getPadsPanel() const noexcept { return *padsPanel; }
    KWKeyboardPanel& getKeyboardPanel() const noexcept { return *keyboardPanel; }
    KWPresetsPanel& getPresetsPanel() const noexcept { return *presetsPanel; }
    KWInfoPanel& getInfoPanel() const noexcept { return *infoPanel; }
    KWSettingsPanel& getSettingsPanel() const noexcept { return *settingsPanel; }
    KWRecognizerPanel& getRecognizerPanel() const noexcept { return *recognizerPanel; }
    KWTempoDialog& getTempoDialog() const noexcept { return *tempoDialog; }
    KWNotePresetsPanel& getNotePresetsPanel() const noexcept { return *notePresetsPanel; }
    KWRhythmicPresetsPanel& getRhythmicPresetsPanel() const noexcept { return *rhythmicPresetsPanel; }
    KWMaskButton& getMaskButton() noexcept { return maskButton; }
    KWMaskComponent& getMaskComponent() noexcept { return maskComponent; }

private:
    void showOverlay (int kind, bool shown);
    void onPadsVisibleForKeyboard (bool padsVisible);
    void onSequencerEnabledChanged (bool enabled);
    juce::Rectangle<int> overlayBounds (int kind) const;
    bool flagOf (int kind) const;
    void clearFlagOf (int kind);

    KWManager& manager;

    // Shared by every main view of the process and declared before the panels, so it outlives
    // every component it draws, also while another editor closes.
    std::shared_ptr<KWDefaultLAF> lookAndFeel;

    std::unique_ptr<KWHeaderPanel> header;
    std::unique_ptr<KWChordEditorPanel> chordEditor;
    std::unique_ptr<KWSequencerPanel> sequencerPanel;
    std::unique_ptr<KWPadsPanel> padsPanel;
    std::unique_ptr<KWKeyboardPanel> keyboardPanel;
    std::unique_ptr<KWPresetsPanel> presetsPanel;
    std::unique_ptr<KWInfoPanel> infoPanel;
    std::unique_ptr<KWSettingsPanel> settingsPanel;
    std::unique_ptr<KWRecognizerPanel> recognizerPanel;
    std::unique_ptr<KWTempoDialog> tempoDialog;
    std::unique_ptr<KWNotePresetsPanel> notePresetsPanel;
    std::unique_ptr<KWRhythmicPresetsPanel> rhythmicPresetsPanel;

    /** One repaint of the view after a delay; dies with the view, so a late one never runs. */
    class DelayedRepaint : private juce::Timer
    {
    public:
        explicit DelayedRepaint (juce::Component& ownerToRepaint)
            : owner (ownerToRepaint) {}
        ~DelayedRepaint() override { stopTimer(); }

        void schedule (int milliseconds) { startTimer (milliseconds); }

    private:
        void timerCallback() override
        {
            stopTimer();
            owner.repaint();
        }

        juce::Component& owner;
    };

    int openKind = noOverlay;
    KWMaskButton maskButton;
    KWMaskComponent maskComponent { KWColours::background, 0.0f };

    // Until the constructor ends, overlays are placed by the first layout instead of animated.
    bool built = false;
    DelayedRepaint delayedRepaint { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWMainView)
};
