#ifndef OSTREL_VIDEO_CONTAINER_WRITER_H
#define OSTREL_VIDEO_CONTAINER_WRITER_H

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "RecordingSettings.h"

namespace Ostrel
{
    namespace Video
    {
        /**
         * One video file being written through libavformat: created when constructed (so a
         * path that cannot be written fails at once), given its one video stream, fed
         * packets, and finished with its index and trailer. A file that is destroyed
         * unfinished, or finished without a frame, is removed: a file on disk is always a
         * playable video.
         */
        class ContainerWriter
        {
          public:
            ContainerWriter(const std::string& path, VideoContainer container);
            ~ContainerWriter();

            ContainerWriter(const ContainerWriter&) = delete;
            ContainerWriter& operator=(const ContainerWriter&) = delete;

            /** Adds the video stream and writes the file's header. */
            void Start(const AVCodecParameters& parameters, AVRational timeBase, AVRational frameRate);

            bool IsStarted() const { return m_stream != nullptr; }

            /**
             * Writes one encoded frame. The packet's time stamps are in the encoder's time
             * base given to Start; packet is left empty.
             */
            void Write(AVPacket* packet);

            /** Writes the index and trailer and closes the file; removes it if it holds no frame. */
            void Finish();

            /** Closes and removes the file. */
            void Abandon() noexcept;

            /** Bytes in the file so far. */
            int64_t BytesWritten() const;

            /** Frames written so far. */
            int64_t FramesWritten() const { return m_frames; }

            /** Bytes the index and trailer will add, with one more frame than written so far. */
            int64_t TrailerEstimate() const;

            const std::string& Path() const { return m_path; }

          private:
            void Close() noexcept;

            std::string m_path;
            VideoContainer m_container;
            AVFormatContext* m_context = nullptr;
            AVStream* m_stream = nullptr;
            AVRational m_encoderTimeBase = {1, 1};
            int64_t m_frames = 0;
            bool m_headerWritten = false;
        };
    } // namespace Video
} // namespace Ostrel

#endif
