#pragma once

#include <sys/types.h>

#include <juce_core/juce_core.h>

/** Which file stands at a name, or which one a descriptor holds: its device and inode, or none.
    A name is looked at itself, never through a link (a link is a file of its own), so "is the
    file at this path still the one I hold open" is ofDescriptor (fd).isAt (path).

    Any thread but the audio thread: it touches the disk.
*/
class KWFileIdentity
{
public:
    /** None: nothing there. */
    KWFileIdentity() = default;

    /** The file at the name itself, never following a link; none when nothing is there. */
    static KWFileIdentity atPath (const juce::File& file);

    /** The file the descriptor holds open; none when it holds none. */
    static KWFileIdentity ofDescriptor (int fd);

    /** True when a file was found. */
    bool exists() const noexcept { return found; }
    /** True for a regular file (not a link, folder, fifo or device). */
    bool isRegular() const noexcept;
    /** True for a symbolic link (found at a name only). */
    bool isLink() const noexcept;
    /** True for a folder. */
    bool isFolder() const noexcept;

    /** True when a file was found and the file at the name is that same file. */
    bool isAt (const juce::File& file) const;

    /** Equal when both are the same file, or both are none. */
    bool operator== (const KWFileIdentity& other) const noexcept;
    bool operator!= (const KWFileIdentity& other) const noexcept { return ! operator== (other); }

private:
    KWFileIdentity (dev_t deviceToUse, ino_t inodeToUse, mode_t typeToUse) noexcept;

    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
};
