/*
 * Takes an audio file from the open dialog to the recognizer and the chosen match on to the dice.
 * A click on the drop area opens the dialog, whose file passes the checks in analyseChosenFile
 * before a run starts. The recognizer then reports back through busy, progress and one of two
 * outcome signals, which lead to a result view laid over the panel or to the no-scale line. The
 * progress value is shared by the live bar and the panel's own painting of it, so visibility
 * changes and repaints have to stay in step.
 */
#include "panels/overlays/KWRecognizerPanel.h"

#include "core/KWTheoryTables.h"
#include "processor/KWManager.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyAndUndo;
using KWWriteFlags::notifyOnly;

const juce::Colour rowLabelColour { 0xff925cfc };

void setUpCloseButton (KWRoundDrawableButton& button)
{
    button.setColours (KWRecognizerPanel::brightenedByOnePercent (KWColours::surface), KWColours::surface);
}
} // namespace

//==================================================================================================
KWRecognizerPanel::DetectionResults::DetectionResults (KWManager& managerToUse, const std::vector<Match>& matches)
    : manager (managerToUse), closeButton (iconClose (true), iconClose (false))
{
    setUpCloseButton (closeButton);
    closeButton.setName ("resultsCloseButton");
    // Hiding keeps the view and its rows alive, since deleting it here would destroy the button in
    // the middle of its own click. The owner deletes it later.
    closeButton.onClick = [this]
    { setVisible (false); };
    addAndMakeVisible (closeButton);

    // The ranking's order becomes the row order, so the caller must pass the best match first. A
    // list of two gives two rows, an empty one none.
    const auto count = std::min<size_t> (3, matches.size());
    rows.reserve (count);

    for (size_t i = 0; i < count; ++i)
    {
        auto button = std::make_unique<juce::TextButton>();
        button->setName ("resultRow" + juce::String ((int) i));
        button->setLookAndFeel (this);
        const auto match = matches[i];
        // The match is captured by value: the click may come long after the recognizer's ranking,
        // passed in by reference, has changed.
        button->onClick = [this, match]
        { chooseMatch (match); };
        addAndMakeVisible (*button);
        rows.push_back ({ std::move (button), match });
    }
}

KWRecognizerPanel::DetectionResults::~DetectionResults()
{
    // The look-and-feel part outlives the rows only as long as this body runs.
    for (auto& row : rows)
        row.button->setLookAndFeel (nullptr);

    rows.clear();
}

// Both numbers are clamped to their valid range before they reach the model, so a root of 14 would
// be stored as 11.
void KWRecognizerPanel::DetectionResults::chooseMatch (const Match& match)
{
    // Root and scale come from one decision: one Undo puts both back.
    {
        KWUndoManager::ScopedTransaction transaction (manager.undoManager);
        manager.dice.root.setValue (juce::jlimit (0, 11, (int) match.root), notifyAndUndo);
        manager.dice.scale.setValue (juce::jlimit (0, (int) scaleTable.size() - 1, (int) match.scale), notifyAndUndo);
    }

    // Set after the transaction has closed and with notifyOnly, so Undo brings back root and scale
    // without reopening the overlay.
    manager.recognizerVisible.setValue (false, notifyOnly);
}

juce::TextButton* KWRecognizerPanel::DetectionResults::getRowButton (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].button.get() : nullptr;
}

// Clamping keeps both table lookups in range: a negative index reads the first entry, one past the
// end the last.
juce::String KWRecognizerPanel::DetectionResults::rowText (const Match& match)
{
    const auto root = juce::jlimit (0, (int) noteNames.size() - 1, (int) match.root);
    const auto scale = juce::jlimit (0, (int) scaleTable.size() - 1, (int) match.scale);
    return juce::String ("Scale: ") + noteNames[(size_t) root] + "   Scale Type: " + scaleTable[(size_t) scale].name;
}

void KWRecognizerPanel::DetectionResults::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (KWColours::background);
    g.setColour (KWColours::textDim);
    g.setFont (fontBold (0.035f * H, 0.1f));
    g.drawFittedText ("Identification Completed\nChoose one of the combinations below",
                      { 0, juce::roundToInt (0.2f * H), juce::roundToInt (W), juce::roundToInt (0.1f * H) },
                      juce::Justification::centred,
                      2,
                      1.0f);
}

