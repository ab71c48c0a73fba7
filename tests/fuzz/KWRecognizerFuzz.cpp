// The recognizer's file input with arbitrary WAV and AIFF contents: the profile is finite and not
// negative, the loudness is not negative, and the ranking names only scales and roots that exist,
// best first.

#include "FuzzSupport.h"

#include "core/KWTheoryTables.h"
#include "engine/KWScaleRecognizer.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static KWScaleRecognizer recognizer;

    // The first byte picks the extension, since the recognizer goes by the file's name.
    static constexpr const char* names[] = { "input.wav", "input.aiff", "input.aif", "input.WAV" };
    const auto* name = names[size > 0 ? data[0] % 4 : 0];
    if (size > 0)
    {
        ++data;
        --size;
    }

    const auto file = FuzzSupport::home().getChildFile (name);
    if (! file.replaceWithData (data, size))
        FuzzSupport::fail ("could not write the input file");

    recognizer.stopRequested = false;

    // Two threads: a long enough input runs through the pool, as a real analysis does.
    const auto analysis = recognizer.analyseFile (file.getFullPathName(), 2);
    const auto& profile = analysis.profile;

    for (auto bin : profile)
        if (! std::isfinite (bin) || bin < 0.0f)
            FuzzSupport::fail ("profile bin is not a finite non-negative number", juce::String (bin));

    if (! (analysis.loudness >= 0.0f))
        FuzzSupport::fail ("loudness is not a non-negative number", juce::String (analysis.loudness));

    const auto ranking = recognizer.rank (profile);
    for (size_t i = 0; i < ranking.size(); ++i)
    {
        const auto& result = ranking[i];
        if (result.scale < 1 || result.scale >= numScales || result.root < 0 || result.root >= numNoteNames)
            FuzzSupport::fail ("ranking names a scale or root that does not exist");
        if (i > 0 && result.distance < ranking[i - 1].distance)
            FuzzSupport::fail ("ranking is not best first");
    }

    file.deleteFile();
    return 0;
}
