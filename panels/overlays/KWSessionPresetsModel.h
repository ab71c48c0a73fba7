#pragma once

#include "panels/overlays/KWSessionRowsModel.h"

struct KWSessionPreset;

/** The session list of the presets overlay: one row per session preset.
    Message thread only.
*/
class KWSessionPresetsModel : public KWSessionRowsModel<KWSessionPreset>
{
public:
    explicit KWSessionPresetsModel (KWManager& owner);

private:
    std::vector<KWSessionPreset> list() const override;
    void loadPreset (int index) override;
    void deletePreset (int index) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWSessionPresetsModel)
};