void KWRecognizerPanel::DetectionResults::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    closeButton.setBounds (closeButtonBounds (getWidth(), getHeight()));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Rows and gaps are shares of this area, not of the full height. At H = 1000 it is 650, a row
    // is 78 high with 19.5 below it, and three rows use 292.5, leaving the rest empty at the
    // bottom.
    const auto area = 0.65f * H;

    for (auto& row : rows)
        box.items.add (juce::FlexItem (*row.button)
                           .withWidth (0.7f * W)
                           .withHeight (0.12f * area)
                           .withMargin (juce::FlexItem::Margin (0.0f, 0.0f, 0.03f * area, 0.0f)));

    box.performLayout (juce::Rectangle<float> (0.15f * W, 0.35f * H, 0.7f * W, area));
}

// Matches by address. The returned pointer stays good while the view lives, because rows is filled
// in the constructor and not changed again until the destructor.
const KWRecognizerPanel::DetectionResults::Row* KWRecognizerPanel::DetectionResults::findRow (const juce::Button& button) const noexcept
{
    for (auto& row : rows)
        if (row.button.get() == &button)
            return &row;

    return nullptr;
}

// Only the pressed state alters the fill; the hover flag and the button's own colour are ignored.
void KWRecognizerPanel::DetectionResults::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (down ? brightenedByOnePercent (KWColours::surface) : KWColours::surface);
    g.fillRoundedRectangle (bounds, 0.2f * bounds.getHeight());
}

// The button's own text is never set or used: the row is looked up from the button and its match
// drawn in two colours, which a single button text could not carry. A button that is not a row
// gets no text.
void KWRecognizerPanel::DetectionResults::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto* row = findRow (button);

    if (row == nullptr)
        return;

    const auto h = (float) button.getHeight();
    const auto font = fontBold (0.55f * h, 0.1f);
    const auto root = juce::jlimit (0, (int) noteNames.size() - 1, (int) row->match.root);
    const auto scale = juce::jlimit (0, (int) scaleTable.size() - 1, (int) row->match.scale);

    juce::AttributedString text;
    text.append ("Scale: ", font, rowLabelColour);
    text.append (noteNames[(size_t) root], font, KWColours::text);
    text.append ("   Scale Type: ", font, rowLabelColour);
    text.append (scaleTable[(size_t) scale].name, font, KWColours::text);
    text.setJustification (juce::Justification::centred);
    text.draw (g, button.getLocalBounds().toFloat());
}

//==================================================================================================
KWRecognizerPanel::KWRecognizerPanel (KWManager& managerToUse)
    : manager (managerToUse), closeButton (iconClose (true), iconClose (false))
{
    setUpCloseButton (closeButton);
    closeButton.setName ("closeButton");
    closeButton.addListener (this);

    dropArea.setName ("dropArea");
    dropArea.addListener (this);
    dropArea.setLookAndFeel (&dropAreaLook);
    progressBar.setName ("progressBar");
    progressBar.setLookAndFeel (&progressLook);

    addAndMakeVisible (closeButton);
    addAndMakeVisible (dropArea);
    // Added hidden, because a visible bar runs its polling timer; updateProgressBarShown decides
    // when it appears.
    addChildComponent (progressBar);

    // Binding runs the busy and progress slots at once, and these touch the drop area and the bar,
    // so the children have to be set up first.
    connectModel();
}

KWRecognizerPanel::~KWRecognizerPanel()
{
    // Comes first so that no outcome can build a new result view during teardown.
    unbindAll();
    results.reset();
    // Drops the dialog's callback too, which captures this panel.
    chooser.reset();
    progressBar.setLookAndFeel (nullptr);
    dropArea.setLookAndFeel (nullptr);
}

void KWRecognizerPanel::connectModel()
{
    auto& recognizer = manager.recognizer;
    recognizer.busy.bind (this, &KWRecognizerPanel::onBusyChanged);
    recognizer.progress.bind (this, &KWRecognizerPanel::onProgressChanged);
    recognizer.analysisFinished.connect (this, &KWRecognizerPanel::resultsReady);
    recognizer.analysisFailed.connect (this, &KWRecognizerPanel::analysisFailed);
}

