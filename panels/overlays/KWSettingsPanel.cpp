/*
 * Builds the settings overlay and keeps its controls in step with the MIDI manager, the dice and
 * the renderer. Clicks in the lists and combos write to the manager or the standalone services;
 * the manager's callbacks return through onMessageThread and make the lists read their rows again.
 * The two-way switches write a bound value, and the binding moves the button without a
 * notification. The inputs list, the tabs and the built-in sound switch exist only in the
 * standalone program, so shared code tests them for null. Widgets are made before the model is
 * connected, and disconnected before they are destroyed.
 */
#include "panels/overlays/KWSettingsPanel.h"

#include "processor/KWManager.h"
#include "processor/KWStandaloneServices.h"
#include "uikit/KWColours.h"
#include "uikit/KWFonts.h"
#include "uikit/KWIcons.h"
#include "uikit/KWLayout.h"

namespace
{
using KWWriteFlags::notifyOnly;
// Opaque ARGB colour shared by the list backgrounds, the switches, the close button and the shapes
// painted behind the lists.
constexpr juce::uint32 listFill = 0xff22203f;

/** The number after the two-letter prefix of a row combo's ID; -1 when there is none. */
int rowNumberOf (const juce::String& id)
{
    // "OC12" leaves "12" and gives 12; "CC" alone, or "CC-1" with its minus sign, gives -1.
    const auto digits = id.substring (2);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getIntValue() : -1;
}

/** The row component for list row `row` of `numRows`: `existing` when it is an Item, else a new
    Item drawn with `look` whose combo reports to `listener` (a component of another kind is
    deleted). Past the last row the existing component is deleted, an Item's combo unhooked first,
    and null returned.
*/
template <typename Item>
Item* reuseOrCreateRow (int row, int numRows, juce::Component* existing, juce::LookAndFeel* look, juce::ComboBox::Listener* listener)
{
    // A null component also gives null here, so a row without a component and a row with one of
    // another kind take the same path below.
    auto* item = dynamic_cast<Item*> (existing);

    if (row >= numRows)
    {
        if (item != nullptr)
            item->combo.removeListener (listener);

        delete existing;
        return nullptr;
    }

    if (item == nullptr)
    {
        // The list box hands over ownership of the component it passes in, so one that is not
        // reused has to be deleted here.
        delete existing;
        item = new Item (look);
        // Hooked up once, on creation; a reused row still has its listener from then.
        item->combo.addListener (listener);
    }

    return item;
}
} // namespace

//==================================================================================================
KWSettingsPanel::ToggleComponent::ToggleComponent (const juce::String& titleToUse, const juce::String& left, const juce::String& right)
    : title (titleToUse), leftText (left), rightText (right)
{
    // The component is the look and feel of its own button, so the knob is drawn by
    // drawToggleButton below.
    button.setLookAndFeel (this);
    // The state has already flipped when onClick runs, so a click handler reads the new position.
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
}

KWSettingsPanel::ToggleComponent::~ToggleComponent()
{
    // Detached so that the button no longer refers to this object as its look and feel while it is
    // being destroyed.
    button.setLookAndFeel (nullptr);
}

// The two captions swap colours with the state but belong to the parent, so repainting the button
// alone would leave them stale. JUCE also calls this for a toggle state set without notification,
// which covers changes coming from a bound value.
void KWSettingsPanel::ToggleComponent::Knob::buttonStateChanged()
{
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void KWSettingsPanel::ToggleComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto right = standsRight();

    g.setColour (juce::Colour (listFill));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.01f * w);

    g.setFont (fontExtraBold (0.35f * h, 0.1f));

    g.setColour (KWColours::textDim);
    // The title ends where the left caption begins, at half the width: for 400 by 40 it starts at
    // 14 and is 386 - 200 = 186 wide, ending at 200. The left caption then covers 200 to 268, the
    // knob about 277 to 315 and the right caption 320 to 388. The inner limits keep the width from
    // going negative in a very narrow component.
    g.drawFittedText (title, KWLayout::rounded (0.35f * h, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, w - 0.35f * h) - 0.5f * w), h), juce::Justification::centredLeft, 1, 1.0f);

    g.setColour (right ? KWColours::textDim : KWColours::text);
    g.drawFittedText (leftText, KWLayout::rounded (0.5f * w, 0.27f * h, 0.17f * w, 0.44f * h), juce::Justification::centredRight, 1, 1.0f);

    g.setColour (right ? KWColours::text : KWColours::textDim);
    g.drawFittedText (rightText, KWLayout::rounded (0.8f * w, 0.27f * h, 0.17f * w, 0.44f * h), juce::Justification::centredLeft, 1, 1.0f);
}

