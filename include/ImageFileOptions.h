#ifndef OSTREL_IMAGEFILEOPTIONS_H
#define OSTREL_IMAGEFILEOPTIONS_H

// The settings of each image file format. Passing one of these records to IImage::Save both
// picks the format and tells its encoder what to do; the constructor of each sets the
// defaults, so a record made and passed unchanged writes what Save with the format alone
// writes.

#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** Settings of a PNG file. */
    struct OSTREL_API PNGOption
    {
        /** Whether to write the rows interlaced (Adam7), so that a viewer can show a coarse picture early. */
        bool interlaced;
        /** The zlib compression level, 0 (none, fastest) to 9 (smallest, slowest). */
        unsigned int compressionLevel;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Not interlaced, compression level 6. */
        PNGOption() : interlaced(false), compressionLevel(6), reserved() {}
    };

    /** Settings of a PPM (colour Netpbm) file. */
    struct OSTREL_API PPMOption
    {
        /** Whether to write the samples as bytes (P6); false writes them as decimal text (P3). */
        bool binaryFile;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Binary samples. */
        PPMOption() : binaryFile(true), reserved() {}
    };

    /** Settings of a PGM (grey Netpbm) file. */
    struct OSTREL_API PGMOption
    {
        /** Whether to write the samples as bytes (P5); false writes them as decimal text (P2). */
        bool binaryFile;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Binary samples. */
        PGMOption() : binaryFile(true), reserved() {}
    };

    /** Settings of a TIFF file. */
    struct OSTREL_API TIFFOption
    {
        /**
         * How the strips are compressed. CCITT fax compression holds black-and-white images only
         * (every sample 0 or the largest value); JPEG compression holds 8-bit samples only and
         * loses detail.
         */
        TIFFCompressionMethod compression;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** LZW compression. */
        TIFFOption() : compression(OSTREL_TIFF_COMPRESS_METHOD_LZW), reserved() {}
    };

    /** Settings of a JPEG file. */
    struct OSTREL_API JPEGOption
    {
        /** Whether to write a progressive JPEG, which a viewer can show coarse first. */
        bool progressive;
        /** The quality, 1 (smallest file) to 100 (least loss). */
        unsigned int quality;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Baseline (not progressive), quality 75. */
        JPEGOption() : progressive(false), quality(75), reserved() {}
    };

    /** Settings of a JPEG 2000 file. */
    struct OSTREL_API JPG2Option
    {
        /**
         * The size of the file in percent of the image's own bytes, 1 to 99 (lossy); 100 keeps
         * every sample exactly (lossless).
         */
        unsigned int quality;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Lossy, at 16 percent of the image's bytes. */
        JPG2Option() : quality(16), reserved() {}
    };

    /** Settings of a BMP file. */
    struct OSTREL_API BMPOption
    {
        /**
         * Whether to write a colour image with a palette of at most 256 colours. An image of at
         * most 256 distinct colours keeps them exactly; one of more is reduced to a fixed
         * palette of 256 colours. Grey images always have 8-bit palette entries.
         */
        bool indexedColor_8bit;
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        /** Colour images with 24 bits per pixel. */
        BMPOption() : indexedColor_8bit(false), reserved() {}
    };

    /**
     * Settings of the SDK's own image file, which holds an image of every pixel format with its
     * whole description (size, offsets, padding, pixel format, payload type, frame ID, time
     * stamp, ...), so that Image::Load gives back exactly the image that was saved.
     */
    struct OSTREL_API SIOption
    {
        /** Kept for later settings; write zeros. */
        unsigned int reserved[16];

        SIOption() : reserved() {}
    };
} // namespace Ostrel

#endif
