/*
 * An H.264 VideoEncoder on libx264 through libavcodec, built by CreateH264Encoder. The constructor
 * finds the encoder and allocates the stream parameters and one reusable packet. OpenContext then
 * configures and opens the codec context and copies its description, sequence headers included,
 * into m_parameters for the container. Encode stamps each picture with a running frame count,
 * sends it, and Drain passes every ready packet to the sink; Flush sends end of stream and drains
 * the rest. Restart drops the context and opens a fresh one with both counters back at zero.
 */
#include <algorithm>
#include <climits>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "VideoEncoder.h"
#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
            // x264's speed preset. Recording keeps up with a camera first: "veryfast" encodes
            // 1080p several times faster than x264's default "medium" at a file about a tenth
            // larger for the same picture quality.
            constexpr const char* H264Preset = "veryfast";

            /**
             * H.264 through libx264: constant rate factor for the picture quality, capped by
             * the bit rate through x264's rate buffer (capped CRF), YUV 4:2:0 in BT.601
             * limited range, the form every player takes.
             */
            class H264Encoder : public VideoEncoder
            {
              public:
                H264Encoder(const RecordingSettings& settings, const VideoFormat& format)
                    : m_settings(settings), m_format(format), m_parameters(avcodec_parameters_alloc())
                {
                    // The lookup is by name, so only libx264 is used, the encoder the preset and
                    // crf options below are set for.
                    m_codec = avcodec_find_encoder_by_name("libx264");
                    if (m_codec == nullptr)
                    {
                        // m_parameters may itself be null here; avcodec_parameters_free accepts
                        // that.
                        avcodec_parameters_free(&m_parameters);
                        ThrowVideoError(OSTREL_ERR_NOT_AVAILABLE,
                                        "This FFmpeg has no H.264 encoder (libx264): install FFmpeg's libavcodec with "
                                        "libx264, or record Motion-JPEG instead.");
                    }
                    m_packet = av_packet_alloc();
                    // The parameters allocated in the initializer list are checked only here,
                    // after the codec lookup.
                    if (m_parameters == nullptr || m_packet == nullptr)
                    {
                        // The destructor does not run for a throwing constructor, so Free releases
                        // whichever of the three was allocated.
                        Free();
                        ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
                    }
                    try
                    {
                        // OpenContext can throw after allocating m_context, so the catch below
                        // frees it along with the rest.
                        OpenContext();
                    }
                    catch (...)
                    {
                        Free();
                        throw;
                    }
                }

                ~H264Encoder() override
                {
                    Free();
                }

                const AVCodecParameters& StreamParameters() const override
                {
                    return *m_parameters;
                }

                AVRational TimeBase() const override
                {
                    // Set to 1/frameRate in OpenContext: at 30/1 the base is 1/30, so pts n falls
                    // at n/30 s.
                    return m_context->time_base;
                }

                void Encode(AVFrame& picture, const PacketSink& sink) override
                {
                    // libavcodec references the frame; the converter's next picture goes to a
                    // buffer of its own if the encoder still holds this one.
                    picture.pts = m_framesIn++;
                    CheckFFmpeg(avcodec_send_frame(m_context, &picture), OSTREL_ERR_IM_CONVERT, "Could not encode the frame as H.264");
                    Drain(sink);
                }

                void Flush(const PacketSink& sink) override
                {
                    // A null frame starts draining; after Drain meets AVERROR_EOF, this context
                    // takes no more frames until Restart opens a new one.
                    CheckFFmpeg(avcodec_send_frame(m_context, nullptr), OSTREL_ERR_IM_CONVERT, "Could not finish the H.264 stream");
                    Drain(sink);
                }

                void Restart() override
                {
                    avcodec_free_context(&m_context);
                    // Resetting the counters restarts pts at 0 and FramesHeld at 0 for the new
                    // stream.
                    m_framesIn = m_packetsOut = 0;
                    OpenContext();
                }

                int64_t FramesHeld() const override
                {
                    // Frames sent minus packets received: 10 in and 7 out gives 3 still inside the
                    // encoder.
                    return m_framesIn - m_packetsOut;
                }

              private:
                void OpenContext()
                {
                    m_context = avcodec_alloc_context3(m_codec);
                    if (m_context == nullptr)
                    {
                        ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
                    }
                    m_context->width = m_format.width;
                    m_context->height = m_format.height;
                    // Pictures passed to Encode must be in this layout and the format's size.
                    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
                    m_context->time_base = av_inv_q(m_settings.frameRate);
                    m_context->framerate = m_settings.frameRate;
                    m_context->sample_aspect_ratio = AVRational{1, 1};
                    m_context->color_range = AVCOL_RANGE_MPEG;
                    m_context->colorspace = AVCOL_SPC_SMPTE170M;
                    m_context->color_primaries = AVCOL_PRI_SMPTE170M;
                    m_context->color_trc = AVCOL_TRC_SMPTE170M;
                    // A thread count of 0 lets libavcodec pick the number of threads.
                    m_context->thread_count = 0;
                    if (m_settings.maxBitrate != 0)
                    {
                        // The rate buffer holds two seconds at the cap: short enough to keep the
                        // rate near it, long enough for x264 to spend bits where the picture
                        // changes.
                        m_context->rc_max_rate = m_settings.maxBitrate;
                        // The product is taken in 64 bits and clamped: a cap of 4,000,000 gives a
                        // buffer of 8,000,000 bits, while a cap above 1,073,741,823 would overflow
                        // int and is held at INT_MAX.
                        m_context->rc_buffer_size = static_cast<int>(std::min<int64_t>(2 * int64_t(m_settings.maxBitrate), INT_MAX));
                    }
                    // MP4 keeps the sequence headers once, in the file's header; AVI in the stream.
                    if (m_settings.container == VideoContainer::Mp4)
                    {
                        // With the global header flag the encoder puts its sequence headers in
                        // extradata, which avcodec_parameters_from_context copies into
                        // m_parameters.
                        m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
                    }
                    AVDictionary* options = nullptr;
                    av_dict_set(&options, "preset", H264Preset, 0);
                    av_dict_set(&options, "crf", std::to_string(m_settings.crf).c_str(), 0);
                    const int opened = avcodec_open2(m_context, m_codec, &options);
                    // avcodec_open2 removes the options it used and leaves the rest in the
                    // dictionary, all freed here.
                    av_dict_free(&options);
                    CheckFFmpeg(opened, OSTREL_ERR_IM_CONVERT,
                                "Could not start the H.264 encoder for " + std::to_string(m_format.width) + "x" +
                                    std::to_string(m_format.height) + " frames");
                    // This runs after opening, once the encoder has filled in its extradata.
                    CheckFFmpeg(avcodec_parameters_from_context(m_parameters, m_context), OSTREL_ERR_OUT_OF_MEMORY,
                                "Could not describe the H.264 stream");
                }

                void Drain(const PacketSink& sink)
                {
                    for (;;)
                    {
                        const int received = avcodec_receive_packet(m_context, m_packet);
                        // EAGAIN means the encoder needs more input; EOF comes only after Flush,
                        // once every packet is out.
                        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                        {
                            return;
                        }
                        CheckFFmpeg(received, OSTREL_ERR_IM_CONVERT, "Could not encode the frame as H.264");
                        // The count rises before the sink runs, so a packet counts as out even if
                        // the sink throws.
                        ++m_packetsOut;
                        try
                        {
                            sink(m_packet);
                        }
                        catch (...)
                        {
                            // The packet is emptied before rethrowing, so m_packet holds no data
                            // into the next call.
                            av_packet_unref(m_packet);
                            throw;
                        }
                        av_packet_unref(m_packet);
                    }
                }

                // Each free function sets its pointer to null, so Free after a failed OpenContext
                // or Restart leaves nothing freed twice.
                void Free()
                {
                    avcodec_free_context(&m_context);
                    avcodec_parameters_free(&m_parameters);
                    av_packet_free(&m_packet);
                }

                RecordingSettings m_settings;
                VideoFormat m_format;
                const AVCodec* m_codec = nullptr;
                AVCodecContext* m_context = nullptr;
                AVCodecParameters* m_parameters;
                AVPacket* m_packet = nullptr;
                int64_t m_framesIn = 0;
                int64_t m_packetsOut = 0;
            };
        } // namespace

        std::unique_ptr<VideoEncoder> CreateH264Encoder(const RecordingSettings& settings, const VideoFormat& format)
        {
            return std::make_unique<H264Encoder>(settings, format);
        }
    } // namespace Video
} // namespace Ostrel
