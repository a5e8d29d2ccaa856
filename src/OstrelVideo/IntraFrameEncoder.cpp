/*
 * Shared pieces of encoders that code each frame on its own. The constructor describes the stream
 * from the format, with a time base of one tick per frame. NewPacket allocates a packet with a
 * payload of the requested size. Deliver stamps a packet as the next frame in order and hands it
 * to the sink. The two deleters let unique_ptr free packets and parameters with FFmpeg's own
 * functions.
 */
#include "IntraFrameEncoder.h"

#include <climits>

#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        void IntraFrameEncoder::PacketFree::operator()(AVPacket* packet) const
        {
            av_packet_free(&packet);
        }

        void IntraFrameEncoder::ParametersFree::operator()(AVCodecParameters* parameters) const
        {
            avcodec_parameters_free(&parameters);
        }

        IntraFrameEncoder::IntraFrameEncoder(const RecordingSettings& settings, const VideoFormat& format, AVCodecID codec)
            : m_parameters(avcodec_parameters_alloc()), m_timeBase(av_inv_q(settings.frameRate))
        {
            if (!m_parameters)
            {
                ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
            m_parameters->codec_type = AVMEDIA_TYPE_VIDEO;
            m_parameters->codec_id = codec;
            m_parameters->width = format.width;
            m_parameters->height = format.height;
        }

        const AVCodecParameters& IntraFrameEncoder::StreamParameters() const
        {
            return *m_parameters;
        }

        AVRational IntraFrameEncoder::TimeBase() const
        {
            return m_timeBase;
        }

        IntraFrameEncoder::PacketPtr IntraFrameEncoder::NewPacket(size_t size)
        {
            PacketPtr packet(av_packet_alloc());
            // av_new_packet takes an int, so larger sizes are refused before the cast.
            if (!packet || size > INT_MAX || av_new_packet(packet.get(), static_cast<int>(size)) < 0)
            {
                ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
            return packet;
        }

        void IntraFrameEncoder::Deliver(PacketPtr packet, const PacketSink& sink)
        {
            // Each packet is a key frame and nothing is reordered, so pts equals dts: the third
            // packet gets 2, or 2/30 s at 30 fps.
            packet->pts = packet->dts = m_frames++;
            packet->duration = 1;
            packet->flags |= AV_PKT_FLAG_KEY;
            // PacketPtr frees the packet when Deliver returns, so the sink must be done with it by
            // then.
            sink(packet.get());
        }
    } // namespace Video
} // namespace Ostrel
