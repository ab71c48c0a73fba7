#include "processor/presets/KWPresetsStatusLine.h"

#include <cstring>

namespace
{
using Code = KWPresetsStatus::Code;

/** What a status leaves: everything written (the tries start over), a lock busy for a moment,
    or a failure tried again slowly.
*/
enum class Kind
{
    written,
    busy,
    failed
};

/** Each status's line: "%f" stands for the file's name, "%r" for the reason, "%:r" for ": " and
    the reason when there is one; kept: the line stays once everything is written.
*/
struct Line
{
    Code code;
    const char* text;
    Kind kind;
    bool kept;
};

constexpr Line lines[] = {
    { Code::written, "", Kind::written, false },
    { Code::lockBusy, "Presets file busy: changes kept, written later", Kind::busy, false },
    { Code::counterBusy, "Presets counter busy: changes kept, written later", Kind::busy, false },
    { Code::lockUnusable, "Cannot lock \"%f\": %r", Kind::failed, false },
    { Code::counterUnusable, "Cannot use the counter \"%f\": %r", Kind::failed, false },
    { Code::fileUnreadable, "Presets file unreadable: \"%f\"%:r; changes kept", Kind::failed, false },
    { Code::journalsUnreadable, "Some preset changes could not be read: kept beside the file", Kind::written, false },
    { Code::notARegularFile, "Presets change file \"%f\" is not a regular file: left alone", Kind::written, false },
    { Code::fileKeptAside, "Presets file damaged: kept as \"%f\"", Kind::written, true },
    { Code::changesKeptAside, "Changes damaged: kept as \"%f\"", Kind::written, true },
    { Code::notKeptAside, "Presets file \"%f\" damaged, not kept aside: %r", Kind::failed, true },
    { Code::notJournaled, "Presets not saved: %r", Kind::failed, false },
    { Code::notWritten, "Presets not written: %r", Kind::failed, false },
};

/** The line's text with the status's fields in place, in one pass: a name or a reason that holds
    "%f" or "%r" itself is shown as it is.
*/
juce::String fill (const char* text, const KWPresetsStatus& status)
{
    juce::String out;

    for (const auto* c = text; *c != 0; ++c)
    {
        if (std::strncmp (c, "%:r", 3) == 0)
        {
            out << (status.reason.isNotEmpty() ? ": " + status.reason : juce::String());
            c += 2;
        }
        else if (c[0] == '%' && (c[1] == 'f' || c[1] == 'r'))
        {
            out << (c[1] == 'f' ? status.fileName : status.reason);
            ++c;
        }
        else
        {
            out << juce::String::charToString ((juce::juce_wchar) (unsigned char) *c);
        }
    }

    return out;
}

const Line& lineOf (Code code)
{
    for (const auto& line : lines)
        if (line.code == code)
            return line;

    return lines[0];
}
} // namespace

juce::String KWPresetsStatusLine::lineFor (const KWPresetsStatus& status)
{
    const auto& line = lineOf (status.code);

    if (status.code == Code::written)
        return keptLine;

    const auto text = fill (line.text, status);

    if (line.kept)
        keptLine = text;

    return text;
}

KWPresetsStatusLine::Said KWPresetsStatusLine::after (const KWPresetsStatus& status)
{
    // Whatever is still unwritten is tried again: soon while another instance holds a lock for a
    // moment, every second once it lasts or something cannot be used.
    switch (lineOf (status.code).kind)
    {
        case Kind::written:
            busyTries = 0;
            return { true, lineFor (status), Retry::none };

        case Kind::busy:
        {
            // Kept in the journal and tried again; said only once it lasts.
            const auto when = ++busyTries < busyRetries ? Retry::soon : Retry::slowly;

            if (busyTries < busyRetries)
                return { false, {}, when };

            return { true, lineFor (status), when };
        }

        case Kind::failed:
            break;
    }

    return { true, lineFor (status), Retry::slowly };
}
