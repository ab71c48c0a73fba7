/*
 * Keeps one row per icon getter, so that callers can loop over the icons instead of naming them.
 * Getters that take a bool are entered as they are; those without one go through the template one,
 * which gives all rows the same function pointer type. The table is built on the first call of
 * icons() and shared by reference afterwards. Building it stores addresses and calls no getter, so
 * the drawings are not made until someone calls get.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "uikit/KWIcons.h"

/** Every icon getter with its view box and the colours each variant shows: the icon tests check
    them, the snapshot program draws them on a sheet.
*/
namespace IconTable
{
using Getter = const juce::Drawable* (*) (bool);

struct Icon
{
    // Used as a label, for instance in test traces; the getter is reached through the pointer and
    // not looked up by this text.
    const char* name;
    Getter get;
    // When false, get ignores its argument and returns the same drawing for both values, and
    // falseColours stays empty. When true, the two values must give two different drawings.
    bool twoVariants;
    // The units are the drawing's own, so 0.543 by 0.689 is as valid as 1920 by 1200; users scale
    // by the longer side.
    float width, height; // the drawing's view box
    // Written as 0xAARRGGBB and matched exactly against fully opaque pixels. The list is a
    // minimum: further colours in the drawing are no error, and an empty list asks for nothing, as
    // in the two glow rows.
    std::vector<juce::uint32> colours; // opaque colours each variant must show: true first
    std::vector<juce::uint32> falseColours;
    // The default lets a row leave this value out; only rows that need the light tile end with
    // true.
    bool darkWhenFalse = false; // shown on a light tile in the snapshot sheet
};

// Adapts a getter without parameters to the Getter type. The getter is a template argument, so
// each one gets its own function with a plain address, which a lambda capturing the getter could
// not offer.
template <const juce::Drawable* (*single)()>
inline const juce::Drawable* one (bool)
{
    return single();
}

// The static inside an inline function is one table for the whole program, however many source
// files include this header. It lives until the program ends, so references to its rows may be
// kept.
inline const std::vector<Icon>& icons()
{
    // Values follow the field order of Icon. A new row also needs the expected count of 46 in the
    // icon tests raised, and twoVariants must be right because the tests derive the number of
    // drawings made from it.
    static const std::vector<Icon> table {
        { "iconRingWithGlow", one<iconRingWithGlow>, false, 467.0f, 467.0f, {}, {} },
        { "iconDiceSequencer", one<iconDiceSequencer>, false, 1920.0f, 1200.0f, { 0xff373664, 0xff815bf4 }, {} },
        { "iconDice4Control", one<iconDice4Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDice3Control", one<iconDice3Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDice2Control", one<iconDice2Control>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDiceGlobal", one<iconDiceGlobal>, false, 1920.0f, 1200.0f, { 0xff2b2850, 0xff815bf4 }, {} },
        { "iconDropDownArrowDown", one<iconDropDownArrowDown>, false, 100.0f, 100.0f, { 0xff5c59aa }, {} },
        { "iconDropDownArrowUp", one<iconDropDownArrowUp>, false, 100.0f, 100.0f, { 0xff5c59aa }, {} },
        { "imageStepGlow", one<imageStepGlow>, false, 315.0f, 300.0f, {}, {} },
        { "iconArrowFillUp", one<iconArrowFillUp>, false, 50.0f, 50.0f, { 0xff815bf4 }, {} },
        { "iconArrowFillDown", one<iconArrowFillDown>, false, 50.0f, 50.0f, { 0xff815bf4 }, {} },
        { "iconMidiSocket", iconMidiSocket, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xfffffffe } },
        { "iconKeyboardArrowRight", iconKeyboardArrowRight, true, 0.543f, 0.689f, { 0xff6e6cb2 }, { 0xff3a386b, 0xff504d8e }, true },
        { "iconKeyboardArrowLeft", iconKeyboardArrowLeft, true, 0.543f, 0.689f, { 0xff6f6db3 }, { 0xff3a386b, 0xff504d8e }, true },
        { "iconDelete", iconDelete, true, 512.0f, 512.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconDrag", iconDrag, true, 1024.0f, 1024.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconHuman", iconHuman, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff57557d } },
        { "iconRobot", iconRobot, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff57557d } },
        { "iconChevronRight", iconChevronRight, true, 15.22f, 25.14f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconChevronLeft", iconChevronLeft, true, 15.22f, 25.14f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconSequencerArrowRight", iconSequencerArrowRight, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff5c59aa } },
        { "iconSequencerArrowLeft", iconSequencerArrowLeft, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff5c59aa } },
        { "iconInfinity", iconInfinity, true, 100.0f, 100.0f, { 0xff815bf4 }, { 0xff5c59aa } },
        { "iconChordsCount", one<iconChordsCount>, false, 80.0f, 80.0f, { 0xff815bf4 }, {} },
        { "iconHiHat", one<iconHiHat>, false, 64.0f, 64.0f, { 0xff925cfc }, {} },
        { "iconCloseAlert", one<iconCloseAlert>, false, 27.0f, 27.0f, { 0xffff4576 }, {} },
        { "iconClose", iconClose, true, 27.0f, 27.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconCopy", iconCopy, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8783a8 } },
        { "iconMenu", one<iconMenu>, false, 100.0f, 100.0f, { 0xff815bf4 }, {} },
        { "iconPadShapeWide", one<iconPadShapeWide>, false, 143.93f, 75.14f, { 0xffffffff }, {} },
        { "iconPadShapeTall", one<iconPadShapeTall>, false, 152.07f, 412.47f, { 0xffffffff }, {} },
        { "iconPads", iconPads, true, 90.0f, 90.0f, { 0xff5c59aa }, { 0xffffffff } },
        { "iconUndoSmall", iconUndoSmall, true, 169.0f, 86.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconLock", iconLock, true, 512.0f, 512.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconInfinitySmall", iconInfinitySmall, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconSearch", iconSearch, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconTrigger", iconTrigger, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff5c59aa } },
        { "iconTriggerLight", iconTriggerLight, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff5c59aa } },
        { "iconChevronUp", iconChevronUp, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconChevronDown", iconChevronDown, true, 100.0f, 100.0f, { 0xff925cfc }, { 0xff8783a8 } },
        { "iconResize", iconResize, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8685be } },
        { "iconSettings", iconSettings, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff8685be } },
        { "iconPresetManager", iconPresetManager, true, 100.0f, 100.0f, { 0xffebebeb }, { 0xff8685be } },
        { "iconUndo", iconUndo, true, 100.0f, 100.0f, { 0xffeeeeee }, { 0xff272549 }, true },
        { "iconTempo", one<iconTempo>, false, 42.3f, 40.1f, { 0xffdce1e5 }, {} },
        { "iconLogo", one<iconLogo>, false, 812.0f, 195.333f, { 0xffffffff }, {} },
    };
    return table;
}
} // namespace IconTable
