#pragma once

/** Conversions between MIDI notes and frequencies in equal temperament, A4 (note 69) = 440 Hz.
    Any thread; never allocate.
*/
namespace KWPitch
{
/** 440 x 2^((note - 69) / 12) Hz. */
float noteToFrequency (int note) noexcept;

/** The nearest MIDI note, halves rounded away from zero; may lie outside 0..127. A frequency that
    is not positive and finite has no note and gives -1.
*/
int frequencyToNote (float frequency) noexcept;
} // namespace KWPitch
