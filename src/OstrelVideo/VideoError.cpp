/*
 * Turns failures into the SDK's exception. CheckFFmpeg lets non-negative FFmpeg results pass and
 * throws on negative ones through ThrowVideoError, using FFmpegErrorText for FFmpeg's own words.
 */
#include "VideoError.h"

extern "C" {
#include <libavutil/error.h>
}

#include "OstrelException.h"

namespace Ostrel
{
    namespace Video
    {
        void ThrowVideoError(Error code, const std::string& message)
        {
            OSTREL_THROW(code, message.c_str());
        }

        std::string FFmpegErrorText(int result)
        {
            // Zero-filled so that the returned text is always terminated.
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, text, sizeof text);
            return text;
        }

        void CheckFFmpeg(int result, Error code, const std::string& doing)
        {
            if (result < 0)
            {
                ThrowVideoError(code, doing + ": " + FFmpegErrorText(result) + ".");
            }
        }
    } // namespace Video
} // namespace Ostrel