void KWSettingsPanel::ToggleComponent::resized()
{
    // Relative bounds that fit the gap between the captions, 0.67 to 0.8 of the width; change them
    // together with the rectangles in paint.
    button.setBoundsRelative (0.6915f, 0.2333f, 0.0953f, 0.5333f);
}

void KWSettingsPanel::ToggleComponent::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    const auto bw = (float) b.getWidth();
    const auto bh = (float) b.getHeight();

    g.setColour (juce::Colour (0xff2b2850));
    g.fillRoundedRectangle (0.0f, 0.0f, bw, bh, 0.5f * bh);

    // The dot keeps a margin of a tenth of the height at either end. In a 38 by 20 button it is 16
    // wide and starts at 2 when off and at 20 when on, ending at 36.
    const auto x = b.getToggleState() ? bw - 0.9f * bh : 0.1f * bh;
    g.setColour (KWColours::accent);
    g.fillEllipse (x, 0.1f * bh, 0.8f * bh, 0.8f * bh);
}

//==================================================================================================
KWSettingsPanel::MidiOutputsListItem::MidiOutputsListItem (juce::LookAndFeel* look)
{
    // The row takes the clicks beside the combo, to open or close the output.
    setInterceptsMouseClicks (false, true);
    combo.setLookAndFeel (look);

    // The item IDs are the channel numbers themselves, so a row selects its channel by ID. The
    // position is one less, which comboBoxChanged adds back.
    for (int channel = 1; channel <= 16; ++channel)
        combo.addItem ("Ch. " + juce::String (channel), channel);

    addAndMakeVisible (combo);
}

KWSettingsPanel::MidiOutputsListItem::~MidiOutputsListItem()
{
    // The look belongs to the panel and is shared by the row combos, so each row lets go of it
    // before its combo is destroyed.
    combo.setLookAndFeel (nullptr);
}

void KWSettingsPanel::MidiOutputsListItem::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    combo.setBounds (KWLayout::rounded (0.82f * w, 0.26f * h, 0.15f * w, 0.6f * h));
}

KWSettingsPanel::MidiMappingsListItem::MidiMappingsListItem (juce::LookAndFeel* look)
{
    setInterceptsMouseClicks (false, true);
    // The label lets clicks through as well, so only the combo of this row reacts to the mouse.
    label.setInterceptsMouseClicks (false, false);
    combo.setLookAndFeel (look);
    combo.addItem ("-", 1);

    // JUCE keeps ID 0 for "nothing selected" and "-" has ID 1, so the controllers start at ID 2.
    // CC7 has ID 9 and stands at position 8: a position is the controller number plus one.
    for (int controller = 0; controller < 128; ++controller)
        combo.addItem ("CC" + juce::String (controller), controller + 2);

    addAndMakeVisible (label);
    addAndMakeVisible (combo);
}

KWSettingsPanel::MidiMappingsListItem::~MidiMappingsListItem()
{
    combo.setLookAndFeel (nullptr);
}

void KWSettingsPanel::MidiMappingsListItem::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    combo.setBounds (KWLayout::rounded (0.82f * w, 0.25f * h, 0.15f * w, 0.5f * h));
    label.setBounds (KWLayout::rounded (0.03f * w, 0.25f * h, 0.63f * w, 0.5f * h));
    // Set after the bounds, because the font size follows the label's new height.
    label.setFont (fontBold (0.85f * (float) label.getHeight(), 0.1f));
}

