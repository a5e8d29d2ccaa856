#ifndef OSTREL_VIDEO_VIDEO_ERROR_H
#define OSTREL_VIDEO_VIDEO_ERROR_H

#include <string>

#include "OstrelDefs.h"

namespace Ostrel
{
    namespace Video
    {
        /** Throws the SDK's exception with a message built at run time. */
        [[noreturn]] void ThrowVideoError(Error code, const std::string& message);

        /**
         * Throws when an FFmpeg call failed (a negative result): the message says what was being
         * done, then FFmpeg's own words for the failure.
         */
        void CheckFFmpeg(int result, Error code, const std::string& doing);

        /** FFmpeg's text for one of its error results. */
        std::string FFmpegErrorText(int result);
    } // namespace Video
} // namespace Ostrel

#endif
