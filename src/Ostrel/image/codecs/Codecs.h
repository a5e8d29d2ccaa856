#ifndef OSTREL_IMAGE_CODECS_CODECS_H
#define OSTREL_IMAGE_CODECS_CODECS_H

// The encoders and decoders, one file each. An encoder checks its options and the image
// before it writes a byte, writes to the AtomicFile it is given and leaves Commit to its
// caller; a decoder reads from the file's bytes in memory and gives back a new image.

#include <vector>

#include "ImageFileOptions.h"
#include "ImagePtr.h"
#include "Interface/IImage.h"
#include "image/codecs/FileAccess.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        void WritePgm(const IImage& image, const PGMOption& option, AtomicFile& file);
        void WritePpm(const IImage& image, const PPMOption& option, AtomicFile& file);
        ImagePtr ReadNetpbm(const FileBytes& file);

        void WriteBmp(const IImage& image, const BMPOption& option, AtomicFile& file);
        ImagePtr ReadBmp(const FileBytes& file);

        void WriteJpeg(const IImage& image, const JPEGOption& option, AtomicFile& file);
        /** 12-bit JPEG: refused with a clear error where the JPEG library has only 8-bit samples. */
        void WriteJpeg12(const IImage& image, const JPEGOption& option, AtomicFile& file);
        ImagePtr ReadJpeg(const FileBytes& file);

        /** A JP2 file, or a bare codestream when codestream is set (.j2k, .j2c). */
        void WriteJpeg2000(const IImage& image, const JPG2Option& option, bool codestream, AtomicFile& file);
        ImagePtr ReadJpeg2000(const FileBytes& file);

        void WriteTiff(const IImage& image, const TIFFOption& option, AtomicFile& file);
        ImagePtr ReadTiff(const FileBytes& file);

        void WritePng(const IImage& image, const PNGOption& option, AtomicFile& file);
        ImagePtr ReadPng(const FileBytes& file);

        /** The image's bytes as they are, without a header. */
        void WriteRaw(const IImage& image, AtomicFile& file);

        /** The SDK's own file: images of every pixel format with their whole description. */
        void WriteContainer(const std::vector<ImagePtr>& images, AtomicFile& file);
        void WriteContainer(const IImage& image, AtomicFile& file);
        std::vector<ImagePtr> ReadContainer(const FileBytes& file);
    } // namespace ImageFiles
} // namespace Ostrel

#endif
