#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/sequencer/KWSessionItem.h"

class KWManager;
class KWPresetsManager;

/** The pads list of the presets overlay: one row per pads preset. A double click loads the
    preset and closes the overlay; a row's delete button deletes it. Message thread only.
*/
class KWPadsPresetsModel : public juce::ListBoxModel,
                           public KWSessionItem::Listener
{
public:
    explicit KWPadsPresetsModel (KWManager& owner);

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** A KWSessionItem for a row of the list (the one given, or a new one); for any other row the
        given component is deleted and null returned.
    */
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    /** Rows that are not in the list do nothing. */
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    void deleteClicked (KWSessionItem* item) override;

    KWManager* manager;
    KWPresetsManager* presets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPadsPresetsModel)
};
