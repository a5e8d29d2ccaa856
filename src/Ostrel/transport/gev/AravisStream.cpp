/*
 * Receives a camera's frames through an Aravis stream into buffers owned by the SDK's IBufferSink.
 * Start creates the Aravis stream and a receiving thread running Run. Run loops through Supply, a
 * timed pop and Receive, and reports frames lost to underruns until Stop sets m_stopping. Each
 * sink buffer gets one ArvBuffer wrapper around its memory for the whole acquisition. m_queued
 * maps the wrappers pushed to Aravis back to their sink buffers, so every returned frame is either
 * delivered or given back. Stop joins the thread, keeps the final packet counts, releases the
 * Aravis stream and returns the still-queued buffers to the sink. m_controlMutex orders Start and
 * Stop; m_streamMutex guards m_stream and the packet counts against Packets and SetPacketResend.
 */
#include "transport/gev/AravisStream.h"

#include <arv.h>

#include <algorithm>

#include "OstrelException.h"
#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // How long the receiving thread waits for a frame before it looks whether to stop.
            constexpr guint64 kPopTimeoutUs = 20000;

            // Extended chunk data carries an image, so it is reported as an image payload;
            // unlisted Aravis types map to UNKNOWN.
            TLPayloadType PayloadTypeOf(ArvBufferPayloadType type)
            {
                switch (type)
                {
                case ARV_BUFFER_PAYLOAD_TYPE_IMAGE:
                case ARV_BUFFER_PAYLOAD_TYPE_EXTENDED_CHUNK_DATA:
                    return OSTREL_TLPAYLOAD_TYPE_IMAGE;
                case ARV_BUFFER_PAYLOAD_TYPE_CHUNK_DATA:
                    return OSTREL_TLPAYLOAD_TYPE_CHUNK_ONLY;
                case ARV_BUFFER_PAYLOAD_TYPE_RAWDATA:
                    return OSTREL_TLPAYLOAD_TYPE_RAW_DATA;
                case ARV_BUFFER_PAYLOAD_TYPE_FILE:
                    return OSTREL_TLPAYLOAD_TYPE_FILE;
                case ARV_BUFFER_PAYLOAD_TYPE_JPEG:
                    return OSTREL_TLPAYLOAD_TYPE_JPEG;
                case ARV_BUFFER_PAYLOAD_TYPE_JPEG2000:
                    return OSTREL_TLPAYLOAD_TYPE_JPEG2000;
                case ARV_BUFFER_PAYLOAD_TYPE_H264:
                    return OSTREL_TLPAYLOAD_TYPE_H264;
                default:
                    return OSTREL_TLPAYLOAD_TYPE_UNKNOWN;
                }
            }

            /** Why a frame Aravis gave up on is bad, in the image status the program reads. */
            ImageStatus StatusOf(ArvBufferStatus status)
            {
                // Aborted and cleared buffers never reach this mapping, because Receive gives them
                // back first; other failure statuses become UNKNOWN_ERROR.
                switch (status)
                {
                case ARV_BUFFER_STATUS_MISSING_PACKETS:
                    return OSTREL_IMAGE_STATUS_MISSING_PACKETS;
                case ARV_BUFFER_STATUS_WRONG_PACKET_ID:
                    return OSTREL_IMAGE_STATUS_PACKETID_INCONSISTENT;
                case ARV_BUFFER_STATUS_SIZE_MISMATCH:
                    return OSTREL_IMAGE_STATUS_DATA_OVERFLOW;
                case ARV_BUFFER_STATUS_TIMEOUT:
                    return OSTREL_IMAGE_STATUS_DATA_INCOMPLETE;
                default:
                    return OSTREL_IMAGE_STATUS_UNKNOWN_ERROR;
                }
            }
        } // namespace

        // Takes its own device reference, released in the destructor after Stop has ended the
        // thread.
        AravisStream::AravisStream(ArvDevice* device, bool gev, std::string name, bool readOnly)
            : m_device(ARV_DEVICE(g_object_ref(device))), m_gev(gev), m_name(std::move(name)), m_readOnly(readOnly)
        {
        }

        AravisStream::~AravisStream()
        {
            Stop();
            g_object_unref(m_device);
        }

        uint64_t AravisStream::PayloadSize()
        {
            // Only the device's description knows it; the SDK reads it there.
            return 0;
        }

        void AravisStream::Start(IBufferSink& sink)
        {
            std::lock_guard<std::mutex> control(m_controlMutex);
            // A joinable thread means an acquisition runs; m_controlMutex keeps this check and a
            // concurrent Stop from overlapping.
            if (m_thread.joinable())
                OSTREL_THROW(OSTREL_ERR_BUSY, "The camera's stream runs already");
            // Streaming sets the device's stream channel: the controlling program's business.
            if (m_readOnly)
                OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, ("Camera " + m_name +
                                                        " is open read-only (GevCCP OpenAccess) and cannot stream; DeInit(), set GevCCP to "
                                                        "ControlAccess and Init() again")
                                                           .c_str());
            GError* error = nullptr;
            ArvStream* stream = arv_device_create_stream(m_device, nullptr, nullptr, &error);
            if (stream == nullptr)
            {
                const std::string why = error != nullptr ? error->message : "unknown reason";
                g_clear_error(&error);
                OSTREL_THROW(OSTREL_ERR_IO, ("Cannot open the camera's stream: " + why).c_str());
            }
            if (m_gev)
                g_object_set(stream, "packet-resend", m_resend ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                             "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_AUTO, nullptr);
            PacketCounters packets;
            guint32 packetSize = 0;
            // The packet size Aravis settled on for this stream (the channel register's low 16 bits).
            if (m_gev && arv_device_read_register(m_device, 0x0D04, &packetSize, nullptr))
                packets.packetSize = packetSize & 0xFFFF;
            {
                // The underrun baseline and the remembered geometry are reset per acquisition, so
                // Run compares against this stream's own statistics.
                std::lock_guard<std::mutex> lock(m_streamMutex);
                m_stream = stream;
                m_packets = packets;
                m_underruns = 0;
                m_geometry = FrameInfo();
            }
            m_sink = &sink;
            m_stopping = false;
            // The thread holds sink by reference, so the sink must outlive the acquisition until
            // Stop returns.
            m_thread = std::thread([this, &sink] { Run(sink); });
        }

        void AravisStream::Stop()
        {
            std::lock_guard<std::mutex> control(m_controlMutex);
            if (!m_thread.joinable())
                return;
            // Run tests the flag once per loop, so the join waits at most one pop timeout (20 ms)
            // plus one Supply and Receive.
            m_stopping = true;
            m_thread.join();
            ArvStream* stream;
            {
                std::lock_guard<std::mutex> lock(m_streamMutex);
                // The final counts are read while the stream still exists; afterwards ReadPackets
                // returns early, and Packets shows this snapshot.
                ReadPackets();
                stream = m_stream;
                m_stream = nullptr;
            }
            // Aravis stops receiving and lets go of its buffer wrappers, not of the memory,
            // which goes back to the pool.
            g_object_unref(stream);
            // Buffers still pushed to Aravis never came back, so they are returned to the sink
            // here rather than lost.
            for (const auto& queued : m_queued)
                m_sink->GiveBack(queued.second);
            m_queued.clear();
            for (const auto& wrapper : m_wrappers)
                g_object_unref(wrapper.second);
            m_wrappers.clear();
            m_sink = nullptr;
        }

        void AravisStream::Run(IBufferSink& sink)
        {
            while (!m_stopping)
            {
                Supply(sink);
                if (ArvBuffer* received = arv_stream_timeout_pop_buffer(m_stream, kPopTimeoutUs))
                    Receive(sink, received);
                // A frame that found no buffer queued with Aravis is lost.
                guint64 completed = 0, failures = 0, underruns = 0;
                arv_stream_get_statistics(m_stream, &completed, &failures, &underruns);
                // Aravis's underrun count is cumulative, so only the increase is reported: with
                // m_underruns 3 and Aravis at 5, FrameLost is called twice and m_underruns becomes
                // 5.
                for (; m_underruns < underruns; ++m_underruns)
                    sink.FrameLost();
            }
        }

        void AravisStream::Supply(IBufferSink& sink)
        {
            // With a buffer queued, only free ones are added; with none, one is taken as the
            // handling mode allows (possibly by dropping the oldest undelivered frame), so that
            // the device always has somewhere to write.
            for (;;)
            {
                // With nothing queued, TakeEmptyBuffer(false) may reclaim a buffer as the handling
                // mode allows; otherwise only free buffers are added, until the sink has none.
                StreamBuffer* buffer = m_queued.empty() ? sink.TakeEmptyBuffer(false) : sink.TakeFreeBuffer();
                if (buffer == nullptr)
                    return;
                // One wrapper per buffer for the whole acquisition; Aravis gets a reference of
                // its own with each push and hands it back with the frame.
                ArvBuffer*& wrapper = m_wrappers[buffer];
                if (wrapper == nullptr)
                    wrapper = arv_buffer_new_full(buffer->size, buffer->data, buffer, nullptr);
                m_queued[wrapper] = buffer;
                // The map keeps one reference and Aravis gets its own with each push; Receive
                // drops Aravis's and Stop drops the map's.
                arv_stream_push_buffer(m_stream, ARV_BUFFER(g_object_ref(wrapper)));
            }
        }

        void AravisStream::Receive(IBufferSink& sink, ArvBuffer* received)
        {
            auto found = m_queued.find(received);
            // A wrapper not in m_queued is not tracked by this acquisition; only Aravis's
            // reference is dropped.
            if (found == m_queued.end())
            {
                g_object_unref(received);
                return;
            }
            StreamBuffer* buffer = found->second;
            m_queued.erase(found);
            const ArvBufferStatus status = arv_buffer_get_status(received);
            // Aborted or cleared buffers carry no frame; they go back to the sink uncounted as
            // delivered.
            if (status == ARV_BUFFER_STATUS_ABORTED || status == ARV_BUFFER_STATUS_CLEARED)
            {
                sink.GiveBack(buffer);
                g_object_unref(received);
                return;
            }
            FrameInfo info;
            info.tlPayloadType = PayloadTypeOf(arv_buffer_get_payload_type(received));
            info.frameId = arv_buffer_get_frame_id(received);
            info.timestamp = arv_buffer_get_timestamp(received);
            // The whole buffer counts as valid unless the geometry below gives a tighter size.
            info.validPayloadSize = buffer->size;
            // Aravis tells a frame's geometry only when the frame is complete. The geometry cannot
            // change during an acquisition (the camera locks it), so an incomplete frame has the
            // geometry of the complete ones; before the first, it stays unknown.
            if (status == ARV_BUFFER_STATUS_SUCCESS && info.tlPayloadType == OSTREL_TLPAYLOAD_TYPE_IMAGE && arv_buffer_get_n_parts(received) > 0)
            {
                gint x = 0, y = 0, width = 0, height = 0, paddingX = 0, paddingY = 0;
                arv_buffer_get_image_region(received, &x, &y, &width, &height);
                arv_buffer_get_image_padding(received, &paddingX, &paddingY);
                const uint32_t code = arv_buffer_get_image_pixel_format(received);
                m_geometry = FrameInfo();
                // Negative values from Aravis are clamped to 0 before the casts to size_t.
                m_geometry.width = size_t(std::max(width, 0));
                m_geometry.height = size_t(std::max(height, 0));
                m_geometry.offsetX = size_t(std::max(x, 0));
                m_geometry.offsetY = size_t(std::max(y, 0));
                m_geometry.paddingX = size_t(std::max(paddingX, 0));
                m_geometry.paddingY = size_t(std::max(paddingY, 0));
                m_geometry.tlPixelFormat = code;
                m_geometry.tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
                m_geometry.pixelFormat = PixelFormatTable::FindByCode(code);
            }
            // A zero width means no complete image frame has arrived yet, so the frame keeps
            // unknown geometry and the full buffer size.
            if (info.tlPayloadType == OSTREL_TLPAYLOAD_TYPE_IMAGE && m_geometry.width != 0)
            {
                info.width = m_geometry.width;
                info.height = m_geometry.height;
                info.offsetX = m_geometry.offsetX;
                info.offsetY = m_geometry.offsetY;
                info.paddingX = m_geometry.paddingX;
                info.paddingY = m_geometry.paddingY;
                info.tlPixelFormat = m_geometry.tlPixelFormat;
                info.tlPixelFormatNamespace = m_geometry.tlPixelFormatNamespace;
                info.pixelFormat = m_geometry.pixelFormat;
                const size_t bits = PixelFormatTable::Lookup(info.pixelFormat).bitsPerPixel;
                // Rows are rounded up to whole bytes: width 1000 at 12 bits with no padding gives
                // (12000+7)/8 = 1500 bytes, times height 800 = 1,200,000, capped at the buffer
                // size.
                const size_t rowBytes = (info.width * bits + 7) / 8 + info.paddingX;
                // A pixel format with 0 bits per pixel keeps the full buffer size.
                if (bits != 0)
                    info.validPayloadSize = std::min(buffer->size, rowBytes * info.height + info.paddingY);
            }
            if (status != ARV_BUFFER_STATUS_SUCCESS)
            {
                info.incomplete = true;
                info.status = StatusOf(status);
            }
            // Aravis's reference is dropped before delivery; the sink gets the StreamBuffer, not
            // the wrapper.
            g_object_unref(received);
            sink.Deliver(buffer, info);
        }

        void AravisStream::ReadPackets() const
        {
            // Callers hold m_streamMutex; this const method updates m_packets, so the counts stay
            // readable after Stop clears m_stream.
            if (m_stream == nullptr)
                return;
            // The resend flag is kept for any transport, but the packet counters are read only for
            // GigE Vision.
            m_packets.resendEnabled = m_resend;
            if (!m_gev)
                return;
            m_packets.received = arv_stream_get_info_uint64_by_name(m_stream, "n_received_packets");
            m_packets.missing = arv_stream_get_info_uint64_by_name(m_stream, "n_missing_packets");
            m_packets.resendRequests = arv_stream_get_info_uint64_by_name(m_stream, "n_resend_requests");
            m_packets.resent = arv_stream_get_info_uint64_by_name(m_stream, "n_resent_packets");
            m_packets.duplicated = arv_stream_get_info_uint64_by_name(m_stream, "n_duplicated_packets");
        }

        PacketCounters AravisStream::Packets() const
        {
            std::lock_guard<std::mutex> lock(m_streamMutex);
            ReadPackets();
            PacketCounters packets = m_packets;
            packets.resendEnabled = m_resend;
            return packets;
        }

        void AravisStream::SetPacketResend(bool enable)
        {
            // Stored first so the next Start uses it; a running GigE Vision stream is switched at
            // once under the lock.
            m_resend = enable;
            std::lock_guard<std::mutex> lock(m_streamMutex);
            if (m_stream != nullptr && m_gev)
                g_object_set(m_stream, "packet-resend", enable ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                             nullptr);
        }
    } // namespace Transport
} // namespace Ostrel