//==================================================================================================
KWSettingsPanel::MidiInputsListModel::MidiInputsListModel (KWSettingsPanel& ownerToUse, KWMidiManager& midi)
    : owner (ownerToUse), midiManager (midi)
{
}

int KWSettingsPanel::MidiInputsListModel::getNumRows() { return midiManager.getInputs().size(); }

void KWSettingsPanel::MidiInputsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A local copy, so the range check and the reference taken below concern the same list.
    const auto inputs = midiManager.getInputs();

    // A list box may ask for a row past the end, and getReference does not check its index in a
    // release build.
    if (! juce::isPositiveAndBelow (row, inputs.size()))
        return;

    const auto& device = inputs.getReference (row);
    const auto* services = owner.getStandaloneHolder();
    // Without standalone services the device name is still painted, just without the active dot.
    const auto active = services != nullptr && services->isMidiInputEnabled (device.identifier);
    paintDeviceRow (g, device.name, active, width, height);
}

void KWSettingsPanel::MidiInputsListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const auto inputs = midiManager.getInputs();

    auto* services = owner.getStandaloneHolder();

    if (services == nullptr || ! juce::isPositiveAndBelow (row, inputs.size()))
        return;

    const auto identifier = inputs.getReference (row).identifier;
    // The new state is the opposite of what the services report now. The repaint asks them again,
    // so the dot shows the state they ended up in rather than the one requested.
    services->setMidiInputEnabled (identifier, ! services->isMidiInputEnabled (identifier));
    owner.inputsList->repaintRow (row);
}

//==================================================================================================
KWSettingsPanel::MidiOutputsListModel::MidiOutputsListModel (KWSettingsPanel& ownerToUse, KWMidiManager& midi)
    : owner (ownerToUse), midiManager (midi)
{
}

int KWSettingsPanel::MidiOutputsListModel::getNumRows() { return midiManager.getNumOutputRecords(); }

void KWSettingsPanel::MidiOutputsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, midiManager.getNumOutputRecords()))
        return;

    paintDeviceRow (g, midiManager.getOutputState (row).name, midiManager.isOutputOpen (row), width, height);
}

juce::Component* KWSettingsPanel::MidiOutputsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The row combos report to the panel itself, whose comboBoxChanged tells them apart by
    // component ID.
    auto* item = reuseOrCreateRow<MidiOutputsListItem> (row, getNumRows(), existing, &owner.rowComboLook, &owner);

    if (item == nullptr)
        return nullptr;

    // A reused item is re-targeted: its ID names the row it now shows.
    item->combo.setComponentID ("OC" + juce::String (row));
    // Set without a notification: otherwise filling in a row would run comboBoxChanged and write
    // the channel back to the manager.
    item->combo.setSelectedId (midiManager.getOutputState (row).channel, juce::dontSendNotification);
    return item;
}

void KWSettingsPanel::MidiOutputsListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // A device that refuses to open leaves the row without its dot; the next click tries again.
    midiManager.setOutputEnabled (row, ! midiManager.isOutputOpen (row));
    owner.outputsList->repaintRow (row);
}

//==================================================================================================
KWSettingsPanel::MidiMappingsListModel::MidiMappingsListModel (KWSettingsPanel& ownerToUse)
    : owner (ownerToUse)
{
}