// A new run clears the no-scale line, but the end of a run leaves it alone. An outcome signalled
// before busy falls is therefore not wiped again.
void KWRecognizerPanel::onBusyChanged (bool busy)
{
    // Disabled during a run so that a second dialog cannot be opened from here.
    dropArea.setEnabled (! busy);
    updateProgressBarShown();

    if (busy)
    {
        noScaleDetected = false;
        repaint();
    }
}

void KWRecognizerPanel::onProgressChanged (float progress)
{
    // The running bar polls this value itself; a resting one is painted by the panel.
    setProgressValue ((double) progress);
}

// The signal brings no data, so the ranking is read from the recognizer. Three matches or more
// build the view, which copies the ones it needs.
void KWRecognizerPanel::resultsReady()
{
    const auto& ranking = manager.recognizer.results;

    if (ranking.size() > 2)
    {
        results = std::make_unique<DetectionResults> (manager, ranking);
        addAndMakeVisible (*results);
        // Gives the new view its bounds; without this it would stay at zero size until the next
        // resize of the panel.
        resized();
    }
    else
    {
        noScaleDetected = true;
        repaint();
    }
}

void KWRecognizerPanel::analysisFailed()
{
    noScaleDetected = true;
    repaint();
}

// An empty path is what a cancelled dialog delivers. Busy is tested here as well as on the click,
// because the dialog is asynchronous and a dropped file may have started a run while it was open.
bool KWRecognizerPanel::analyseChosenFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile() || manager.recognizer.busy.getValue() || ! manager.recognizer.canHandle (path))
        return false;

    manager.recognizer.start (path);
    return true;
}

bool KWRecognizerPanel::isShowingResults() const
{
    return results != nullptr && results->isVisible();
}

// The value is reset after the view is gone, and setProgressValue repaints the resting bar if the
// value really changed.
void KWRecognizerPanel::clearResults()
{
    discardResults();
    setProgressValue (0.0);
}

void KWRecognizerPanel::discardResults()
{
    results.reset();
}

void KWRecognizerPanel::setProgressValue (double newValue)
{
    const auto value = juce::jlimit (0.0, 1.0, newValue);

    // Compared before the new value is stored, so an unchanged value costs no repaint. An input of
    // 1.2 is clamped to 1.0 first and counts as unchanged when the bar is already full.
    if (value != progressValue && ! progressBar.isVisible())
        repaint (progressBar.getBounds());

    progressValue = value;
}

// Visibility alone is not enough, since the panel may be parked outside its parent. In a parent
// 800 wide, a panel at x = 800 shares no area with it and counts as not on show.
bool KWRecognizerPanel::isOnShow() const
{
    const auto* parent = getParentComponent();
    return parent != nullptr && isVisible() && getBounds().intersects (parent->getLocalBounds());
}

void KWRecognizerPanel::updateProgressBarShown()
{
    const auto running = isOnShow() && manager.recognizer.busy.getValue();

    // Acts only on a real change. The repaint lets the panel add its own picture of the bar when
    // the bar goes, or leave it out when the bar comes.
    if (progressBar.isVisible() != running)
    {
        progressBar.setVisible (running);
        repaint (progressBar.getBounds());
    }
}

// Moving, showing and reparenting can each change the answer of isOnShow without any signal from
// the recognizer, so the bar is checked again here.
void KWRecognizerPanel::moved() { updateProgressBarShown(); }
void KWRecognizerPanel::visibilityChanged() { updateProgressBarShown(); }
void KWRecognizerPanel::parentHierarchyChanged() { updateProgressBarShown(); }

void KWRecognizerPanel::buttonClicked (juce::Button* button)
{
    auto& recognizer = manager.recognizer;

    if (button == &closeButton)
    {
        // The stop is only requested; the overlay closes without waiting for the run to end.
        if (recognizer.busy.getValue())
            recognizer.requestStop();

        manager.recognizerVisible.setValue (false, notifyOnly);
    }
    else if (button == &dropArea && ! recognizer.busy.getValue())
    {
        // Kept as a member because launchAsync returns at once and the chooser has to live until
        // its callback has run. A later click replaces it.
        chooser = std::make_unique<juce::FileChooser> ("Open",
                                                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                       openDialogPatterns,
                                                       true,
                                                       false,
                                                       nullptr);

        // Exists just for the time the dialog is open: created before the launch and released
        // first thing in the callback, before the file is used.
        chooserFocus = std::make_unique<KWFileDialogFocus>();
        chooser->launchAsync (openDialogFlags,
                              [this] (const juce::FileChooser& finished)
                              {
                                  chooserFocus.reset();
                                  onFileChosen (finished);
                              });
    }
}

