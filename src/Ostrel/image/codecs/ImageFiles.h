#ifndef OSTREL_IMAGE_CODECS_IMAGEFILES_H
#define OSTREL_IMAGE_CODECS_IMAGEFILES_H

// Saving and loading image files: what Image and ImageList call. Picks the format (from the
// code, the option record, or the file name's extension and the file's first bytes), checks
// the options, and writes through an AtomicFile so that a failed save leaves nothing behind.

#include <vector>

#include "ImageFileOptions.h"
#include "ImagePtr.h"
#include "Interface/IImage.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        /** Saves an image in a format, with that format's default options. */
        void Save(const IImage& image, const char* path, ImageFileFormat format);

        /** Saves an image in the format of an option record, with its options. */
        template <class Option>
        void Save(const IImage& image, const char* path, const Option& option);

        /** Loads an image; FROM_FILE_EXT recognises the format by the file's first bytes. */
        ImagePtr Load(const char* path, ImageFileFormat format);

        /** Saves images in the SDK's own file. */
        void SaveList(const std::vector<ImagePtr>& images, const char* path);

        /** Loads every image of an SDK image file. */
        std::vector<ImagePtr> LoadList(const char* path);
    } // namespace ImageFiles
} // namespace Ostrel

#endif
