#ifndef OSTREL_IMAGE_CODECS_RASTER_H
#define OSTREL_IMAGE_CODECS_RASTER_H

// What the common image files hold: rows of grey, RGB or RGBA samples of 8 or 16 bits. The
// pixel formats that are such rows in memory (Mono8 to Mono16, RGB8 to RGB16, BGR8 to BGR16,
// RGBa and BGRa) are read from the pixel-format table; every other format has to be
// converted before it can go into one of these files (or be saved raw or in the SDK's own
// file, which hold anything).

#include <cstddef>
#include <cstdint>
#include <string>

#include "CameraDefs.h"
#include "Interface/IImage.h"
#include "ImagePtr.h"
#include "image/codecs/FileAccess.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        /** An image as rows of interleaved samples. */
        struct SampleLayout
        {
            unsigned channels = 0;        // 1 grey, 3 colour, 4 colour and alpha
            unsigned bytesPerSample = 0;  // 1 or 2 (native byte order in memory)
            unsigned significantBits = 0; // 8, 10, 12, 14 or 16: the samples' range
            bool blueFirst = false;       // the samples are B, G, R (, A)
        };

        /** The sample layout of a pixel format; false for a format that is no such rows. */
        bool SampleLayoutOf(PixelFormatEnums pixelFormat, SampleLayout& layout);

        /** The pixel format of red-first rows of a layout; UNKNOWN_PIXELFORMAT when there is none. */
        PixelFormatEnums PixelFormatOf(unsigned channels, unsigned significantBits);

        /** How a file wants the samples of a row. */
        struct RowForm
        {
            bool redFirst = true;       // swap blue-first images to red first
            bool bigEndian = false;     // 16-bit samples most significant byte first
            bool fullRange = false;     // 16-bit samples of fewer significant bits scaled to 0..65535
        };

        /** An image to save, its pixels held for as long as this lives. */
        class SourceImage
        {
          public:
            SourceImage(ImagePixelView view, SampleLayout layout) : m_view(std::move(view)), m_layout(layout) {}

            const SampleLayout& Layout() const { return m_layout; }
            size_t Width() const { return m_view.width; }
            size_t Height() const { return m_view.height; }
            /** Bytes of one row without padding. */
            size_t RowBytes() const { return m_view.width * m_layout.channels * m_layout.bytesPerSample; }
            /** The row as the image holds it. */
            const uint8_t* Row(size_t y) const
            {
                return static_cast<const uint8_t*>(m_view.data) + y * m_view.stride;
            }
            /** Whether a row in the given form is the image's own row, byte for byte. */
            bool RowIsAsIs(const RowForm& form) const;
            /** Writes row y in the given form to out (RowBytes() bytes). */
            void ConvertRow(size_t y, const RowForm& form, uint8_t* out) const;
            /** Row y in the given form: the image's own row, or scratch (RowBytes()) filled. */
            const uint8_t* RowIn(size_t y, const RowForm& form, uint8_t* scratch) const
            {
                if (RowIsAsIs(form))
                    return Row(y);
                ConvertRow(y, form, scratch);
                return scratch;
            }

          private:
            ImagePixelView m_view;
            SampleLayout m_layout;
        };

        /**
         * The pixels of an image that a file format is to hold.
         *
         * @param formatName The file format's name, for messages.
         * @param holds Which layouts the format holds, for the message that refuses others:
         *     it completes "<format> files hold ...".
         * @param accepts Whether the format holds a layout.
         * @throws Exception OSTREL_ERR_NO_DATA for an image without pixels;
         *     OSTREL_ERR_IM_NOT_SUPPORTED for a pixel format the file cannot hold.
         */
        SourceImage PrepareSource(
            const IImage& image, const char* formatName, const char* holds, bool (*accepts)(const SampleLayout&));

        /**
         * A new image of its own buffer, for a decoder to fill.
         *
         * @throws Exception OSTREL_ERR_OUT_OF_MEMORY when the buffer cannot be had.
         */
        ImagePtr NewImage(size_t width, size_t height, PixelFormatEnums pixelFormat);

        /** Row y of an image made by NewImage. */
        uint8_t* RowOf(const ImagePtr& image, size_t y);

        /**
         * Refuses an image size that a file claims but cannot hold: a decoded image larger
         * than maxExpansion times the file's size (the format's largest possible compression
         * ratio) is a corrupt or hostile header, refused before anything is allocated for it.
         * Images up to a modest size pass whatever the file's size, so that a plain black frame
         * of a format that compresses without bound still loads.
         *
         * @throws Exception OSTREL_ERR_IO naming the file, the format and the claimed size.
         */
        void CheckDeclaredSize(
            const FileBytes& file,
            const char* formatName,
            uint64_t width,
            uint64_t height,
            unsigned channels,
            unsigned bytesPerSample,
            uint64_t maxExpansion);

        /** Throws OSTREL_ERR_IO: the file is no valid file of the format, and why. */
        [[noreturn]] void ThrowBadFile(const FileBytes& file, const char* formatName, const std::string& why);

        /** Throws OSTREL_ERR_IM_NOT_SUPPORTED: a valid file of a kind the SDK cannot load. */
        [[noreturn]] void ThrowUnsupportedFile(const FileBytes& file, const char* formatName, const std::string& what);

        /** Throws OSTREL_ERR_INVALID_PARAMETER: an option of a format has a value outside its range. */
        [[noreturn]] void ThrowBadOption(const char* optionName, const char* field, uint64_t value, const char* range);

        /** Throws OSTREL_ERR_IO: an encoder failed while writing a file. */
        [[noreturn]] void ThrowWriteFailed(const AtomicFile& file, const char* formatName, const std::string& why);
    } // namespace ImageFiles
} // namespace Ostrel

#endif
