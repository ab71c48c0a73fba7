#pragma once

#include <juce_graphics/juce_graphics.h>

/** The palette shared by the editor, its panels and the standalone window. Colours that are not
    named here are constants of the drawing code that uses them.
*/
namespace KWColours
{
/** White glyphs and text on accents. */
inline const juce::Colour white { 0xffffffff };
/** Shadow colour. */
inline const juce::Colour black { 0xff000000 };
/** Face of the rounded drawable buttons. */
inline const juce::Colour buttonSurface { 0xff2b2850 };
/** The darkest surface: combo boxes, slider boxes, round note buttons, the step grid, panel backs,
    the main view's lower area.
*/
inline const juce::Colour panelDark { 0xff1d1d36 };
/** The editor's and the standalone window's background; the default fill of KWMaskComponent. */
inline const juce::Colour background { 0xff373664 };
/** Background of the preset-grid buttons. */
inline const juce::Colour gridButton { 0xff242442 };
/** Header fill, the main view's tab and tab buttons (the same value as background). */
inline const juce::Colour panelBackground { 0xff373664 };
/** Centre of the button face gradient. */
inline const juce::Colour accentLight { 0xff9775ff };
/** Settings panel background. */
inline const juce::Colour settingsBackground { 0xff211d38 };
/** Rim of the button face gradient; dice buttons. */
inline const juce::Colour accentDeep { 0xff6143bb };
/** Face of the keyboard strip's preset selector buttons. */
inline const juce::Colour selectorButton { 0xff32305d };
/** Pads; the on state of many icons. */
inline const juce::Colour violet { 0xff925cfc };
/** The main accent: slider tracks, selections, outlines. */
inline const juce::Colour accent { 0xff815bf4 };
/** Secondary text and inactive labels. */
inline const juce::Colour textDim { 0xff8685be };
/** Active or armed states. */
inline const juce::Colour alert { 0xffff4576 };
/** Primary text. */
inline const juce::Colour text { 0xffeeeeee };
/** Popup menus, result lists, checkable combo boxes, the preset save strip (the same value as
    buttonSurface).
*/
inline const juce::Colour surface { 0xff2b2850 };
/** Popup menus of the fast-preset and MIDI-mapping combo boxes; equal to panelBackground. */
inline const juce::Colour popupBackground = panelBackground;
/** Highlighted item of the combo boxes' popup menus. */
inline const juce::Colour menuHighlight { 0xff32305d };

} // namespace KWColours
