#ifndef OSTREL_VIDEO_INTRA_FRAME_ENCODER_H
#define OSTREL_VIDEO_INTRA_FRAME_ENCODER_H

#include <memory>

#include "VideoEncoder.h"

namespace Ostrel
{
    namespace Video
    {
        /**
         * What encoders share whose every frame stands alone (uncompressed, Motion-JPEG): one
         * packet a frame, each a key frame, nothing held back, nothing to restart.
         */
        class IntraFrameEncoder : public VideoEncoder
        {
          public:
            const AVCodecParameters& StreamParameters() const override;
            AVRational TimeBase() const override;
            void Flush(const PacketSink&) override {}
            void Restart() override {}
            int64_t FramesHeld() const override
            {
                return 0;
            }

          protected:
            struct PacketFree
            {
                void operator()(AVPacket* packet) const;
            };
            using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
            struct ParametersFree
            {
                void operator()(AVCodecParameters* parameters) const;
            };

            /** Parameters of a video stream of this codec and format, for the subclass to complete. */
            IntraFrameEncoder(const RecordingSettings& settings, const VideoFormat& format, AVCodecID codec);

            /** A packet of size bytes. */
            static PacketPtr NewPacket(size_t size);

            /** Gives the sink the next frame's packet. */
            void Deliver(PacketPtr packet, const PacketSink& sink);

            std::unique_ptr<AVCodecParameters, ParametersFree> m_parameters;

          private:
            AVRational m_timeBase;
            int64_t m_frames = 0;
        };
    } // namespace Video
} // namespace Ostrel

#endif
