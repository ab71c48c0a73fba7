#pragma once

#include "panels/overlays/KWSessionRowsModel.h"

struct KWPadsPreset;

/** The pads list of the presets overlay: one row per pads preset.
    Message thread only.
*/
class KWPadsPresetsModel : public KWSessionRowsModel<KWPadsPreset>
{
public:
    explicit KWPadsPresetsModel (KWManager& owner);

private:
    std::vector<KWPadsPreset> list() const override;
    void loadPreset (int index) override;
    void deletePreset (int index) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWPadsPresetsModel)
};
