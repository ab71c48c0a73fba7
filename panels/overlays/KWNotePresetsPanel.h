#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/KWListener.h"
#include "uikit/KWMaskComponent.h"
#include "uikit/lookandfeel/KWGridSelectorButtonLAF.h"

class KWManager;

/** The overlay that chooses the keys the sequencer deals to its chords (overlay kind 6): the 18
    factory note presets on the right ("FACTORY PRESETS"), the ordered keys of the note
    progression on the left ("SELECTED KEYS") as tiles that are dragged into a new order,
    duplicated with their copy button and removed by a double click.

    Every edit is one undo step that ends with the sequence notes rolled again. Built by the main
    view with the model root, which it reaches only through its values, signals and operations.
    Message thread only.
*/
class KWNotePresetsPanel : public juce::Component,
                           public KWListener,
                           public juce::Button::Listener
{
public:
    static constexpr int numPresets = 18;

    /** The tiles of the selected keys, in play order. Reports what the user does through its
        callbacks and never touches the model. Message thread only.
    */
    class ReorderableContainer : public juce::Component,
                                 public juce::Button::Listener
    {
    public:
        /** Most keys a progression's order holds; a full row duplicates nothing. */
        static constexpr int maxTiles = 32;

        ReorderableContainer();
        ~ReorderableContainer() override;

        /** One tile per entry of keys (pitch classes from the root), named by its key and, small,
            by the note it plays over root.
        */
        void setKeys (const std::vector<int>& keys, int root);
        /** The tiles' keys in tile order. */
        std::vector<int> getKeys() const;

        int getNumTiles() const noexcept { return (int) tiles.size(); }
        /** The tile at the index, which must be in range. */
        juce::Component& getTile (int index) const;
        juce::Button& getDuplicateButton (int index) const;
        juce::String getKeyName (int index) const;
        juce::String getNoteName (int index) const;

        void resized() override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void buttonClicked (juce::Button* button) override;

        /** After every release, moved or not. */
        std::function<void()> onOrderChanged;
        /** A tile's copy button, with the tile's index (never with 32 tiles). */
        std::function<void (int)> onTileButtonClicked;
        /** A double click on a tile, with its index. */
        std::function<void (int)> onTileDoubleClicked;

        class DraggableComponent;

    private:
        int indexOf (const juce::Component* c) const;
        bool isLocked() const;

        std::vector<std::unique_ptr<DraggableComponent>> tiles;
        int draggedIndex = -1;
        int dragStartIndex = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReorderableContainer)
    };

    explicit KWNotePresetsPanel (KWManager& managerToUse);
    ~KWNotePresetsPanel() override;

    /** The caption of a preset: the Roman numerals of its degrees 0..6 joined by two spaces;
        other values are left out.
    */
    static juce::String degreesText (const std::vector<std::uint8_t>& degrees);

    ReorderableContainer& getKeyTiles() noexcept { return container; }
    KWMaskComponent& getMask() noexcept { return mask; }
    juce::TextButton& getPresetButton (int index) noexcept { return presetButtons[(size_t) index]; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    /** A double click on a preset button applies it (through its clicks) and closes the overlay. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void connectModel();
    void refreshSelectedKeys();
    void onNotePresetChanged (int preset);
    void applyPreset (int index);
    void storeKeyOrder();
    void duplicateKey (int index);
    void removeKey (int index);
    int presetIndexOf (const juce::Component* c) const;
    /** The inner area's height, on which the titles and the hint are sized. */
    float innerHeight() const;

    KWManager& manager;
    KWGridSelectorButtonLAF gridLook { 40, false };
    ReorderableContainer container;
    KWMaskComponent mask;
    std::array<juce::TextButton, numPresets> presetButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWNotePresetsPanel)
};
