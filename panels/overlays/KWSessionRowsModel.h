#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/overlays/KWSessionItem.h"

class KWManager;
class KWPresetsManager;

/** A list of the presets overlay whose rows are KWSessionItems, one per preset of a list of
    Presets: a double click loads the preset and closes the overlay; a row's delete button deletes
    it. A derived model names the list and how to load and delete one of its presets. Rows that are
    not in the list do nothing.

    Defined for KWSessionPreset and KWPadsPreset. Message thread only.
*/
template <typename Preset>
class KWSessionRowsModel : public juce::ListBoxModel,
                           public KWSessionItem::Listener
{
public:
    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** A KWSessionItem for a row of the list (the one given, or a new one); for any other row the
        given component is deleted and null returned.
    */
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    void deleteClicked (KWSessionItem* item) override;

    KWManager* manager;
    KWPresetsManager* presets;

protected:
    explicit KWSessionRowsModel (KWManager& owner);

private:
    /** A copy of the presets the rows show. */
    virtual std::vector<Preset> list() const = 0;
    /** Called only with an index of the list. */
    virtual void loadPreset (int index) = 0;
    /** Called only with an index of the list. */
    virtual void deletePreset (int index) = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSessionRowsModel)
};
