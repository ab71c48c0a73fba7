/*
 * Turns the picture data built into the program into drawings on demand and hands out shared,
 * read-only pointers to them. Each getter owns its result in a function-local static, built by
 * makeDrawing for a single picture or by makeVariants for a pair that a bool selects between. The
 * getters do not depend on one another: what they share is a counter that makeDrawing raises and
 * iconDrawingsMade reads. No set-up call is needed, and the cost of parsing falls on the first
 * call of each getter.
 */
#include "KWIcons.h"

#include "KWBinaryData.h"

#include <atomic>

namespace
{
// Atomic because a function-local static guards its own getter alone: two different getters may
// run their first calls on two threads at the same time, and both raise this count.
std::atomic<int> drawingsMade { 0 };

/*  A damaged asset must not take the interface down with it: it becomes an empty drawing (nothing
    is drawn), and a debug build stops here. */
std::unique_ptr<juce::Drawable> makeDrawing (const char* data, int size)
{
    // JUCE works out the format from the bytes themselves, so SVG and PNG data take the same path.
    // The result is null when the bytes are neither a readable image nor SVG.
    auto drawing = juce::Drawable::createFromImageData (data, (size_t) size);
    jassert (drawing != nullptr);

    // An empty composite takes the failed drawing's place, so the result is never null. The
    // getters and Variants::pick rely on this, as they hand out the pointer without a check.
    if (drawing == nullptr)
        drawing = std::make_unique<juce::DrawableComposite>();

    // Raised after the fallback, so in a release build a picture that failed to load counts like
    // any other.
    ++drawingsMade;
    return drawing;
}

/** The two drawings of a two-variant icon, made together. */
struct Variants
{
    std::unique_ptr<juce::Drawable> forTrue, forFalse;

    // makeVariants sets both pointers before a getter can call this, so neither result is null.
    // Picking does no parsing, so a caller can ask again on each repaint.
    const juce::Drawable* pick (bool which) const { return which ? forTrue.get() : forFalse.get(); }
};

// The true variant's data and size come first, then the false variant's. Both pairs have the same
// types, so swapping them still compiles and the icon simply shows the opposite state. Variants
// holds unique pointers, so the pair can be moved but not copied.
Variants makeVariants (const char* trueData, int trueSize, const char* falseData, int falseSize)
{
    Variants v;
    v.forTrue = makeDrawing (trueData, trueSize);
    v.forFalse = makeDrawing (falseData, falseSize);
    return v;
}
} // namespace

const juce::Drawable* iconRingWithGlow()
{
    // Initialised once, on the first call; a second thread arriving meanwhile waits for it. Later
    // calls skip makeDrawing and return the same address. The data and the size must name the same
    // asset, because the size tells JUCE how many bytes to read.
    static const auto drawing = makeDrawing (KWBinaryData::icon_ring_with_glow_svg, KWBinaryData::icon_ring_with_glow_svgSize);
    return drawing.get();
}

// The pip count is part of the picture, so each dice getter keeps a static of its own: showing
// this die makes none of the others.
const juce::Drawable* iconDiceSequencer()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dice_sequencer_svg, KWBinaryData::icon_dice_sequencer_svgSize);
    return drawing.get();
}

const juce::Drawable* iconDice4Control()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dice4_control_svg, KWBinaryData::icon_dice4_control_svgSize);
    return drawing.get();
}

const juce::Drawable* iconDice3Control()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dice3_control_svg, KWBinaryData::icon_dice3_control_svgSize);
    return drawing.get();
}

const juce::Drawable* iconDice2Control()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dice2_control_svg, KWBinaryData::icon_dice2_control_svgSize);
    return drawing.get();
}

const juce::Drawable* iconDiceGlobal()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dice_global_svg, KWBinaryData::icon_dice_global_svgSize);
    return drawing.get();
}

// The closed and open arrows are two separate getters, not one with a bool, so the upward arrow is
// not made until iconDropDownArrowUp is first called.
const juce::Drawable* iconDropDownArrowDown()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dropdown_arrow_down_svg, KWBinaryData::icon_dropdown_arrow_down_svgSize);
    return drawing.get();
}

const juce::Drawable* iconDropDownArrowUp()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_dropdown_arrow_up_svg, KWBinaryData::icon_dropdown_arrow_up_svgSize);
    return drawing.get();
}

const juce::Drawable* imageStepGlow()
{
    // PNG data, unlike the SVG getters around it. makeDrawing needs no hint of that, but the
    // drawing is a bitmap, so enlarging it blurs where vector shapes stay sharp.
    static const auto drawing = makeDrawing (KWBinaryData::image_step_glow_png, KWBinaryData::image_step_glow_pngSize);
    return drawing.get();
}

const juce::Drawable* iconArrowFillUp()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_arrow_fill_up_svg, KWBinaryData::icon_arrow_fill_up_svgSize);
    return drawing.get();
}

