#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "core/KWRegularFile.h"

/** Writing and reading the files the program keeps for the user, so that a write never leaves a
    file half written and a read failure is never mistaken for a missing file.

    Every write goes to a temporary file beside the target (".tonewisp-<pid>-<n>.tmp"), is flushed
    and synced to the disk, checked by its size and read back, and only then renamed over the
    target in one step. On any failure the target is exactly as it was, the
    temporary file is gone and the result says why. Temporary files left by a process that was
    killed while writing are removed by the next write into the same folder; those of a live
    process are left alone.

    A target that is a folder, or anything else but a regular file (a fifo, a device), is never
    touched: nothing is deleted or renamed over to make room for a file. Nothing is written,
    replaced or created through a link but to a regular file it names, and only where the caller
    lets links stand for their files (Links).

    Any thread but the audio thread: it touches the disk.
*/
namespace KWAtomicFile
{
/** The outcome of a write or a read: ok, or what failed as a user could read it, with the
    reason apart for callers that name the file themselves.
*/
struct Result
{
    bool ok = false;
    /** "<what> "<path>": <reason>", or a message of its own. */
    juce::String error;
    /** The system's reason alone ("No space left on device"), or the failure's own cause; the
        whole message where it has no other.
    */
    juce::String reason;

    explicit operator bool() const noexcept { return ok; }

    static Result success() { return { true, {}, {} }; }
    /** A failure whose message is its own reason. */
    static Result failure (const juce::String& message) { return { false, message, message }; }
    static Result failure (const juce::String& message, const juce::String& why) { return { false, message, why }; }
    /** "<what> "<path>": <the system's reason for error>", with that reason. */
    static Result failure (const juce::String& what, const juce::File& file, int error);
    /** "<what> "<path>": <cause>", with the cause as the reason. */
    static Result failure (const juce::String& what, const juce::File& file, const juce::String& cause);
};

/** Creates the folder and every missing folder above it. A level that another thread or process
    creates at the same moment counts as created: several instances starting for the first time
    all find the folder there.
*/
Result createFolder (const juce::File& folder);

/** How a name that is a symbolic link is taken: a link to a regular file stands for that file,
    or any link is refused (KWRegularFile::Links).
*/
using Links = KWRegularFile::Links;

/** Asked at the last moment before a write replaces its target: empty to go on, or why the
    target must not be replaced (the write then fails with that reason and leaves it as it is).
*/
using MayReplace = std::function<juce::String()>;

/** Replaces the target with the bytes, creating its folder when needed. mayReplace, when given,
    is asked once the bytes are on the disk, just before they replace the target.
*/
Result write (const juce::File& target, const void* data, size_t size, const MayReplace& mayReplace = {}, Links links = Links::followToRegularFile);

/** The same for a whole block. */
Result write (const juce::File& target, const juce::MemoryBlock& bytes, Links links = Links::followToRegularFile);

/** The same for text, written as UTF-8 without a byte-order mark. */
Result writeText (const juce::File& target, const juce::String& text);

/** What reading a file found. */
enum class ReadStatus
{
    /** Nothing of that name exists. */
    absent,
    /** The whole file was read into the block. */
    read,
    /** Something exists under that name (a file, a folder, ...) but could not be read whole. */
    unreadable
};

/** Reads a whole file. Only a name under which nothing exists reads as absent: a folder, a file
    without permission or one that fails with an I/O error is unreadable, and so is anything that
    is not a regular file (a fifo, a device), which is never waited for nor read. A link to a
    regular file reads as that file, unless links are refused: then any link is unreadable (and
    what it names never opened). reason, when given, says why a file was unreadable.
*/
ReadStatus read (const juce::File& file, juce::MemoryBlock& bytes, juce::String* reason = nullptr, Links links = Links::followToRegularFile);

/** Test seam over read(): while set, read() returns what the function returns for every file
    (it may fill the block). Pass nullptr to restore real reads. Not for use by the program.
*/
using ReadOverride = std::function<ReadStatus (const juce::File&, juce::MemoryBlock&)>;
void setReadOverrideForTesting (ReadOverride readOverride);

/** Test seam: while set, called by every write once the new bytes are on the disk beside the
    target and before they replace it (a test may end the process there). Pass nullptr to remove
    it. Not for use by the program.
*/
using BeforeReplace = std::function<void (const juce::File& target)>;
void setBeforeReplaceForTesting (BeforeReplace hook);

/** "<what> "<path>": <the system's reason>", the form of every failure these files report. */
juce::String describeError (const juce::String& what, const juce::File& file, int error);

/** Writes every byte to the descriptor, going on after interruptions; false with error set (ENOSPC
    for a write that wrote nothing) when it could not.
*/
bool writeAll (int fd, const void* data, size_t size, int& error);

/** Syncs the folder itself, so that names made, renamed or removed in it reach the disk. A
    failure loses nothing written, and is not reported.
*/
void syncFolder (const juce::File& folder);

/** Removes the temporary files of this helper in the folder whose writing process has ended.
    Called by every write; public for tests and for callers that clean up at start.
*/
void removeStaleTemporaries (const juce::File& folder);

/** True for a file name this helper gives its temporary files. */
bool isTemporaryName (const juce::String& fileName);
} // namespace KWAtomicFile
