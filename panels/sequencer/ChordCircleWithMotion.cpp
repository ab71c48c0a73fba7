#include "panels/sequencer/ChordCircleWithMotion.h"

ChordCircleWithMotion::ChordCircleWithMotion() {}
ChordCircleWithMotion::~ChordCircleWithMotion() = default;
void ChordCircleWithMotion::enablementChanged() {}
void ChordCircleWithMotion::paint (juce::Graphics&) {}
void ChordCircleWithMotion::timerCallback() {}