const juce::Drawable* iconArrowFillDown()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_arrow_fill_down_svg, KWBinaryData::icon_arrow_fill_down_svgSize);
    return drawing.get();
}

const juce::Drawable* iconMidiSocket (bool offWhite)
{
    // The asset marked on serves true and the one marked off serves false. Here the flag separates
    // two shades of white, not a lit face from a dim one.
    static const auto drawings = makeVariants (KWBinaryData::icon_midi_socket_on_svg, KWBinaryData::icon_midi_socket_on_svgSize, KWBinaryData::icon_midi_socket_off_svg, KWBinaryData::icon_midi_socket_off_svgSize);
    return drawings.pick (offWhite);
}

const juce::Drawable* iconKeyboardArrowRight (bool pressed)
{
    // Both faces are made together, so the first press of the tab finds the lit face ready instead
    // of parsing it while the mouse is down.
    static const auto drawings = makeVariants (KWBinaryData::icon_keyboard_arrow_right_pressed_svg, KWBinaryData::icon_keyboard_arrow_right_pressed_svgSize, KWBinaryData::icon_keyboard_arrow_right_normal_svg, KWBinaryData::icon_keyboard_arrow_right_normal_svgSize);
    return drawings.pick (pressed);
}

const juce::Drawable* iconKeyboardArrowLeft (bool pressed)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_keyboard_arrow_left_pressed_svg, KWBinaryData::icon_keyboard_arrow_left_pressed_svgSize, KWBinaryData::icon_keyboard_arrow_left_normal_svg, KWBinaryData::icon_keyboard_arrow_left_normal_svgSize);
    return drawings.pick (pressed);
}

const juce::Drawable* iconDelete (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_delete_on_svg, KWBinaryData::icon_delete_on_svgSize, KWBinaryData::icon_delete_off_svg, KWBinaryData::icon_delete_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconDrag (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_drag_on_svg, KWBinaryData::icon_drag_on_svgSize, KWBinaryData::icon_drag_off_svg, KWBinaryData::icon_drag_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconHuman (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_human_on_svg, KWBinaryData::icon_human_on_svgSize, KWBinaryData::icon_human_off_svg, KWBinaryData::icon_human_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconRobot (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_robot_on_svg, KWBinaryData::icon_robot_on_svgSize, KWBinaryData::icon_robot_off_svg, KWBinaryData::icon_robot_off_svgSize);
    return drawings.pick (light);
}

// The flag chooses the colour, and the getter fixes the direction: the left and right chevrons are
// four drawings in all, two from each getter.
const juce::Drawable* iconChevronRight (bool active)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_chevron_right_active_svg, KWBinaryData::icon_chevron_right_active_svgSize, KWBinaryData::icon_chevron_right_inactive_svg, KWBinaryData::icon_chevron_right_inactive_svgSize);
    return drawings.pick (active);
}

const juce::Drawable* iconChevronLeft (bool active)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_chevron_left_active_svg, KWBinaryData::icon_chevron_left_active_svgSize, KWBinaryData::icon_chevron_left_inactive_svg, KWBinaryData::icon_chevron_left_inactive_svgSize);
    return drawings.pick (active);
}

const juce::Drawable* iconSequencerArrowRight (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_sequencer_arrow_right_on_svg, KWBinaryData::icon_sequencer_arrow_right_on_svgSize, KWBinaryData::icon_sequencer_arrow_right_off_svg, KWBinaryData::icon_sequencer_arrow_right_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconSequencerArrowLeft (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_sequencer_arrow_left_on_svg, KWBinaryData::icon_sequencer_arrow_left_on_svgSize, KWBinaryData::icon_sequencer_arrow_left_off_svg, KWBinaryData::icon_sequencer_arrow_left_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconInfinity (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_infinity_on_svg, KWBinaryData::icon_infinity_on_svgSize, KWBinaryData::icon_infinity_off_svg, KWBinaryData::icon_infinity_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconChordsCount()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_chords_count_svg, KWBinaryData::icon_chords_count_svgSize);
    return drawing.get();
}

const juce::Drawable* iconHiHat()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_hihat_svg, KWBinaryData::icon_hihat_svgSize);
    return drawing.get();
}

// One drawing serves every state; the cross that reacts to the mouse is iconClose, which takes a
// hover flag.
const juce::Drawable* iconCloseAlert()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_close_alert_svg, KWBinaryData::icon_close_alert_svgSize);
    return drawing.get();
}

const juce::Drawable* iconClose (bool hover)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_close_hover_svg, KWBinaryData::icon_close_hover_svgSize, KWBinaryData::icon_close_normal_svg, KWBinaryData::icon_close_normal_svgSize);
    return drawings.pick (hover);
}

const juce::Drawable* iconCopy (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_copy_on_svg, KWBinaryData::icon_copy_on_svgSize, KWBinaryData::icon_copy_off_svg, KWBinaryData::icon_copy_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconMenu()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_menu_svg, KWBinaryData::icon_menu_svgSize);
    return drawing.get();
}

