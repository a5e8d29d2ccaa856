#ifndef OSTREL_VIDEO_FRAME_CONVERTER_H
#define OSTREL_VIDEO_FRAME_CONVERTER_H

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "SourceFrame.h"
#include "VideoEncoder.h"

struct SwsContext;

namespace Ostrel
{
    namespace Video
    {
        /**
         * Brings an image's pixels into the picture an encoder takes. An image already in the
         * encoder's layout and size is handed over in place; any other is converted (and
         * scaled) by libswscale into a picture of the converter's own.
         */
        class FrameConverter
        {
          public:
            FrameConverter();
            ~FrameConverter();

            FrameConverter(const FrameConverter&) = delete;
            FrameConverter& operator=(const FrameConverter&) = delete;

            /**
             * The picture of source in format, valid until the next call. It may point into
             * the source's pixels, so source must live as long as the picture is used.
             */
            AVFrame& Convert(const SourceFrame& source, const VideoFormat& format);

          private:
            AVFrame* m_inPlace;
            AVFrame* m_converted;
            SwsContext* m_scaler = nullptr;
            std::vector<uint8_t> m_lastRow;
        };
    } // namespace Video
} // namespace Ostrel

#endif
