#include "OstrelVideo.h"

#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "ContainerWriter.h"
#include "FrameConverter.h"
#include "OstrelException.h"
#include "RecordingSettings.h"
#include "SourceFrame.h"
#include "SplitFileNames.h"
#include "VideoEncoder.h"
#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        /**
         * One recording from Open to Close: its settings, the file being written and the
         * encoder. The layout and size of the video are fixed by the first image; a
         * recording split by size goes on in the next file with the same encoder settings.
         */
        struct OstrelVideo::Impl
        {
            std::mutex mutex;
            uint64_t maxFileBytes = 0;

            bool open = false;
            RecordingSettings settings;
            std::string firstName;
            unsigned int fileIndex = 0;
            VideoFormat format;
            std::unique_ptr<ContainerWriter> file;
            std::unique_ptr<VideoEncoder> encoder;
            FrameConverter converter;
            // Converts images the encoders do not take; made when the first image needs it.
            std::unique_ptr<ImageProcessor> processor;
            // Bytes and packets of the recording so far, for the size an H.264 frame will take.
            int64_t packetBytes = 0;
            int64_t packets = 0;

            void Open(const char* fileName, const RecordingSettings& checked)
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (open)
                {
                    ThrowVideoError(OSTREL_ERR_RESOURCE_IN_USE, "The recorder is already writing '" + file->Path() +
                                                                    "': Close it before opening another file.");
                }
                CheckFileName(fileName, checked.container);
                file = std::make_unique<ContainerWriter>(fileName, checked.container);
                settings = checked;
                firstName = fileName;
                fileIndex = 0;
                format = VideoFormat();
                encoder.reset();
                packetBytes = packets = 0;
                open = true;
            }

            void Append(const ImagePtr& image)
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!open)
                {
                    ThrowVideoError(OSTREL_ERR_NOT_INITIALIZED, "The recorder has no file open: call Open before Append.");
                }
                const SourceFrame source = TakeSourceFrame(image, processor);
                if (format.inputFormat == AV_PIX_FMT_NONE)
                {
                    const unsigned int width = settings.scaleToSize ? settings.width : source.width;
                    const unsigned int height = settings.scaleToSize ? settings.height : source.height;
                    CheckVideoSize(settings.codec, width, height);
                    format.inputFormat = EncoderInputFormat(settings.codec, source.format);
                    format.width = static_cast<int>(width);
                    format.height = static_cast<int>(height);
                }
                else if (!settings.scaleToSize && (source.width != format.width || source.height != format.height))
                {
                    ThrowVideoError(OSTREL_ERR_INVALID_PARAMETER,
                                    "The image is " + std::to_string(source.width) + "x" + std::to_string(source.height) +
                                        " pixels, but the video is " + std::to_string(format.width) + "x" +
                                        std::to_string(format.height) +
                                        ": append images of one size, or set the option record's width and height "
                                        "to have every image scaled to them.");
                }

                // From here on a failure is the file's or the encoder's: the recording ends,
                // and what was written so far is finished as a playable file.
                try
                {
                    AVFrame& picture = converter.Convert(source, format);
                    if (!encoder)
                    {
                        encoder = CreateEncoder(settings, format);
                        file->Start(encoder->StreamParameters(), encoder->TimeBase(), settings.frameRate);
                    }
                    if (settings.codec == VideoCodec::H264 && H264FrameWouldOverflow())
                    {
                        encoder->Flush([this](AVPacket* packet) { Write(packet); });
                        encoder->Restart();
                        NextFile();
                    }
                    encoder->Encode(picture, [this](AVPacket* packet) { WriteSplittingBefore(packet); });
                }
                catch (...)
                {
                    EndAfterFailure();
                    throw;
                }
            }

            void Close()
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!open)
                {
                    return;
                }
                try
                {
                    if (encoder)
                    {
                        encoder->Flush([this](AVPacket* packet) { Write(packet); });
                    }
                    file->Finish();
                }
                catch (...)
                {
                    EndAfterFailure();
                    throw;
                }
                Reset();
            }

            // Whether the next H.264 frame, with those the encoder still holds, would take the
            // file past its maximum size; a file gets at least one frame.
            bool H264FrameWouldOverflow() const
            {
                const int64_t framesInFile = file->FramesWritten() + encoder->FramesHeld();
                if (maxFileBytes == 0 || framesInFile == 0)
                {
                    return false;
                }
                const int64_t perFrame = packets == 0 ? 0 : packetBytes / packets;
                return static_cast<uint64_t>(file->BytesWritten() + perFrame * (encoder->FramesHeld() + 1) +
                                             file->TrailerEstimate()) > maxFileBytes;
            }

            // Frames that stand alone (uncompressed, Motion-JPEG) are numbered by their place
            // in their file, and a split falls exactly before the frame that would overflow.
            void WriteSplittingBefore(AVPacket* packet)
            {
                if (settings.codec != VideoCodec::H264)
                {
                    if (maxFileBytes != 0 && file->FramesWritten() > 0 &&
                        static_cast<uint64_t>(file->BytesWritten() + packet->size + file->TrailerEstimate()) > maxFileBytes)
                    {
                        NextFile();
                    }
                    packet->pts = packet->dts = file->FramesWritten();
                }
                Write(packet);
            }

            void Write(AVPacket* packet)
            {
                packetBytes += packet->size;
                ++packets;
                file->Write(packet);
            }

            void NextFile()
            {
                file->Finish();
                file.reset();
                file = std::make_unique<ContainerWriter>(SplitFileName(firstName, ++fileIndex), settings.container);
                file->Start(encoder->StreamParameters(), encoder->TimeBase(), settings.frameRate);
            }

            // Keeps what was recorded: the file is finished with the frames it got (a file
            // without any is removed), and the recorder is closed.
            void EndAfterFailure() noexcept
            {
                if (file)
                {
                    try
                    {
                        file->Finish();
                    }
                    catch (...)
                    {
                        // The failure being reported already says what went wrong with the file.
                    }
                }
                Reset();
            }

            void Reset() noexcept
            {
                file.reset();
                encoder.reset();
                format = VideoFormat();
                open = false;
            }

            ~Impl()
            {
                try
                {
                    Close();
                }
                catch (...)
                {
                    // A destructor cannot report; the file keeps what could be finished.
                }
            }
        };

        namespace
        {
            // FFmpeg prints what its codecs report (x264's statistics at every Close, for one)
            // to the program's standard error. The recorder reports failures as exceptions, so
            // only FFmpeg's errors are left to print, unless the program chose a level itself.
            void QuietenFFmpegLog()
            {
                static std::once_flag once;
                std::call_once(once, [] {
                    if (av_log_get_level() == AV_LOG_INFO)
                    {
                        av_log_set_level(AV_LOG_ERROR);
                    }
                });
            }
        } // namespace

        OstrelVideo::OstrelVideo() : m_pImpl(std::make_unique<Impl>())
        {
            QuietenFFmpegLog();
        }

        OstrelVideo::~OstrelVideo() = default;

        void OstrelVideo::Open(const char* pFileName, AVIOption& pOption)
        {
            m_pImpl->Open(pFileName, CheckOptions(pOption));
        }

        void OstrelVideo::Open(const char* pFileName, MJPGOption& pOption)
        {
            m_pImpl->Open(pFileName, CheckOptions(pOption));
        }

        void OstrelVideo::Open(const char* pFileName, H264Option& pOption)
        {
            m_pImpl->Open(pFileName, CheckOptions(pOption));
        }

        void OstrelVideo::Append(ImagePtr pImage)
        {
            m_pImpl->Append(pImage);
        }

        void OstrelVideo::Close()
        {
            m_pImpl->Close();
        }

        void OstrelVideo::SetMaximumFileSize(unsigned int size)
        {
            std::lock_guard<std::mutex> lock(m_pImpl->mutex);
            m_pImpl->maxFileBytes = static_cast<uint64_t>(size) * 1048576u;
        }
    } // namespace Video
} // namespace Ostrel
