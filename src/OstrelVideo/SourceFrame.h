#ifndef OSTREL_VIDEO_SOURCE_FRAME_H
#define OSTREL_VIDEO_SOURCE_FRAME_H

#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "Interface/IImage.h"
#include "ImageProcessor.h"

namespace Ostrel
{
    namespace Video
    {
        /**
         * The pixels of one image as the encoders see them: FFmpeg's name of their layout,
         * first byte, row stride and size. The image's bytes stay readable while this lives,
         * even if the caller releases the image meanwhile.
         */
        struct SourceFrame
        {
            AVPixelFormat format = AV_PIX_FMT_NONE;
            const unsigned char* data = nullptr;
            int stride = 0;
            int width = 0;
            int height = 0;
            ImagePixelView view;
        };

        /**
         * Takes the pixels of an image to append, refusing with a clear message an empty
         * handle and an image without pixels. An image in a format the encoders do not take
         * (Bayer, packed, 10 or 12 bits, YCbCr, ...) is converted by the image processor to
         * RGB8, or to Mono8 if it is grey; one it cannot convert is refused. The processor is
         * made when an image first needs it.
         */
        SourceFrame TakeSourceFrame(const ImagePtr& image, std::unique_ptr<ImageProcessor>& processor);

        /** Whether a layout carries colour (false for grey). */
        bool IsColour(AVPixelFormat format);

        /** Whether a layout carries an alpha channel. */
        bool HasAlpha(AVPixelFormat format);
    } // namespace Video
} // namespace Ostrel

#endif
