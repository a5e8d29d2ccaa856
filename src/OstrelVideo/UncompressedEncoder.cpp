#include <cstring>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "IntraFrameEncoder.h"
#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
            /**
             * Uncompressed frames, stored as Windows bitmaps are: BGR, BGRA, and 8-bit grey as
             * indices into a grey palette, which every AVI player shows.
             */
            class UncompressedEncoder : public IntraFrameEncoder
            {
              public:
                UncompressedEncoder(const RecordingSettings& settings, const VideoFormat& format)
                    : IntraFrameEncoder(settings, format, AV_CODEC_ID_RAWVIDEO), m_height(format.height)
                {
                    switch (format.inputFormat)
                    {
                    case AV_PIX_FMT_GRAY8:
                        m_parameters->format = AV_PIX_FMT_PAL8;
                        m_parameters->bits_per_coded_sample = 8;
                        break;
                    case AV_PIX_FMT_BGRA:
                        m_parameters->format = AV_PIX_FMT_BGRA;
                        m_parameters->bits_per_coded_sample = 32;
                        break;
                    default:
                        m_parameters->format = AV_PIX_FMT_BGR24;
                        m_parameters->bits_per_coded_sample = 24;
                        break;
                    }
                    m_rowBytes = static_cast<size_t>(format.width) * (m_parameters->bits_per_coded_sample / 8);
                    // Bitmap rows start on 4-byte boundaries.
                    m_stride = (m_rowBytes + 3) & ~size_t(3);
                }

                void Encode(AVFrame& picture, const PacketSink& sink) override
                {
                    PacketPtr packet = NewPacket(m_stride * m_height);
                    for (int row = 0; row < m_height; ++row)
                    {
                        unsigned char* target = packet->data + row * m_stride;
                        std::memcpy(target, picture.data[0] + static_cast<ptrdiff_t>(row) * picture.linesize[0], m_rowBytes);
                        std::memset(target + m_rowBytes, 0, m_stride - m_rowBytes);
                    }
                    if (m_parameters->format == AV_PIX_FMT_PAL8)
                    {
                        AttachGreyPalette(packet.get());
                    }
                    Deliver(std::move(packet), sink);
                }

              private:
                // The muxer writes the palette of a file's first frame into its header, and
                // stores it again only where it changes; every frame carries it, so that the
                // file after a split gets it too.
                static void AttachGreyPalette(AVPacket* packet)
                {
                    uint8_t* palette = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
                    if (palette == nullptr)
                    {
                        ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
                    }
                    for (uint32_t grey = 0; grey < 256; ++grey)
                    {
                        AV_WL32(palette + 4 * grey, 0xFF000000u | grey * 0x010101u);
                    }
                }

                int m_height;
                size_t m_rowBytes = 0;
                size_t m_stride = 0;
            };
        } // namespace

        std::unique_ptr<VideoEncoder> CreateUncompressedEncoder(const RecordingSettings& settings, const VideoFormat& format)
        {
            return std::make_unique<UncompressedEncoder>(settings, format);
        }
    } // namespace Video
} // namespace Ostrel
