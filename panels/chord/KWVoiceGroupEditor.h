#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>

#include "core/KWListener.h"
#include "core/KWUndoManager.h"
#include "core/KWValue.h"
#include "engine/KWChordConfigurationAdapter.h"
#include "panels/chord/KWChordConfigurationTabCommon.h"
#include "panels/chord/KWChordEditorRangeSlider.h"
#include "uikit/KWMaskComponent.h"
#include "uikit/lookandfeel/KWVolumeSliderLAF.h"

class KWDiceModel;

/** The one implementation behind the velocity, timing and sync-timing editors: five voice sliders
    for a per-voice group of the chord that the chord configuration adapter targets, a range
    slider for the dice range of that group in the dice model, the tab's die, infinity, lock and
    reset buttons, and masks over the voices that the chord type does not sound or that are off.

    What the three editors do differently is one Family record each (velocityFamily,
    timingFamily, syncTimingFamily). Row r (top to bottom) shows voice 5 - r. Every edit goes
    through the adapter: a slider press takes an undo snapshot, the drag then stores with notify
    alone, so the whole drag is one undo step. A range drag records one undo action at its start
    and stores silently while it runs.

    Message thread only.
*/
class KWVoiceGroupEditor : public KWChordConfigurationTabCommon,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public KWChordEditorRangeSlider::Listener,
                           public KWListener
{
public:
    using VoiceValues = KWChordConfigurationAdapter::VoiceValues;
    using VoiceValue = KWValue<VoiceValues, DummyUndoManager>;
    using FlagValue = KWValue<bool, DummyUndoManager>;
    using RangeValue = KWValue<juce::Range<int>, KWUndoManager>;

    /** How a mask covers its row. */
    enum class MaskShape
    {
        sliderGrownByOne,
        slider,
        sliderToRightEdge
    };

    /** What one editor of the family edits and how it looks. */
    struct Family
    {
        const char* title;
        VoiceValue KWChordConfigurationAdapter::*values;
        FlagValue KWChordConfigurationAdapter::*infinity;
        FlagValue KWChordConfigurationAdapter::*lock;
        RangeValue KWDiceModel::*range;
        void (KWDiceModel::*diceOperation)();
        void (KWDiceModel::*resetOperation)();
        /** What a double click on the range slider stores. */
        juce::Range<int> doubleClickRange;
        /** Sync timings: slider = 12 - value, reversed range, narrowed area, note-length names. */
        bool synced;
        /** The range slider's bounds as fractions of the (narrowed) area. */
        std::array<float, 4> rangeSliderBounds;
        MaskShape maskShape;
    };

    static const Family& velocityFamily();
    static const Family& timingFamily();
    static const Family& syncTimingFamily();

    static constexpr int numVoices = 5;

    KWVoiceGroupEditor (KWDiceModel& diceModel, const Family& familyToUse);
    ~KWVoiceGroupEditor() override;

    //==============================================================================================
    /** The thumbs that show a stored dice range. Velocity and timing show the stored end plus one
        (a drag stores the right thumb minus one); sync timings map 0..12 reversed onto the scale.
        Wherever the slider can express the range, the thumbs map back to exactly that range, so
        showing a range again never changes it.
    */
    static std::pair<int, int> thumbsForRange (juce::Range<int> range, bool synced);

    /** The dice range stored for the slider's thumbs. */
    static juce::Range<int> rangeForThumbs (int minValue, int maxValue, bool synced);

    //==============================================================================================
    /** The slider of row r (0 at the top: voice 5); null outside 0..4. */
    juce::Slider* getVoiceSlider (int row) noexcept;
    /** The mask over row r; null outside 0..4. */
    KWMaskComponent* getVoiceMask (int row) noexcept;
    KWChordEditorRangeSlider& getRangeSlider() noexcept { return rangeSlider; }
    const Family& getFamily() const noexcept { return family; }

    /** Shows the masks over the voices that the adapter's chord type does not sound (beyond its
        note count) and over the voices that are switched off.
    */
    void updateNoteMasks();

    void resized() override;
    void paint (juce::Graphics& g) override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void rangeSliderDragStarted (KWChordEditorRangeSlider*) override;
    void rangeSliderValuesChanged (KWChordEditorRangeSlider*) override;
    void rangeSliderDoubleClicked (KWChordEditorRangeSlider*) override;

protected:
    /** The area the sync-timing editor lays out in: its width less 4.5 %. */
    juce::Rectangle<int> layoutArea() const;

    KWDiceModel& dice;
    const Family& family;

private:
    void connectModel();
    void onInfinityChanged (bool on);
    void onLockChanged (bool on);
    void onRangeChanged (juce::Range<int> range);
    void onValuesChanged (const VoiceValues& values);
    void onChordShapeChanged();

    /** Writes the sliders into the adapter's group (notify only), after an undo snapshot when asked. */
    void storeSliders (bool withSnapshot);
    /** The thumbs' range into the dice range without notification or undo. */
    void storeRangeSilently();
    /** The value element k shows on its slider, and back. */
    int sliderValueFor (int value) const noexcept;
    int valueForSlider (const juce::Slider& slider) const noexcept;

    KWChordConfigurationAdapter& adapter();
    VoiceValue& values();
    RangeValue& range();

    KWVolumeSliderLAF volumeLookAndFeel;
    KWChordEditorRangeSlider rangeSlider;
    std::array<std::unique_ptr<juce::Slider>, numVoices> voiceSliders;
    std::array<std::unique_ptr<KWMaskComponent>, numVoices> voiceMasks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWVoiceGroupEditor)
};
