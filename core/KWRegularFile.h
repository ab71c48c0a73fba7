#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

/** A regular file opened without ever waiting, or why it was not: the one way the program opens
    the files it keeps, so that a fifo or a device planted at a name never blocks it and a link is
    never followed where it is refused.

    The open never waits (a fifo with no writer or no reader, a device), and only a regular file
    stays open: anything else at the name is closed at once and answered as notRegular, a link
    where links are refused as link, so a caller can tell "left alone" from a system error. The
    descriptor is close-on-exec, never becomes a controlling terminal and, unless asked otherwise,
    does blocking I/O once open. It is closed when this goes.

    Any thread but the audio thread: it touches the disk.
*/
class KWRegularFile
{
public:
    /** How a name that is a symbolic link is taken. */
    enum class Links
    {
        /** A link to a regular file stands for that file (a user may keep the presets file
            elsewhere); one to nothing, or to anything else, is refused and left as it is.
        */
        followToRegularFile,
        /** A link is refused, and neither it nor what it names is touched: for the files the
            program keeps beside its own (journals, locks, copies kept aside), never the user's.
        */
        refuse
    };

    /** What to open the file for; combined with |. */
    enum Flags : int
    {
        forReading = 1,
        forWriting = 2,
        /** Every write goes to the end (implies forWriting). */
        appending = 4,
        /** A missing file is created with the mode given (never through a link, not even where
            links may stand for their files: nothing is created where a dangling link points).
        */
        creating = 8,
        /** The descriptor keeps O_NONBLOCK once open. */
        nonBlocking = 16
    };

    /** How an open ended. */
    enum class Status
    {
        /** A regular file is open. */
        opened,
        /** Nothing is at the name (or on the way to it), and nothing was created; a link to
            nothing, where links may stand for their files and nothing is to be created.
        */
        absent,
        /** A link where links are refused, or a link to nothing where a file was to be created
            through it: neither it nor what it names was touched.
        */
        link,
        /** Something that is not a regular file is at the name (or where a link there points):
            a folder, a fifo, a device, a socket. It was not waited on, and is left as it was.
        */
        notRegular,
        /** The system refused the open; getError() says why. */
        failed
    };

    /** Opens the file: flags is a combination of Flags, mode the permissions of a file created. */
    static KWRegularFile open (const juce::File& file, int flags, Links links, mode_t mode = 0644);

    /** Nothing open: absent. */
    KWRegularFile() = default;
    KWRegularFile (KWRegularFile&& other) noexcept;
    KWRegularFile& operator= (KWRegularFile&& other) noexcept;
    /** Closes the descriptor, when open. */
    ~KWRegularFile();

    Status getStatus() const noexcept { return status; }
    bool isOpen() const noexcept { return fd >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }

    /** The open descriptor; -1 when not open (never opened, closed or released). Still owned
        by this.
    */
    int getDescriptor() const noexcept { return fd; }

    /** The errno of the open that failed: always set for failed; for link and notRegular, the
        one the system gave when it refused the open itself (ELOOP, EISDIR, ENXIO...), 0 when the
        open succeeded and the file was found to be something else. 0 when opened or absent.
    */
    int getError() const noexcept { return error; }

    /** True for notRegular when what is there is a folder. */
    bool isFolder() const noexcept { return folder; }

    /** Closes the descriptor now: 0, or the errno of a close that failed (the data written may
        not have reached the file). Nothing is open afterwards.
    */
    int close();

    /** Hands the descriptor over to the caller, who closes it; nothing is open afterwards. */
    int release() noexcept;

private:
    static KWRegularFile notOpened (const char* path, int error, Links links, bool creating);
    KWRegularFile (Status statusToUse, int errorToUse, bool isAFolder = false) noexcept;

    int fd = -1;
    Status status = Status::absent;
    int error = 0;
    bool folder = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KWRegularFile)
};