// Fills a mapping row afresh whenever the list box updates its content, which is how a controller
// changed elsewhere reaches a visible combo.
juce::Component* KWSettingsPanel::MidiMappingsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* item = reuseOrCreateRow<MidiMappingsListItem> (row, getNumRows(), existing, &owner.rowComboLook, &owner);

    if (item == nullptr)
        return nullptr;

    // The number is the action's row, not a controller: the combo with ID "CC3" belongs to the
    // fourth action, whichever controller it shows.
    item->combo.setComponentID ("CC" + juce::String (row));
    item->label.setText (juce::isPositiveAndBelow (row, KWMidiManager::numActions) ? midiActionTable[(size_t) row].name : juce::String(),
                         juce::dontSendNotification);

    // Controllers 0 to 127 select the position one higher, so 64 selects position 65; a value of
    // 128 or more means no controller and selects "-" at position 0.
    const auto controller = owner.midiManager.getControllerForAction (row);
    item->combo.setSelectedItemIndex (controller < 128 ? controller + 1 : 0, juce::dontSendNotification);
    return item;
}

//==================================================================================================
KWSettingsPanel::KWSettingsPanel (KWManager& managerToUse)
    : standalone (KWStandaloneServices::isStandaloneProgram())
    , manager (managerToUse)
    , midiManager (managerToUse.midiManager)
{
    titleLabel = std::make_unique<juce::Label> ("titleLabel", "SETTINGS");
    titleLabel->setColour (juce::Label::textColourId, KWColours::text);
    titleLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*titleLabel);

    ccChannelLabel = std::make_unique<juce::Label> ("ccChannelLabel", "MIDI CC Channel");
    ccChannelLabel->setColour (juce::Label::textColourId, KWColours::textDim);
    ccChannelLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*ccChannelLabel);

    comboLook.darkFace = true;
    // Position 0 is "OMNI" and position n is channel n. The manager's ccChannel holds this
    // position, while the item IDs are one higher because ID 0 is reserved.
    ccChannelCombo = std::make_unique<juce::ComboBox> ("ccChannel");
    ccChannelCombo->setLookAndFeel (&comboLook);
    ccChannelCombo->addListener (this);
    ccChannelCombo->addItem ("OMNI", 1);

    for (int channel = 1; channel <= 16; ++channel)
        ccChannelCombo->addItem (juce::String (channel), channel + 1);

    refreshChannelCombo();
    addAndMakeVisible (*ccChannelCombo);

    // The list box keeps a plain pointer to its model, so the model is made first and has to
    // outlive the list.
    outputsModel = std::make_unique<MidiOutputsListModel> (*this, midiManager);
    outputsList = std::make_unique<juce::ListBox> ("midiOutputs", outputsModel.get());
    setUpList (*outputsList, juce::Colour (listFill), KWColours::accent);

    if (standalone)
    {
        inputsModel = std::make_unique<MidiInputsListModel> (*this, midiManager);
        inputsList = std::make_unique<juce::ListBox> ("midiInputs", inputsModel.get());
        setUpList (*inputsList, juce::Colours::transparentBlack, KWColours::background);

        deviceTabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
        // The false argument leaves the list in its unique_ptr: the tabs show it but do not delete
        // it.
        deviceTabs->addTab ("MIDI CC Inputs", juce::Colours::transparentBlack, inputsList.get(), false);
        deviceTabs->addTab ("MIDI Outputs", juce::Colours::transparentBlack, outputsList.get(), false);
        deviceTabs->setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::transparentBlack);
        deviceTabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
        deviceTabs->getTabbedButtonBar().setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colours::transparentBlack);
        // Opens on the outputs; the first tab added would otherwise stay in front.
        deviceTabs->setCurrentTabIndex (1);
        deviceTabs->setLookAndFeel (&devicesTabsLook);
        addAndMakeVisible (*deviceTabs);
    }
    else
    {
        externalOutputsLabel = std::make_unique<juce::Label> ("externalOutputsLabel", "External MIDI Outputs");
        externalOutputsLabel->setColour (juce::Label::textColourId, KWColours::textDim);
        externalOutputsLabel->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*externalOutputsLabel);
        addAndMakeVisible (*outputsList);
    }

    mappingsLabel = std::make_unique<juce::Label> ("mappingsLabel", "MIDI CC Mappings");
    mappingsLabel->setColour (juce::Label::textColourId, KWColours::textDim);
    mappingsLabel->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (*mappingsLabel);

    mappingsModel = std::make_unique<MidiMappingsListModel> (*this);
    mappingsList = std::make_unique<juce::ListBox> ("midiMappings", mappingsModel.get());
    setUpList (*mappingsList, juce::Colour (listFill), KWColours::settingsBackground.brighter (0.05f));
    addAndMakeVisible (*mappingsList);

    buttonLook.largeText = true;
    resetButton = std::make_unique<juce::TextButton> ("Reset");
    clearButton = std::make_unique<juce::TextButton> ("Clear");

    for (auto* button : { resetButton.get(), clearButton.get() })
    {
        button->setLookAndFeel (&buttonLook);
        addAndMakeVisible (*button);
    }

    // Changing the mappings does not by itself alter the combos. updateContent makes the list box
    // refresh its visible rows, and each reads its controller again.
    resetButton->onClick = [this]
    {
        midiManager.resetMappings();
        mappingsList->updateContent();
    };

    clearButton->onClick = [this]
    {
        midiManager.clearMappings();
        mappingsList->updateContent();
    };

    keyboardModeSwitch = std::make_unique<ToggleComponent> ("Keyboard Mode", "Absolute", "Relative");
    // "Absolute" is the left position and the stored value is true for absolute, hence the
    // negation here and again in connectModel.
    keyboardModeSwitch->getButton().onClick = [this]
    { manager.dice.absoluteChordRoot.setValue (! keyboardModeSwitch->standsRight(), notifyOnly); };
    addAndMakeVisible (*keyboardModeSwitch);

    if (standalone)
    {
        builtInSoundSwitch = std::make_unique<ToggleComponent> ("Built-in Sound", "ON", "OFF");
        // "ON" is on the left, so the synth is enabled while the switch does not stand right.
        builtInSoundSwitch->getButton().onClick = [this]
        { manager.renderer.synthIsEnabled.setValue (! builtInSoundSwitch->standsRight(), notifyOnly); };
        addAndMakeVisible (*builtInSoundSwitch);
    }

    closeButton = std::make_unique<KWRoundDrawableButton> (iconClose (true), iconClose (false));
    closeButton->setName ("closeButton");
    closeButton->setColours (juce::Colour (0xff32305d), juce::Colour (listFill));
    addAndMakeVisible (*closeButton);

    // Follows the creation of the switches, which the bound callbacks use; the built-in sound
    // switch is bound only if it exists by now.
    connectModel();
    // Registered last, because the manager's callbacks use the lists and the channel combo without
    // testing whether they have been made.
    midiManager.addListener (this);
}

