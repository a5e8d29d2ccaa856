#ifndef OSTREL_VIDEO_OPTIONS_H
#define OSTREL_VIDEO_OPTIONS_H

namespace Ostrel
{
    namespace Video
    {
        /**
         * Uncompressed AVI: every frame is stored as it came, so the file is large but
         * bit-exact. Mono8 frames are stored as 8-bit grey (a grey palette), colour frames as
         * BGR, colour frames with alpha as BGRA, and Mono16 frames narrowed to 8-bit grey, since
         * AVI has no 16-bit grey that players read.
         */
        struct AVIOption
        {
            /** Frames per second written into the file; must be above 0. */
            float frameRate;
            /**
             * Frame width in pixels. 0 together with height 0 takes the size of the first
             * image; a size set here scales every image to it.
             */
            unsigned int width;
            /** Frame height in pixels; 0 together with width 0 takes the first image's. */
            unsigned int height;
            /** Reserved; leave it zero. */
            unsigned int reserved[192];

            /** Options with the defaults: 15 frames per second, the first image's size. */
            AVIOption() : frameRate(15.0f), width(0), height(0), reserved() {}
        };

        /**
         * Motion-JPEG AVI: every frame is a JPEG picture of its own, so any frame can be
         * cut or read alone. Mono frames become grey JPEG pictures, colour frames YCbCr 4:2:0.
         */
        struct MJPGOption
        {
            /** Frames per second written into the file; must be above 0. */
            float frameRate;
            /** JPEG quality from 1 (smallest file) to 100 (best picture), as in JPEG files. */
            unsigned int quality;
            /**
             * Frame width in pixels. 0 together with height 0 takes the size of the first
             * image; a size set here scales every image to it.
             */
            unsigned int width;
            /** Frame height in pixels; 0 together with width 0 takes the first image's. */
            unsigned int height;
            /** Reserved; leave it zero. */
            unsigned int reserved[192];

            /** Options with the defaults: 15 frames per second, quality 75, the first image's size. */
            MJPGOption() : frameRate(15.0f), quality(75), width(0), height(0), reserved() {}
        };

        /**
         * H.264 in an AVI or MP4 file. crf chooses the picture quality and bitrate caps the
         * data rate it may take, so the file is as small as the quality allows but never
         * busier than the cap. Width and height must be even.
         */
        struct H264Option
        {
            /** Frames per second written into the file; must be above 0. */
            float frameRate;
            /**
             * Frame width in pixels, even. 0 together with height 0 takes the size of the
             * first image; a size set here scales every image to it.
             */
            unsigned int width;
            /** Frame height in pixels, even; 0 together with width 0 takes the first image's. */
            unsigned int height;
            /** The most bits per second the video may take; 0 sets no cap. */
            unsigned int bitrate;
            /** true writes an MP4 file, false an AVI file. */
            bool useMP4;
            /** Constant rate factor from 0 (lossless) to 51 (smallest file); 23 looks good. */
            unsigned int crf;
            /** Reserved; leave it zero. */
            unsigned int reserved[256];

            /**
             * Options with the defaults: 15 frames per second, the first image's size, at most
             * 1000000 bits per second, crf 23, an AVI file.
             */
            H264Option()
                : frameRate(15.0f), width(0), height(0), bitrate(1000000), useMP4(false), crf(23), reserved()
            {
            }
        };
    } // namespace Video
} // namespace Ostrel

#endif
