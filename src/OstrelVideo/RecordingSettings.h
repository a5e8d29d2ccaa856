#ifndef OSTREL_VIDEO_RECORDING_SETTINGS_H
#define OSTREL_VIDEO_RECORDING_SETTINGS_H

#include <string>

extern "C" {
#include <libavutil/rational.h>
}

#include "VideoOptions.h"

namespace Ostrel
{
    namespace Video
    {
        enum class VideoCodec
        {
            Uncompressed,
            MotionJpeg,
            H264
        };

        enum class VideoContainer
        {
            Avi,
            Mp4
        };

        /**
         * What one recording was asked for, checked: the three option records come down to
         * this, so that the rest of the recorder never looks at them again.
         */
        struct RecordingSettings
        {
            VideoCodec codec = VideoCodec::Uncompressed;
            VideoContainer container = VideoContainer::Avi;
            /** Frames per second as an exact fraction of what the caller wrote. */
            AVRational frameRate = {15, 1};
            /** The video's size; 0 by 0 until the first image gives it. */
            unsigned int width = 0;
            unsigned int height = 0;
            /** Whether the caller set the size, and so images of another size are scaled. */
            bool scaleToSize = false;
            unsigned int jpegQuality = 75;
            unsigned int crf = 23;
            /** Bits per second the H.264 encoder may not exceed; 0 for no cap. */
            unsigned int maxBitrate = 0;
        };

        /** The largest width or height a video may have. */
        constexpr unsigned int MaxVideoSide = 16384;

        // Each checks its record and throws OSTREL_ERR_INVALID_PARAMETER with the field at
        // fault and the values it may take.
        RecordingSettings CheckOptions(const AVIOption& option);
        RecordingSettings CheckOptions(const MJPGOption& option);
        RecordingSettings CheckOptions(const H264Option& option);

        /**
         * Refuses a missing or empty file name, and one whose extension names the other
         * container: an MP4 file called .avi (or the reverse) is a mistake that players find
         * only later.
         */
        void CheckFileName(const char* fileName, VideoContainer container);

        /** Checks the size of the video against what its codec can encode. */
        void CheckVideoSize(VideoCodec codec, unsigned int width, unsigned int height);

        /** The frame rate as the shortest fraction whose value is exactly the float given. */
        AVRational FrameRateFraction(float frameRate);
    } // namespace Video
} // namespace Ostrel

#endif
