#include <memory>
#include <string>

#include <turbojpeg.h>

#include "IntraFrameEncoder.h"
#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
            struct CompressorFree
            {
                void operator()(void* compressor) const
                {
                    tjDestroy(compressor);
                }
            };

            int TurboJpegFormat(AVPixelFormat format)
            {
                switch (format)
                {
                case AV_PIX_FMT_GRAY8:
                    return TJPF_GRAY;
                case AV_PIX_FMT_RGB24:
                    return TJPF_RGB;
                case AV_PIX_FMT_BGR24:
                    return TJPF_BGR;
                case AV_PIX_FMT_RGBA:
                    return TJPF_RGBX;
                default:
                    return TJPF_BGRX;
                }
            }

            /**
             * Every frame a JPEG picture made by libjpeg-turbo, so that quality means what it
             * means in JPEG files. Grey images become grey pictures; colour is stored as YCbCr
             * 4:2:0, the form every Motion-JPEG player takes.
             */
            class MotionJpegEncoder : public IntraFrameEncoder
            {
              public:
                MotionJpegEncoder(const RecordingSettings& settings, const VideoFormat& format)
                    : IntraFrameEncoder(settings, format, AV_CODEC_ID_MJPEG),
                      m_compressor(tjInitCompress()),
                      m_quality(static_cast<int>(settings.jpegQuality)),
                      m_format(format),
                      m_pixelFormat(TurboJpegFormat(format.inputFormat)),
                      m_subsampling(m_pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420),
                      // The fast DCT costs picture quality only where little is lost anyway:
                      // libjpeg-turbo advises the exact one from quality 90 up.
                      m_flags(TJFLAG_NOREALLOC | (m_quality < 90 ? TJFLAG_FASTDCT : 0)),
                      m_bufferSize(tjBufSize(format.width, format.height, m_subsampling))
                {
                    if (!m_compressor)
                    {
                        ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
                    }
                    m_parameters->format = m_pixelFormat == TJPF_GRAY ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUVJ420P;
                    m_parameters->color_range = AVCOL_RANGE_JPEG;
                    m_parameters->bits_per_coded_sample = 24;
                }

                void Encode(AVFrame& picture, const PacketSink& sink) override
                {
                    // Straight into the packet: it is as large as libjpeg-turbo's worst case,
                    // so the library never has to reallocate it.
                    PacketPtr packet = NewPacket(m_bufferSize);
                    unsigned char* output = packet->data;
                    unsigned long size = m_bufferSize;
                    if (tjCompress2(m_compressor.get(), picture.data[0], m_format.width, picture.linesize[0], m_format.height,
                                    m_pixelFormat, &output, &size, m_subsampling, m_quality, m_flags) != 0)
                    {
                        ThrowVideoError(OSTREL_ERR_IM_CONVERT, std::string("Could not compress the frame as JPEG: ") +
                                                                   tjGetErrorStr2(m_compressor.get()) + ".");
                    }
                    av_shrink_packet(packet.get(), static_cast<int>(size));
                    Deliver(std::move(packet), sink);
                }

              private:
                std::unique_ptr<void, CompressorFree> m_compressor;
                int m_quality;
                VideoFormat m_format;
                int m_pixelFormat;
                int m_subsampling;
                int m_flags;
                unsigned long m_bufferSize;
            };
        } // namespace

        std::unique_ptr<VideoEncoder> CreateMotionJpegEncoder(const RecordingSettings& settings, const VideoFormat& format)
        {
            return std::make_unique<MotionJpegEncoder>(settings, format);
        }
    } // namespace Video
} // namespace Ostrel
