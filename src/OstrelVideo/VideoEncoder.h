#ifndef OSTREL_VIDEO_VIDEO_ENCODER_H
#define OSTREL_VIDEO_VIDEO_ENCODER_H

#include <cstdint>
#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include "RecordingSettings.h"

namespace Ostrel
{
    namespace Video
    {
        /** The picture every frame of one recording is encoded from: its layout and size. */
        struct VideoFormat
        {
            AVPixelFormat inputFormat = AV_PIX_FMT_NONE;
            int width = 0;
            int height = 0;
        };

        /** Receives the encoded frames; the packet's time stamps are in the encoder's time base. */
        using PacketSink = std::function<void(AVPacket*)>;

        /**
         * Turns pictures of one VideoFormat into the packets of one codec. A recording that is
         * split into several files restarts its encoder for each, so that every file begins
         * with a frame that decodes on its own.
         */
        class VideoEncoder
        {
          public:
            virtual ~VideoEncoder() = default;

            /** The codec's description for the file's stream. */
            virtual const AVCodecParameters& StreamParameters() const = 0;

            /** Time stamps of the packets count in this unit: one frame. */
            virtual AVRational TimeBase() const = 0;

            /**
             * Encodes the next frame; picture is in the recording's VideoFormat. Gives the
             * sink every packet that is ready, none or several for an encoder that reorders.
             */
            virtual void Encode(AVFrame& picture, const PacketSink& sink) = 0;

            /** Gives the sink the frames still held; Restart must follow before the next Encode. */
            virtual void Flush(const PacketSink& sink) = 0;

            /** Starts a new stream, for the next file: its first frame decodes on its own. */
            virtual void Restart() = 0;

            /** Frames given to Encode whose packets have not come out yet. */
            virtual int64_t FramesHeld() const = 0;
        };

        /**
         * The layout an encoder takes images of the given layout in: the codec's own, or the
         * closest to the image's that it stores without loss.
         */
        AVPixelFormat EncoderInputFormat(VideoCodec codec, AVPixelFormat imageFormat);

        /** The encoder of a recording's codec, for pictures of format. */
        std::unique_ptr<VideoEncoder> CreateEncoder(const RecordingSettings& settings, const VideoFormat& format);

        // One per codec, in their own files.
        std::unique_ptr<VideoEncoder> CreateUncompressedEncoder(const RecordingSettings& settings, const VideoFormat& format);
        std::unique_ptr<VideoEncoder> CreateMotionJpegEncoder(const RecordingSettings& settings, const VideoFormat& format);
        std::unique_ptr<VideoEncoder> CreateH264Encoder(const RecordingSettings& settings, const VideoFormat& format);
    } // namespace Video
} // namespace Ostrel

#endif
