#pragma once

#include <juce_core/juce_core.h>

#include "core/KWChord.h"

// The XML form of a chord (the 25 attributes of a "chord" element) and of a chord list (a
// container element with "chordsCount" and one "chord" child per chord). Message thread or any
// loader's thread; they allocate.

/** Sets the 25 attributes of `chord` on `element`, in their fixed order, each as its unsigned
    decimal value (the octaves signed).
*/
void writeChordAttributes (const KWChord& chord, juce::XmlElement& element);

/** Overwrites every field of `chord` from the attributes of `element`. A missing attribute takes
    the saved-chord default (mode TIME, arpeggiator note length "1/16", steps 1, note 72,
    first step `defaultFirstStep`, absolute on, everything else 0). Values outside a field's range
    are brought to its nearest valid value, so every table row and key a chord names exists.
*/
void readChordAttributes (KWChord& chord, const juce::XmlElement& element, int defaultFirstStep);

/** Writes "chordsCount" and appends one "chord" child per chord, after any existing children. */
void writeChordList (const KWChordList64& list, juce::XmlElement& container);
void writeChordList (const KWChordList16& list, juce::XmlElement& container);

/** Reads "chordsCount" chords from the container's child elements in document order, whatever
    their tags. The count is clamped to the list's capacity and to the children present; a missing
    count empties the list.
*/
void readChordList (KWChordList64& list, const juce::XmlElement& container);
void readChordList (KWChordList16& list, const juce::XmlElement& container);
