#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The interface's pictures. Each getter makes its drawing from the embedded SVG (or PNG) data on
    its first call and keeps it until the program exits; a getter with two variants makes both on
    that first call and returns the one its bool picks. The pointers are never null in a complete
    build and stay valid until exit; callers draw the drawing or hand it to
    juce::DrawableButton::setImages, which copies it.

    Each drawing's bounds (getDrawableBounds) are its whole view box, margins included: every SVG
    carries an invisible frame of that box, so drawWithin and DrawableButton place an icon by its
    box, and icons drawn in the same size of box line up.

    Message thread in practice; a first call from two threads at once still makes one drawing. */

/** A ring with a soft violet-to-pink glow (a 467 x 467 bitmap), bright on one side so that its
    turning shows. */
const juce::Drawable* iconRingWithGlow();

/** A die showing six pips, inside a wide 1920 x 1200 box. */
const juce::Drawable* iconDiceSequencer();

/** A die showing four pips, inside a wide 1920 x 1200 box. */
const juce::Drawable* iconDice4Control();

/** A die showing three pips, inside a wide 1920 x 1200 box. */
const juce::Drawable* iconDice3Control();

/** A die showing two pips, inside a wide 1920 x 1200 box. */
const juce::Drawable* iconDice2Control();

/** A die showing five pips, inside a wide 1920 x 1200 box. */
const juce::Drawable* iconDiceGlobal();

/** A downward arrow head (a closed drop-down list). */
const juce::Drawable* iconDropDownArrowDown();

/** An upward arrow head (an open drop-down list). */
const juce::Drawable* iconDropDownArrowUp();

/** A soft glow spot (a 315 x 300 bitmap), laid over the playing sequencer step. */
const juce::Drawable* imageStepGlow();

/** A filled arrow pointing up (increment). */
const juce::Drawable* iconArrowFillUp();

/** A filled arrow pointing down (decrement). */
const juce::Drawable* iconArrowFillDown();

/** A round five-pin MIDI socket; off-white for true, pure white for false. */
const juce::Drawable* iconMidiSocket (bool offWhite);

/** A tab with an arrow pointing right; the lit face when pressed, the raised two-tone face otherwise. */
const juce::Drawable* iconKeyboardArrowRight (bool pressed);

/** A tab with an arrow pointing left; the lit face when pressed, the raised two-tone face otherwise. */
const juce::Drawable* iconKeyboardArrowLeft (bool pressed);

/** A trash can; light for true, dim for false. */
const juce::Drawable* iconDelete (bool light);

/** A grip of six dots; light for true, dim for false. */
const juce::Drawable* iconDrag (bool light);

/** A human head in profile; light for true, dim for false. */
const juce::Drawable* iconHuman (bool light);

/** A robot face; light for true, dim for false. */
const juce::Drawable* iconRobot (bool light);

/** A small chevron pointing right; violet when active, dim otherwise. */
const juce::Drawable* iconChevronRight (bool active);

/** A small chevron pointing left; violet when active, dim otherwise. */
const juce::Drawable* iconChevronLeft (bool active);

/** An arrow pointing right; light for true, dim for false. */
const juce::Drawable* iconSequencerArrowRight (bool light);

/** An arrow pointing left; light for true, dim for false. */
const juce::Drawable* iconSequencerArrowLeft (bool light);

/** An infinity sign with arrow heads (endless looping); accent when on, dim when off. */
const juce::Drawable* iconInfinity (bool on);

/** A long bar above small staggered bars (the number of chords). */
const juce::Drawable* iconChordsCount();

/** A hi-hat: two cymbals on a stand. */
const juce::Drawable* iconHiHat();

/** A cross in the alert colour. */
const juce::Drawable* iconCloseAlert();

/** A cross; violet while hovered, dim otherwise. */
const juce::Drawable* iconClose (bool hover);

/** Two overlapping squares (copy); light for true, dim for false. */
const juce::Drawable* iconCopy (bool light);

/** Three horizontal bars (a menu). */
const juce::Drawable* iconMenu();

/** Five small white squares in three staggered rows (the wide pad layout). */
const juce::Drawable* iconPadShapeWide();

/** Four stacked white lens-shaped bars (the tall pad layout). */
const juce::Drawable* iconPadShapeTall();

/** A three-by-three grid of squares; dim when pressed, white otherwise. */
const juce::Drawable* iconPads (bool pressed);

/** A small curved arrow pointing back; light when on, dim when off. */
const juce::Drawable* iconUndoSmall (bool on);

/** A key (a locked value); light when on, dim when off. */
const juce::Drawable* iconLock (bool on);

/** An infinity sign; light when on, dim when off. */
const juce::Drawable* iconInfinitySmall (bool on);

/** A magnifying glass; light when on, dim when off. */
const juce::Drawable* iconSearch (bool on);

/** Two arrows pointing opposite ways; violet when on, dim when off. */
const juce::Drawable* iconTrigger (bool on);

/** The same two opposite arrows; light when on, dim when off. */
const juce::Drawable* iconTriggerLight (bool on);

/** A chevron pointing up; violet when active, dim otherwise. */
const juce::Drawable* iconChevronUp (bool active);

/** A chevron pointing down; violet when active, dim otherwise. */
const juce::Drawable* iconChevronDown (bool active);

/** Two diagonal arrows pointing apart (resize); light for true, dim for false. */
const juce::Drawable* iconResize (bool light);

/** A cog; light when pressed, dim otherwise. */
const juce::Drawable* iconSettings (bool pressed);

/** A pencil (edit presets); light for true, dim for false. */
const juce::Drawable* iconPresetManager (bool light);

/** An arrow curving back (undo); light when pressed, dark otherwise. */
const juce::Drawable* iconUndo (bool pressed);

/** A metronome. */
const juce::Drawable* iconTempo();

/** The Kestrelwave logo: a two-part emblem in purple and pink gradients beside the white wordmark. */
const juce::Drawable* iconLogo();

/** How many drawings the getters above have made so far in this process (each two-variant getter
    counts two). Lets tests see that a drawing is made once, and both variants on the first call. */
int iconDrawingsMade();