KWSettingsPanel::~KWSettingsPanel()
{
    // The manager and the bound values are cut off first, so that no callback reaches a widget
    // already destroyed below.
    midiManager.removeListener (this);
    unbindAll();

    closeButton.reset();
    titleLabel.reset();

    // The tabs let go of the two lists before tabs and lists are destroyed one after the other.
    if (deviceTabs != nullptr)
        deviceTabs->clearTabs();

    deviceTabs.reset();
    // Each list goes before its model, since it holds a plain pointer to it.
    inputsList.reset();
    inputsModel.reset();
    outputsList.reset();
    outputsModel.reset();
    mappingsLabel.reset();
    mappingsList.reset();
    mappingsModel.reset();
    ccChannelLabel.reset();

    ccChannelCombo->removeListener (this);
    ccChannelCombo.reset();
    externalOutputsLabel.reset();
    resetButton.reset();
    clearButton.reset();
    builtInSoundSwitch.reset();
    keyboardModeSwitch.reset();
}

// Closes the loop of the switches: a click writes the value, and the binding sets the button
// without a notification, so the update does not run onClick and write the value a second time.
void KWSettingsPanel::connectModel()
{
    // Bound rather than read once, so a loaded state or preset moves the switches of an open
    // panel. The values deliver on the message thread, whoever wrote them.
    manager.dice.absoluteChordRoot.bind (this, [this] (bool absolute)
                                         { keyboardModeSwitch->getButton().setToggleState (! absolute, juce::dontSendNotification); });

    if (builtInSoundSwitch != nullptr)
        manager.renderer.synthIsEnabled.bind (this, [this] (bool on)
                                              { builtInSoundSwitch->getButton().setToggleState (! on, juce::dontSendNotification); });
}

