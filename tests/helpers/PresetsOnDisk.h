#pragma once

#include <map>
#include <set>

#include <sys/stat.h>

#include <juce_core/juce_core.h>

/** What a presets file holds, read from its text alone as any other program would read it (and
    never when it is no regular file: a fifo would block the reader): the session presets' names,
    each sequencer preset's slot and the number the root records as merged.
*/
struct PresetsOnDisk
{
    /** False when the file is missing, is no regular file or does not parse. */
    bool readable = false;
    std::multiset<juce::String> sessions;
    std::map<juce::String, int> slots;
    juce::int64 merged = 0;

    static PresetsOnDisk read (const juce::File& presetsFile)
    {
        PresetsOnDisk found;
        struct stat info;

        if (::stat (presetsFile.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return found;

        const auto root = juce::parseXML (presetsFile.loadFileAsString());

        if (root == nullptr)
            return found;

        found.readable = true;
        found.merged = root->getStringAttribute ("merged").getLargeIntValue();

        if (const auto* sessions = root->getChildByName ("SessionPresets"))
            for (const auto* preset : sessions->getChildWithTagNameIterator ("Preset"))
                found.sessions.insert (preset->getStringAttribute ("name"));

        if (const auto* sequencers = root->getChildByName ("SequencerPresets"))
            for (const auto* preset : sequencers->getChildWithTagNameIterator ("Preset"))
                found.slots[preset->getStringAttribute ("name")] = preset->getIntAttribute ("padIndex", 16);

        return found;
    }

    /** Writes a presets file of the sessions (each with the body given) and of sequencer presets
        on no slot (with empty bodies), in the file's own form, as an earlier instance would have.
    */
    static bool seed (const juce::File& presetsFile, const juce::StringArray& sessionNames, const juce::XmlElement& sessionBody, const juce::StringArray& sequencerNames)
    {
        juce::XmlElement root ("Presets");
        auto* sessions = root.createNewChildElement ("SessionPresets");

        for (const auto& name : sessionNames)
        {
            auto* preset = sessions->createNewChildElement ("Preset");
            preset->setAttribute ("name", name);
            preset->addChildElement (new juce::XmlElement (sessionBody));
        }

        auto* sequencers = root.createNewChildElement ("SequencerPresets");

        for (const auto& name : sequencerNames)
        {
            auto* preset = sequencers->createNewChildElement ("Preset");
            preset->setAttribute ("padIndex", 16);
            preset->setAttribute ("name", name);
            preset->createNewChildElement ("SequencerPreset");
        }

        root.createNewChildElement ("PadPresets");
        root.createNewChildElement ("RhythmicPresets");
        return presetsFile.getParentDirectory().createDirectory() && root.writeTo (presetsFile);
    }
};
