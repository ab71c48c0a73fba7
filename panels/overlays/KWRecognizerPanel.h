#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/KWListener.h"
#include "engine/KWScaleRecognizer.h"
#include "uikit/KWFileDialogFocus.h"
#include "uikit/lookandfeel/KWProgressBarLAF.h"
#include "uikit/lookandfeel/KWRecognizerButtonLAF.h"
#include "uikit/widgets/KWRoundDrawableButton.h"

#include <memory>
#include <vector>

class KWManager;

/** The scale recognizer overlay (kind 4): a click-or-drop area that opens an "Open" file chooser,
    the progress of a run, and then either the three best matches (DetectionResults) or the red
    line "No Scale Detected. Please try with another file". The main view opens it when a file is
    dragged over the editor and hands a dropped file to the recognizer itself.

    The recognizer belongs to the instance, not to the editor: a panel built while a run goes on
    starts busy, and an outcome arrives at the panel even while the overlay is closed.

    Built by the main view with the model root, which it reaches only through its values, signals
    and operations. Message thread only.
*/
class KWRecognizerPanel : public juce::Component,
                          public KWListener,
                          public juce::Button::Listener
{
public:
    using Match = KWScaleRecognizer::Result;

    /** juce::FileBrowserComponent flags and file patterns of the drop area's open dialog. */
    static constexpr int openDialogFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr const char* openDialogPatterns = "*.wav;*.aif;*.aiff";

    /** The outcome of a run: a row per best match (three), best on top; a click on a row applies
        its root and scale to the dice and closes the overlay. The view is the look-and-feel of its
        own rows. Its close button only hides it. Message thread only.
    */
    class DetectionResults : public juce::Component,
                             public juce::LookAndFeel_V4
    {
    public:
        /** Keeps the first three of matches (fewer when the list is shorter). */
        DetectionResults (KWManager& managerToUse, const std::vector<Match>& matches);
        ~DetectionResults() override;

        /** Root and scale of the match as one undo step, then closes the overlay. */
        void chooseMatch (const Match& match);

        int getNumRows() const noexcept { return (int) rows.size(); }
        /** The row button 0..2; null for any other index. */
        juce::TextButton* getRowButton (int index) const noexcept;
        /** The match of row 0..2. */
        const Match& getRowMatch (int index) const { return rows.at ((size_t) index).match; }
        KWRoundDrawableButton& getCloseButton() noexcept { return closeButton; }

        /** The plain text of a row: "Scale: <root>   Scale Type: <scale name>". */
        static juce::String rowText (const Match& match);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    private:
        struct Row
        {
            std::unique_ptr<juce::TextButton> button;
            Match match;
        };

        const Row* findRow (const juce::Button& button) const noexcept;

        KWManager& manager;
        KWRoundDrawableButton closeButton;
        std::vector<Row> rows;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectionResults)
    };

    /** The no-scale line and the hint. */
    static constexpr const char* noScaleText = "No Scale Detected. Please try with another file";
    static constexpr juce::uint32 noScaleColour = 0xffff0000;

    explicit KWRecognizerPanel (KWManager& managerToUse);
    ~KWRecognizerPanel() override;

    /** The recognizer's busy and progress values (each runs its slot once now) and its two
        outcome signals.
    */
    void connectModel();

    void onBusyChanged (bool busy);
    void onProgressChanged (float progress);
    /** The recognizer's ranking is ready: three rows, or the no-scale line for two matches or
        fewer.
    */
    void resultsReady();
    void analysisFailed();

    /** Starts the recognizer on a chosen file when it is a regular file that exists, in a format
        the recognizer reads (WAV, AIFF by extension), and no run is going on. Anything else is
        ignored silently. Returns whether a run was started.
    */
    bool analyseChosenFile (const juce::File& file);

    /** True while a result view exists and is visible; a file drag is then refused. */
    bool isShowingResults() const;

    /** Deletes the result view, if any, and puts the bar back to 0. */
    void clearResults();

    /** Deletes the result view, if any. */
    void discardResults();

    /** The value the progress bar shows, 0..1. */
    double getProgressValue() const noexcept { return progressValue; }
    void setProgressValue (double newValue);

    /** True while the red no-scale line replaces the hint. */
    bool isShowingNoScale() const noexcept { return noScaleDetected; }

    /** The result view, when there is one (visible or not). */
    DetectionResults* getResults() const noexcept { return results.get(); }
    /** The open dialog of the drop area, once it has been opened. */
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }
    KWRoundDrawableButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getDropArea() noexcept { return dropArea; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void moved() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** True while the panel is visible and inside its parent's area (not parked outside it). */
    bool isOnShow() const;

    /** The close buttons' square: side 0.0275 W centred at (0.97 W, 0.025 H). */
    static juce::Rectangle<int> closeButtonBounds (int width, int height);

    /** Each of red, green and blue moved a hundredth of the way towards white (truncated). */
    static juce::Colour brightenedByOnePercent (juce::Colour colour);

private:
    void onFileChosen (const juce::FileChooser& finished);
    /** The bar polls its value on a timer while it is visible: it is visible only while a run goes
        on and the panel is on show; otherwise the panel paints the bar's picture itself.
    */
    void updateProgressBarShown();

    KWManager& manager;
    KWProgressBarLAF progressLook;
    KWRecognizerButtonLAF dropAreaLook;
    KWRoundDrawableButton closeButton;
    juce::TextButton dropArea;
    bool noScaleDetected = false;
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    std::unique_ptr<juce::FileChooser> chooser;
    /** Gives the open dialog's name field the keys. */
    std::unique_ptr<KWFileDialogFocus> chooserFocus;
    std::unique_ptr<DetectionResults> results;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRecognizerPanel)
};
