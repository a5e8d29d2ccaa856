#ifndef OSTREL_VIDEO_SOURCE_FRAME_H
#define OSTREL_VIDEO_SOURCE_FRAME_H

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "Interface/IImage.h"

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
         * handle, an image without pixels and a pixel format the recorder cannot take.
         */
        SourceFrame TakeSourceFrame(const ImagePtr& image);

        /** Whether a layout carries colour (false for grey). */
        bool IsColour(AVPixelFormat format);

        /** Whether a layout carries an alpha channel. */
        bool HasAlpha(AVPixelFormat format);
    } // namespace Video
} // namespace Ostrel

#endif
