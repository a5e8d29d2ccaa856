#include "VideoEncoder.h"

namespace Ostrel
{
    namespace Video
    {
        AVPixelFormat EncoderInputFormat(VideoCodec codec, AVPixelFormat imageFormat)
        {
            switch (codec)
            {
            case VideoCodec::Uncompressed:
                // What an uncompressed AVI stores: 8-bit grey, BGR, BGRA. AVI has no 16-bit
                // grey that players read, so 16-bit grey is narrowed to 8 bits.
                switch (imageFormat)
                {
                case AV_PIX_FMT_GRAY8:
                case AV_PIX_FMT_GRAY16LE:
                    return AV_PIX_FMT_GRAY8;
                case AV_PIX_FMT_RGBA:
                case AV_PIX_FMT_BGRA:
                    return AV_PIX_FMT_BGRA;
                default:
                    return AV_PIX_FMT_BGR24;
                }
            case VideoCodec::MotionJpeg:
                // JPEG takes every 8-bit layout as it is; 16-bit grey is narrowed to 8 bits.
                return imageFormat == AV_PIX_FMT_GRAY16LE ? AV_PIX_FMT_GRAY8 : imageFormat;
            case VideoCodec::H264:
                break;
            }
            return AV_PIX_FMT_YUV420P;
        }

        std::unique_ptr<VideoEncoder> CreateEncoder(const RecordingSettings& settings, const VideoFormat& format)
        {
            switch (settings.codec)
            {
            case VideoCodec::Uncompressed:
                return CreateUncompressedEncoder(settings, format);
            case VideoCodec::MotionJpeg:
                return CreateMotionJpegEncoder(settings, format);
            case VideoCodec::H264:
                break;
            }
            return CreateH264Encoder(settings, format);
        }
    } // namespace Video
} // namespace Ostrel
