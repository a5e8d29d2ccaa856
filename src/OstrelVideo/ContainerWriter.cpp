#include "ContainerWriter.h"

#include <cstdio>

#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        ContainerWriter::ContainerWriter(const std::string& path, VideoContainer container)
            : m_path(path), m_container(container)
        {
            const char* formatName = container == VideoContainer::Mp4 ? "mp4" : "avi";
            CheckFFmpeg(avformat_alloc_output_context2(&m_context, nullptr, formatName, nullptr),
                        OSTREL_ERR_OUT_OF_MEMORY, "Could not prepare the video file '" + path + "'");
            // The name goes to the file system as it is, never through FFmpeg's protocol
            // parsing: a name like "tcp:..." or "pipe:1" names a file here, like everywhere
            // else in the SDK.
            const std::string fileUrl = "file:" + path;
            const int opened = avio_open(&m_context->pb, fileUrl.c_str(), AVIO_FLAG_WRITE);
            if (opened < 0)
            {
                avformat_free_context(m_context);
                m_context = nullptr;
                ThrowVideoError(OSTREL_ERR_IO, "Could not create the video file '" + path + "': " + FFmpegErrorText(opened) +
                                                   ". Check that its folder exists and may be written.");
            }
        }

        ContainerWriter::~ContainerWriter()
        {
            if (m_context != nullptr)
            {
                Abandon();
            }
        }

        void ContainerWriter::Start(const AVCodecParameters& parameters, AVRational timeBase, AVRational frameRate)
        {
            m_stream = avformat_new_stream(m_context, nullptr);
            if (m_stream == nullptr)
            {
                ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
            CheckFFmpeg(avcodec_parameters_copy(m_stream->codecpar, &parameters), OSTREL_ERR_OUT_OF_MEMORY,
                        "Could not describe the video stream");
            m_stream->time_base = timeBase;
            m_stream->avg_frame_rate = frameRate;
            m_stream->r_frame_rate = frameRate;
            m_encoderTimeBase = timeBase;
            CheckFFmpeg(avformat_write_header(m_context, nullptr), OSTREL_ERR_IO,
                        "Could not write the header of the video file '" + m_path + "'");
            m_headerWritten = true;
        }

        void ContainerWriter::Write(AVPacket* packet)
        {
            packet->stream_index = m_stream->index;
            av_packet_rescale_ts(packet, m_encoderTimeBase, m_stream->time_base);
            // The muxer takes the packet's data; FFmpeg names it a frame whatever it holds.
            CheckFFmpeg(av_write_frame(m_context, packet), OSTREL_ERR_IO, "Could not write to the video file '" + m_path + "'");
            av_packet_unref(packet);
            ++m_frames;
        }

        void ContainerWriter::Finish()
        {
            if (m_frames == 0)
            {
                Abandon();
                return;
            }
            const int written = av_write_trailer(m_context);
            const int flushed = m_context->pb != nullptr ? avio_closep(&m_context->pb) : 0;
            Close();
            CheckFFmpeg(written, OSTREL_ERR_IO, "Could not finish the video file '" + m_path + "'");
            CheckFFmpeg(flushed, OSTREL_ERR_IO, "Could not finish the video file '" + m_path + "'");
        }

        void ContainerWriter::Abandon() noexcept
        {
            if (m_context == nullptr)
            {
                return;
            }
            Close();
            std::remove(m_path.c_str());
        }

        void ContainerWriter::Close() noexcept
        {
            if (m_context != nullptr)
            {
                if (m_context->pb != nullptr)
                {
                    avio_closep(&m_context->pb);
                }
                avformat_free_context(m_context);
                m_context = nullptr;
                m_stream = nullptr;
            }
        }

        int64_t ContainerWriter::BytesWritten() const
        {
            return m_context != nullptr && m_context->pb != nullptr ? avio_tell(m_context->pb) : 0;
        }

        int64_t ContainerWriter::TrailerEstimate() const
        {
            // AVI: 16 bytes per frame in the legacy index and 8 in the OpenDML one; MP4: sizes,
            // chunk offsets and time to sample, under 24 bytes per frame. Both have headers of
            // their own of a few hundred bytes.
            return 4096 + 32 * (m_frames + 1);
        }
    } // namespace Video
} // namespace Ostrel