const juce::Drawable* iconPadShapeWide()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_pad_shape_wide_svg, KWBinaryData::icon_pad_shape_wide_svgSize);
    return drawing.get();
}

const juce::Drawable* iconPadShapeTall()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_pad_shape_tall_svg, KWBinaryData::icon_pad_shape_tall_svgSize);
    return drawing.get();
}

// Pressed gives the dim face here, while iconSettings gives its light face when pressed, so a
// pressed flag must not be read as brightness.
const juce::Drawable* iconPads (bool pressed)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_pads_pressed_svg, KWBinaryData::icon_pads_pressed_svgSize, KWBinaryData::icon_pads_normal_svg, KWBinaryData::icon_pads_normal_svgSize);
    return drawings.pick (pressed);
}

const juce::Drawable* iconUndoSmall (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_undo_small_on_svg, KWBinaryData::icon_undo_small_on_svgSize, KWBinaryData::icon_undo_small_off_svg, KWBinaryData::icon_undo_small_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconLock (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_lock_on_svg, KWBinaryData::icon_lock_on_svgSize, KWBinaryData::icon_lock_off_svg, KWBinaryData::icon_lock_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconInfinitySmall (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_infinity_small_on_svg, KWBinaryData::icon_infinity_small_on_svgSize, KWBinaryData::icon_infinity_small_off_svg, KWBinaryData::icon_infinity_small_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconSearch (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_search_on_svg, KWBinaryData::icon_search_on_svgSize, KWBinaryData::icon_search_off_svg, KWBinaryData::icon_search_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconTrigger (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_trigger_on_svg, KWBinaryData::icon_trigger_on_svgSize, KWBinaryData::icon_trigger_off_svg, KWBinaryData::icon_trigger_off_svgSize);
    return drawings.pick (on);
}

const juce::Drawable* iconTriggerLight (bool on)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_trigger_light_on_svg, KWBinaryData::icon_trigger_light_on_svgSize, KWBinaryData::icon_trigger_light_off_svg, KWBinaryData::icon_trigger_light_off_svgSize);
    return drawings.pick (on);
}

// The bool does not turn the chevron: false still points up, only dimmer. A caller that wants the
// other direction must ask iconChevronDown.
const juce::Drawable* iconChevronUp (bool active)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_chevron_up_active_svg, KWBinaryData::icon_chevron_up_active_svgSize, KWBinaryData::icon_chevron_up_inactive_svg, KWBinaryData::icon_chevron_up_inactive_svgSize);
    return drawings.pick (active);
}

const juce::Drawable* iconChevronDown (bool active)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_chevron_down_active_svg, KWBinaryData::icon_chevron_down_active_svgSize, KWBinaryData::icon_chevron_down_inactive_svg, KWBinaryData::icon_chevron_down_inactive_svgSize);
    return drawings.pick (active);
}

const juce::Drawable* iconResize (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_resize_on_svg, KWBinaryData::icon_resize_on_svgSize, KWBinaryData::icon_resize_off_svg, KWBinaryData::icon_resize_off_svgSize);
    return drawings.pick (light);
}

const juce::Drawable* iconSettings (bool pressed)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_settings_pressed_svg, KWBinaryData::icon_settings_pressed_svgSize, KWBinaryData::icon_settings_normal_svg, KWBinaryData::icon_settings_normal_svgSize);
    return drawings.pick (pressed);
}

const juce::Drawable* iconPresetManager (bool light)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_preset_manager_on_svg, KWBinaryData::icon_preset_manager_on_svgSize, KWBinaryData::icon_preset_manager_off_svg, KWBinaryData::icon_preset_manager_off_svgSize);
    return drawings.pick (light);
}

// The flag is a press state, unlike that of iconUndoSmall, which tells on from off; the two
// getters also load different assets.
const juce::Drawable* iconUndo (bool pressed)
{
    static const auto drawings = makeVariants (KWBinaryData::icon_undo_pressed_svg, KWBinaryData::icon_undo_pressed_svgSize, KWBinaryData::icon_undo_normal_svg, KWBinaryData::icon_undo_normal_svgSize);
    return drawings.pick (pressed);
}

const juce::Drawable* iconTempo()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_tempo_svg, KWBinaryData::icon_tempo_svgSize);
    return drawing.get();
}

const juce::Drawable* iconLogo()
{
    static const auto drawing = makeDrawing (KWBinaryData::icon_logo_svg, KWBinaryData::icon_logo_svgSize);
    return drawing.get();
}

// For example, iconLogo adds 1 and iconUndo (false) adds 2, giving 3; a later iconUndo (true)
// leaves it at 3. Once the 19 single getters and the 27 two-variant getters have all been called,
// the count stays at 19 + 2 * 27 = 73.
int iconDrawingsMade()
{
    return drawingsMade.load();
}
