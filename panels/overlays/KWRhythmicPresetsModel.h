#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/overlays/KWSessionItem.h"

class KWManager;
class KWPresetsManager;

/** The user-rhythm list of the rhythmic-presets overlay: row r is the user rhythm that the
    sequencer's rhythmicPreset 18 + r selects (the factory rhythms have no rows). A click selects
    the rhythm and regenerates the generated pattern as one undo step; a double click closes the
    overlay; a row's delete button deletes the rhythm, keeping rhythmicPreset on the rhythm it
    selected. Message thread only.
*/
class KWRhythmicPresetsModel : public juce::ListBoxModel,
                               public KWSessionItem::Listener
{
public:
    explicit KWRhythmicPresetsModel (KWManager& owner);

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** A KWSessionItem for a row of the list (the one given, or a new one); for any other row the
        given component is deleted and null returned.
    */
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    /** Rows that are not in the list do nothing. */
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    /** rhythmicPreset leaves the deleted rhythm for "RANDOM" (0) and follows a later one down by
        one, then the rhythm is deleted. Rows that are not in the list do nothing.
    */
    void deleteClicked (KWSessionItem* item) override;

    KWManager* manager;
    KWPresetsManager* presets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRhythmicPresetsModel)
};