// May return null; the inputs model tests for that before each use.
KWStandaloneServices* KWSettingsPanel::getStandaloneHolder() const noexcept
{
    return manager.getStandaloneServices();
}

// On the message thread the work is done before this returns. From another thread it is only
// posted, so the caller cannot count on updated widgets afterwards.
void KWSettingsPanel::onMessageThread (std::function<void()> work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }

    // Work posted for a panel that is gone by the time the message arrives is dropped, since it
    // would use the panel's widgets.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KWSettingsPanel> (this), work = std::move (work)]
                                     {
        if (safe != nullptr)
            work(); });
}

void KWSettingsPanel::refreshChannelCombo()
{
    // The stored channel is the position itself: 0 selects "OMNI", 10 selects channel 10. No
    // notification is sent, so the value just read is not written back.
    ccChannelCombo->setSelectedItemIndex ((int) midiManager.ccChannel.load(), juce::dontSendNotification);
}

void KWSettingsPanel::setUpList (juce::ListBox& list, juce::Colour background, juce::Colour thumb)
{
    list.setColour (juce::ListBox::backgroundColourId, background);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, thumb);
}

//==================================================================================================
void KWSettingsPanel::comboBoxChanged (juce::ComboBox* combo)
{
    // The channel combo is recognised by its address; the row combos are created and re-targeted
    // by the list boxes, so the prefix and number of their IDs identify them.
    if (combo == ccChannelCombo.get())
    {
        // Nothing selected (the combo was cleared) leaves the channel as it is.
        if (const auto index = combo->getSelectedItemIndex(); juce::isPositiveAndNotGreaterThan (index, 16))
            midiManager.ccChannel.store ((std::uint8_t) index);

        return;
    }

    const auto id = combo->getComponentID();
    const auto row = rowNumberOf (id);

    if (id.startsWith ("CC"))
    {
        // CC7 at position 8 gives 7. "-" at position 0 gives -1, which becomes 255 in eight bits,
        // outside the 0 to 127 that a row shows as a controller.
        const auto controller = (std::uint8_t) (combo->getSelectedItemIndex() - 1);

        // Also catches the -1 that rowNumberOf returns for an ID without a number.
        if (row < 0 || row >= KWMidiManager::numActions)
            return;

        // The action that held the controller lost it: its row must show "-".
        if (midiManager.setMapping (row, controller) != KWMidiManager::none)
            mappingsList->updateContent();
    }
    else if (id.startsWith ("OC"))
    {
        // Positions count from 0 and channels from 1, so the tenth item, at position 9, sets
        // channel 10.
        midiManager.setOutputChannel (row, combo->getSelectedItemIndex() + 1);
    }
}

void KWSettingsPanel::midiInputsChanged()
{
    onMessageThread ([this]
                     {
        // Reads the CC channel again as well as the devices. If this moves the selection,
        // comboBoxChanged runs later and stores the position the combo then shows.
        ccChannelCombo->setSelectedItemIndex ((int) midiManager.ccChannel.load(), juce::sendNotificationAsync);

        // Null in the plug-ins, which have no inputs list.
        if (inputsList != nullptr)
            inputsList->updateContent(); });
}

// Outputs may have appeared or gone, so the list box has to ask for the row count again and give
// each visible row its current ID and channel.
void KWSettingsPanel::midiOutputsChanged()
{
    onMessageThread ([this]
                     { outputsList->updateContent(); });
}

// Makes the visible rows read their controllers again, including those changed from outside this
// panel.
void KWSettingsPanel::midiMappingsChanged()
{
    onMessageThread ([this]
                     { mappingsList->updateContent(); });
}

