#pragma once

#include <functional>
#include <utility>

#include <juce_core/juce_core.h>

#include "core/KWAtomicFile.h"

/** While it lives, every read through KWAtomicFile of a file that fails() picks fails as an
    unreadable file's would (a file another account owns, an I/O error), which root cannot be
    shown otherwise; other files read as usual.
*/
class ScopedReadFailure
{
public:
    explicit ScopedReadFailure (std::function<bool (const juce::File&)> fails)
    {
        KWAtomicFile::setReadOverrideForTesting ([fails = std::move (fails)] (const juce::File& f, juce::MemoryBlock& bytes)
                                                 {
            bytes.reset();

            if (fails (f))
                return KWAtomicFile::ReadStatus::unreadable;

            if (! f.exists())
                return KWAtomicFile::ReadStatus::absent;

            return f.loadFileAsData (bytes) ? KWAtomicFile::ReadStatus::read : KWAtomicFile::ReadStatus::unreadable; });
    }

    /** The one file. */
    explicit ScopedReadFailure (const juce::File& failing)
        : ScopedReadFailure ([failing] (const juce::File& f)
                             { return f == failing; }) {}

    /** Every file whose name starts so. */
    static ScopedReadFailure ofNamesStartingWith (const juce::String& prefix)
    {
        return ScopedReadFailure ([prefix] (const juce::File& f)
                                  { return f.getFileName().startsWith (prefix); });
    }

    ~ScopedReadFailure() { KWAtomicFile::setReadOverrideForTesting (nullptr); }

    JUCE_DECLARE_NON_COPYABLE (ScopedReadFailure)
};
