/*
 * Turns a SourceFrame into the AVFrame an encoder takes for a given VideoFormat. When layout and
 * size already match, the caller's pixel pointer is wrapped in m_inPlace with no copy. Otherwise a
 * cached libswscale context scales into m_converted, whose buffer is reallocated when the target
 * changes or an encoder still references it. The returned frame belongs to the converter and is
 * reused by the next Convert. All rows but the last are scaled straight from the source; the last
 * is scaled from a padded copy.
 */
#include "FrameConverter.h"

#include <cstring>

extern "C" {
#include <libavcodec/defs.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        FrameConverter::FrameConverter() : m_inPlace(av_frame_alloc()), m_converted(av_frame_alloc())
        {
            // Either allocation may fail alone. The destructor does not run for a throwing
            // constructor, so both are freed here; av_frame_free accepts a null frame.
            if (m_inPlace == nullptr || m_converted == nullptr)
            {
                av_frame_free(&m_inPlace);
                av_frame_free(&m_converted);
                ThrowVideoError(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
        }

        FrameConverter::~FrameConverter()
        {
            // m_scaler stays null if every frame was handed over in place, and sws_freeContext
            // accepts null.
            sws_freeContext(m_scaler);
            av_frame_free(&m_inPlace);
            av_frame_free(&m_converted);
        }

        AVFrame& FrameConverter::Convert(const SourceFrame& source, const VideoFormat& format)
        {
            // Only plane 0 is filled in, since a SourceFrame carries one data pointer and one
            // stride.
            if (source.format == format.inputFormat && source.width == format.width && source.height == format.height)
            {
                // No buffer reference is attached, so the frame neither owns nor frees the
                // source's pixels.
                av_frame_unref(m_inPlace);
                m_inPlace->format = source.format;
                m_inPlace->width = source.width;
                m_inPlace->height = source.height;
                m_inPlace->data[0] = const_cast<uint8_t*>(source.data);
                m_inPlace->linesize[0] = source.stride;
                return *m_inPlace;
            }

            // The existing context is returned while the parameters match, so frames of one size
            // build the scaler once.
            m_scaler = sws_getCachedContext(m_scaler, source.width, source.height, source.format, format.width, format.height,
                                            format.inputFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (m_scaler == nullptr)
            {
                ThrowVideoError(OSTREL_ERR_IM_CONVERT, "Could not convert the image for the video (libswscale refused the conversion).");
            }
            // An encoder that still references the last picture keeps it: the new one then
            // goes to a fresh buffer.
            if (m_converted->buf[0] == nullptr || !av_frame_is_writable(m_converted) ||
                m_converted->format != format.inputFormat || m_converted->width != format.width ||
                m_converted->height != format.height)
            {
                av_frame_unref(m_converted);
                m_converted->format = format.inputFormat;
                m_converted->width = format.width;
                m_converted->height = format.height;
                CheckFFmpeg(av_frame_get_buffer(m_converted, 0), OSTREL_ERR_OUT_OF_MEMORY, "Could not allocate a video frame");
            }
            // libswscale's vector code reads up to a vector past the end of a row, which
            // inside the image is the next row, but after the last row is past the caller's
            // buffer: the last row is scaled from a padded copy.
            const int bodyRows = source.height - 1;
            // With a height of 1, bodyRows is 0 and the whole image comes from the padded copy.
            if (bodyRows > 0)
            {
                const uint8_t* const planes[4] = {source.data, nullptr, nullptr, nullptr};
                const int strides[4] = {source.stride, 0, 0, 0};
                sws_scale(m_scaler, planes, strides, 0, bodyRows, m_converted->data, m_converted->linesize);
            }
            // For example, a width of 640 at 24 padded bits per pixel gives 640 * 24 / 8 = 1920
            // bytes.
            const size_t rowBytes = static_cast<size_t>(source.width) * av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(source.format)) / 8;
            // assign zeroes the padding, so reads past the row see defined bytes.
            m_lastRow.assign(rowBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            std::memcpy(m_lastRow.data(), source.data + static_cast<size_t>(bodyRows) * source.stride, rowBytes);
            const uint8_t* const lastPlanes[4] = {m_lastRow.data(), nullptr, nullptr, nullptr};
            const int lastStrides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
            // A slice start of bodyRows places this one-row slice directly after the rows scaled
            // above.
            sws_scale(m_scaler, lastPlanes, lastStrides, bodyRows, 1, m_converted->data, m_converted->linesize);
            return *m_converted;
        }
    } // namespace Video
} // namespace Ostrel