//==================================================================================================
void KWSettingsPanel::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    using Item = juce::FlexItem;
    // A centred item is not stretched across the column, so it needs a width of its own; items
    // made by the full helper have none and take the whole width.
    const auto centred = Item::AlignSelf::center;
    auto spacer = [] (float height)
    { return Item().withHeight (height); };
    auto full = [] (juce::Component& c, float height)
    { return Item (c).withHeight (height); };
    auto centredItem = [&] (juce::Component& c, float height, float width)
    { return Item (c).withHeight (height).withWidth (width).withAlignSelf (centred); };

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;

    column.items.add (spacer (0.04f * H));
    column.items.add (full (*titleLabel, 0.025f * H));
    column.items.add (spacer (0.03f * H));
    column.items.add (full (*ccChannelLabel, 0.022f * H));
    column.items.add (spacer (0.01f * H));
    column.items.add (centredItem (*ccChannelCombo, 0.05f * H, 0.8f * W));

    if (standalone)
    {
        column.items.add (spacer (0.03f * H));
        column.items.add (centredItem (*deviceTabs, 0.21f * H, 0.94f * W));
    }
    else
    {
        column.items.add (spacer (5.0f));
        column.items.add (centredItem (*externalOutputsLabel, 0.04f * H, 0.94f * W));
        column.items.add (spacer (2.0f));
        column.items.add (centredItem (*outputsList, 0.16f * H, 0.94f * W));
    }

    column.items.add (spacer (0.01f * H));
    column.items.add (centredItem (*mappingsLabel, 0.04f * H, 0.94f * W));
    column.items.add (spacer (0.01f * H));
    // The one flexible item: it takes the height the others leave. At a height of 1000 they use
    // 637 in the standalone program, leaving 363, and 534 in the plug-ins, leaving 466.
    column.items.add (Item (*mappingsList).withFlex (1.0f).withWidth (0.94f * W).withAlignSelf (centred));
    column.items.add (spacer (0.02f * H));
    column.items.add (centredItem (*keyboardModeSwitch, 0.05f * H, 0.94f * W));

    if (standalone)
    {
        column.items.add (spacer (0.02f * H));
        column.items.add (centredItem (*builtInSoundSwitch, 0.05f * H, 0.94f * W));
    }

    column.items.add (spacer (0.02f * H));
    // Everything below reads the bounds set here, for fonts, row heights and the close button, so
    // it has to come after this call.
    column.performLayout (getLocalBounds());

    titleLabel->setFont (fontBold ((float) titleLabel->getHeight(), 0.1f));

    const auto title = titleLabel->getBounds();
    const auto h = title.getHeight();
    // The button is half a title height larger than the title line and centred on it. For a title
    // 25 high the quarter is 6, so the button is 37 square, starts 6 above the title and ends 19
    // before its right edge.
    const auto q = h / 4;
    closeButton->setBounds (title.getRight() - 2 * h - q, title.getY() - q, h + 2 * q, h + 2 * q);

    ccChannelLabel->setFont (fontBold ((float) ccChannelLabel->getHeight(), 0.1f));

    if (externalOutputsLabel != nullptr)
        externalOutputsLabel->setFont (fontBold (0.5f * (float) externalOutputsLabel->getHeight(), 0.1f));

    // Done before the row heights below are computed: a deeper tab bar leaves less height for the
    // lists inside the tabs.
    if (deviceTabs != nullptr)
        deviceTabs->setTabBarDepth ((int) (0.045f * H));

    for (auto* list : { inputsList.get(), outputsList.get() })
    {
        if (list == nullptr)
            continue;

        // Four rows fill the list: 165 high gives rows of 41. The lower limit keeps the row height
        // positive while the panel has no size yet.
        list->setRowHeight (juce::jmax (1, list->getHeight() / 4));
        list->updateContent();
    }

    mappingsLabel->setFont (fontBold (0.5f * (float) mappingsLabel->getHeight(), 0.1f));

    // "Reset" and "Clear" at the right end of the mappings caption's line.
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    // The buttons share the caption's rectangle and lie in front of the label, which was added
    // earlier, so they can still be clicked.
    buttons.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    buttons.items.add (Item (*resetButton).withWidth (0.16f * W));
    buttons.items.add (Item().withWidth (0.03f * W));
    buttons.items.add (Item (*clearButton).withWidth (0.16f * W));
    const auto caption = mappingsLabel->getBounds();
    // A tenth of the caption's height is added above and below, making the buttons 48 high on a
    // caption of 40.
    buttons.performLayout (caption.toFloat().expanded (0.0f, 0.1f * (float) caption.getHeight()));

    // Follows the panel's height rather than the list's, so the rows keep their size in both
    // layouts and the list scrolls to show the rest.
    mappingsList->setRowHeight (juce::jmax (1, (int) (0.05f * H)));
    mappingsList->updateContent();
}

