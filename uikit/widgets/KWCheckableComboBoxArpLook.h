#pragma once

#include "uikit/widgets/KWCheckableComboBox.h"

/** The arpeggiator's note-length box: the checkable combo box drawn as a plain rounded rectangle
    without the darker end behind the arrow. Message thread only.
*/
class KWCheckableComboBoxArpLook : public KWCheckableComboBox
{
public:
    using KWCheckableComboBox::KWCheckableComboBox;

    void paint (juce::Graphics& g) override;
};