void KWRecognizerPanel::onFileChosen (const juce::FileChooser& finished)
{
    analyseChosenFile (finished.getResult());
}

// Shared by the panel and the result view, which covers it exactly, so both close buttons land on
// the same spot. At 1600 x 1000 the side is 44, x = 1552 - 22 = 1530 and y = 25 - 22 = 3.
juce::Rectangle<int> KWRecognizerPanel::closeButtonBounds (int width, int height)
{
    const auto side = 0.0275f * (float) width;
    const auto x = juce::roundToInt (0.97f * (float) width - side / 2.0f);
    const auto y = juce::roundToInt (0.025f * (float) height - side / 2.0f);
    const auto s = juce::roundToInt (side);
    return { x, y, s, s };
}

juce::Colour KWRecognizerPanel::brightenedByOnePercent (juce::Colour colour)
{
    // Dividing the distance to 255 cannot overshoot: 255 stays 255, while 105 gives 255 - 150 /
    // 1.01 = 106.49, truncated to 106.
    const auto lift = [] (juce::uint8 c)
    { return (juce::uint8) (255.0 - (255.0 - (double) c) / 1.01); };

    return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()), colour.getAlpha());
}

void KWRecognizerPanel::resized()
{
    const auto bounds = getLocalBounds();

    closeButton.setBounds (closeButtonBounds (getWidth(), getHeight()));
    dropArea.setBounds (KWLayout::proportional (bounds, 0.37f, 0.25f, 0.25f, 0.38f));
    progressBar.setBounds (KWLayout::proportional (bounds, 0.31f, 0.83f, 0.38f, 0.015f));

    if (results != nullptr)
        results->setBounds (bounds);

    // A new size can bring the panel into its parent's area or take it out, so the bar's
    // visibility is settled again after the layout.
    updateProgressBarShown();
}

void KWRecognizerPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (KWColours::background);

    g.setColour (KWColours::text);
    g.setFont (fontBold (0.03f * H, 0.1f));
    g.drawFittedText ("Click or Drop your audio file here",
                      { 0, juce::roundToInt (0.15f * H), juce::roundToInt (W), juce::roundToInt (0.05f * H) },
                      juce::Justification::centred,
                      1,
                      1.0f);

    // Runs from 0.67 H to the bottom edge and is shared by the no-scale line and the hint, which
    // replace each other at the same place.
    const juce::Rectangle<int> below { 0, juce::roundToInt (0.67f * H), juce::roundToInt (W), juce::roundToInt (H - 0.67f * H) };
    g.setFont (fontBold (0.025f * H, 0.1f));

    if (noScaleDetected)
    {
        g.setColour (juce::Colour (noScaleColour));
        g.drawFittedText (noScaleText, below, juce::Justification::centredTop, 1, 1.0f);
    }
    else
    {
        g.setColour (KWColours::textDim);
        g.drawFittedText ("Tonewisp will analyze the imported file\nand will suggest the appropriate Scale & Key",
                          below,
                          juce::Justification::centredTop,
                          1,
                          1.0f);
    }

    // The bar's own picture while the bar itself rests (it would only poll an unchanging value).
    if (! progressBar.isVisible() && ! progressBar.getBounds().isEmpty())
    {
        // The look draws from (0, 0), so the origin moves to the bar first and the clip is then
        // set in the bar's own coordinates. The saved state undoes both. Using the bar's own look
        // keeps the picture the same when the live bar takes over.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (progressBar.getPosition());
        g.reduceClipRegion (progressBar.getLocalBounds());
        progressLook.drawProgressBar (g, progressBar, progressBar.getWidth(), progressBar.getHeight(), progressValue, {});
    }
}