juce::Rectangle<int> KWSettingsPanel::getOutputsArea() const
{
    if (deviceTabs == nullptr)
        return outputsList->getBounds();

    const auto tabs = deviceTabs->getBounds();
    // Inside the tabs the list's position is relative to them, so it is converted to panel
    // coordinates: tabs at y 207 and a list at y 45 within them give 252. The full width of the
    // tabs is used, so the area lines up with the tab bar.
    return { tabs.getX(), tabs.getY() + outputsList->getY(), tabs.getWidth(), outputsList->getHeight() };
}

void KWSettingsPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto corner = 0.01f * W;
    const auto fill = juce::Colour (listFill);

    g.setColour (juce::Colour (0xff3a386b));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.025f * W);
    g.setColour (juce::Colour (0xff272549));
    // The second fill is inset by a thousandth of the height, which leaves the first one visible
    // as a thin rim, 1 pixel at a height of 1000.
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.001f * H), 0.025f * W);

    const auto outputs = getOutputsArea().toFloat();
    // The radius never exceeds half a side, so the corner arcs do not overlap while the area is
    // very small.
    const auto cornerX = juce::jmin (0.5f * outputs.getWidth(), corner);
    const auto cornerY = juce::jmin (0.5f * outputs.getHeight(), corner);
    juce::Path outputsShape;
    // Under the tabs the front tab joins the area at its top-left corner, which stays square.
    outputsShape.addRoundedRectangle (outputs.getX(), outputs.getY(), outputs.getWidth(), outputs.getHeight(), cornerX, cornerY, ! standalone, true, true, true);
    g.setColour (fill);
    g.fillPath (outputsShape);

    // Takes its right edge from the outputs area, so both blocks end on the same vertical line.
    const auto mappings = mappingsList->getBounds().toFloat().withRight (outputs.getRight());
    g.fillRoundedRectangle (mappings, corner);

    if (! standalone)
        g.drawRoundedRectangle (outputsList->getBounds().toFloat(), corner, 2.0f);

    // The stroke has the fill's colour and is centred on the edge, so it widens the block by 1
    // pixel on each side beyond the list itself.
    g.drawRoundedRectangle (mappings, corner, 2.0f);
}

// Shared by the inputs and outputs lists. The name starts one and a half row heights in, which
// keeps room for the dot whether or not it is drawn, so names do not shift when a device is
// switched. In a row 40 high the text starts at 60 and the dot covers 26 to 38.
void KWSettingsPanel::paintDeviceRow (juce::Graphics& g, const juce::String& name, bool active, int width, int height)
{
    const auto h = (float) height;
    const auto w = (float) width;

    g.setFont (fontBold (0.5f * h, 0.1f));
    g.setColour (KWColours::text);
    g.drawText (name, juce::Rectangle<int> ((int) (1.5f * h), 0, (int) (w - 1.5f * h), height), juce::Justification::centredLeft, true);

    if (active)
    {
        g.setColour (KWColours::accent);
        g.fillEllipse (0.65f * h, 0.35f * h, 0.3f * h, 0.3f * h);
    }
}
