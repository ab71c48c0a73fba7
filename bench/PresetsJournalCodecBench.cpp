/*
 * Times decoding a journal of about 1 MB held in memory, in one well-formed shape and two
 * malformed ones. The journal is built once before the loop, and the rate is given in bytes, so
 * the three shapes can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "processor/presets/KWPresetsChanges.h"
#include "processor/presets/KWPresetsJournalCodec.h"

namespace
{
/** 1 MB of journal to decode: 0, whole entries as instances write them; 1, "TWJ1 " over and over
    with no line end; 2, headers of 32 bytes, each promising a payload up to the end.
*/
std::string journalOfKind (int64_t kind)
{
    constexpr size_t size = (size_t) 1 << 20;
    std::string bytes;

    if (kind == 0)
    {
        auto body = std::make_shared<juce::XmlElement> ("SessionPreset");
        body->createNewChildElement ("Renderer")->setAttribute ("bpm", 120);

        // Stops after the entry that reaches the size, so the journal may run slightly past 1 MB.
        // Entry numbers start at 1.
        for (int i = 0; bytes.size() < size; ++i)
        {
            auto entry = KWPresetsChanges::entry (KWPresetsChanges::Operation::add, KWSessionPreset { "preset " + juce::String (i), body });
            entry.number = i + 1;
            const auto frame = KWPresetsJournalCodec::encode (entry);
            bytes.append (static_cast<const char*> (frame.getData()), frame.getSize());
        }
    }
    else if (kind == 1)
    {
        while (bytes.size() < size)
            bytes += "TWJ1 ";
    }
    else
    {
        constexpr size_t line = 32;
        const auto count = size / line;

        for (size_t i = 0; i < count; ++i)
        {
            // The length counts the bytes of the headers that follow: the first of 32768 promises
            // 32767 * 32 = 1048544, the last 0. The zeros fill each line to 32 bytes: 5 for the
            // tag, 7 digits, a space, 18 zeros and the line end.
            const auto length = std::to_string ((count - i - 1) * line);
            bytes += "TWJ1 " + length + " " + std::string (line - 7 - length.size(), '0') + "\n";
        }

        bytes += "\n";
    }

    return bytes;
}

void JournalDecode (benchmark::State& state)
{
    const auto bytes = journalOfKind (state.range (0));

    for (auto _ : state)
    {
        bool damaged = false;
        benchmark::DoNotOptimize (KWPresetsJournalCodec::decode (bytes.data(), bytes.size(), &damaged));
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
}
} // namespace

BENCHMARK (JournalDecode)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
