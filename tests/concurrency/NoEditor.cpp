#include "processor/KWProcessor.h"

// The ThreadSanitizer build has no interface: its processors make no editor, and hosts there
// never ask for one (the concurrency tests run processors alone).
juce::AudioProcessorEditor* createTonewispEditor (KWProcessor&) { return nullptr; }
