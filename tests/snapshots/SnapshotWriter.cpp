/*
 * Turns components and images into PNG files in one folder and remembers their names. The
 * component overload renders to an image, the image overload encodes it, and both end in
 * `writeFile`, which alone checks and records names. `setFolder` must come first: without a folder
 * every write returns false.
 */
#include "snapshots/SnapshotWriter.h"

#include "helpers/GuiTestKit.h"

namespace SnapshotWriter
{
namespace
{
    juce::File& folderToUse()
    {
        static juce::File folder;
        return folder;
    }

    juce::StringArray& writtenFiles()
    {
        static juce::StringArray files;
        return files;
    }

    // A second picture under one name would silently replace the first.
    juce::File freshFile (const juce::String& fileName)
    {
        if (folderToUse() == juce::File() || writtenFiles().contains (fileName + ".png"))
            return {};

        return folderToUse().getChildFile (fileName + ".png");
    }
} // namespace

void setFolder (const juce::File& folder)
{
    folderToUse() = folder;
}

bool writeFile (const juce::String& fileName, const std::function<bool (const juce::File&)>& draw)
{
    const auto file = freshFile (fileName);

    // The order matters: a file left by an earlier run is deleted first, because a
    // FileOutputStream would append to it. A failed drawing is not recorded, so its name stays
    // free.
    if (file == juce::File() || ! file.deleteFile() || ! draw (file) || ! file.existsAsFile())
        return false;

    writtenFiles().add (file.getFileName());
    return true;
}

bool write (const juce::Image& image, const juce::String& fileName)
{
    return image.isValid()
           && writeFile (fileName, [&image] (const juce::File& file)
                         {
                             juce::FileOutputStream out (file);
                             return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out); });
}

bool write (juce::Component& c, const juce::String& fileName)
{
    return write (GuiTestKit::render (c), fileName);
}

const juce::StringArray& written()
{
    return writtenFiles();
}
} // namespace SnapshotWriter
