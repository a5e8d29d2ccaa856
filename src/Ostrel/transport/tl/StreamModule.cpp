/*
 * Fills the stream module's registers with read functions, plus write functions for a few
 * settings, and each one queries the Stream at every access. Buffer count, handling mode and
 * packet resend pass straight to the Stream's setters. The counters are read from the Stream's
 * counter block with atomic loads, and the packet statistics come from its Packets() result. The
 * module keeps pointers to the stream and its counter block, so the stream must outlive the
 * module.
 */
#include "transport/tl/StreamModule.h"

#include "OstrelException.h"
#include "transport/Stream.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // The buffers the pool allocates are aligned further, but user buffers need none.
            constexpr int64_t kUserBufferAlignment = 1;
        } // namespace

        StreamModule::StreamModule(Stream& stream, const std::string& deviceName)
            : TLModule("StreamModule.xml", deviceName, "TLStream")
        {
            Stream* s = &stream;
            RegisterBank& r = m_registers;
            r.AddString(0x000, 64, [s] { return s->Id(); });
            r.AddInteger(0x040, 4, [s] { return int64_t(s->Type()); });
            // Only manual mode exists: reads always give Manual, writing Manual is accepted and
            // does nothing, and any other value throws.
            r.AddInteger(0x044, 4, [] { return int64_t(StreamBufferCountMode_Manual); }, [](int64_t v) {
                if (v != StreamBufferCountMode_Manual)
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The stream chooses its buffer count only manually");
            });
            // The written value is cut to 32 bits before SetBufferCount sees it.
            r.AddInteger(0x048, 4, [s] { return int64_t(s->BufferCount()); }, [s](int64_t v) { s->SetBufferCount(uint32_t(v)); });
            r.AddInteger(0x04C, 4, [s] {
                const size_t announced = s->AnnouncedBufferCount();
                // This falls back to the configured count while no buffers are announced. A count
                // of 8 with 0 announced reads 8; with 10 announced it reads 10.
                return int64_t(announced != 0 ? announced : s->BufferCount());
            });
            r.AddInteger(0x050, 4, [] { return int64_t(Stream::kMaxBufferCount); });
            r.AddInteger(0x054, 4, [] { return int64_t(Stream::kMinBufferCount); });
            r.AddInteger(0x058, 4, [s] { return int64_t(s->AnnouncedBufferCount()); });
            r.AddInteger(0x05C, 4, [s] { return int64_t(s->HandlingMode()); }, [s](int64_t v) { s->SetHandlingMode(int(v)); });
            r.AddInteger(0x060, 4, [] { return kUserBufferAlignment; });
            r.AddInteger(0x064, 4, [s] { return int64_t(s->IsGrabbing() ? 1 : 0); });
            r.AddInteger(0x068, 4, [] { return int64_t(0); });
            r.AddInteger(0x06C, 4, [s] { return int64_t(s->InputBufferCount()); });
            r.AddInteger(0x070, 4, [s] { return int64_t(s->OutputBufferCount()); });
            // The counter block's address is taken once here, so these registers keep reading that
            // same block for the module's lifetime.
            const StreamCounters* c = &stream.Counters();
            r.AddInteger(0x080, 8, [c] { return int64_t(c->started.load()); });
            r.AddInteger(0x088, 8, [c] { return int64_t(c->received.load()); });
            r.AddInteger(0x090, 8, [c] { return int64_t(c->delivered.load()); });
            r.AddInteger(0x098, 8, [c] { return int64_t(c->dropped.load()); });
            r.AddInteger(0x0A0, 8, [c] { return int64_t(c->lost.load()); });
            r.AddInteger(0x0A8, 8, [c] { return int64_t(c->incomplete.load()); });
            // Packets, for packet-based streams (GigE Vision); zero for others.
            r.AddInteger(0x0B0, 4, [s] { return int64_t(s->PacketResend() ? 1 : 0); }, [s](int64_t v) { s->SetPacketResend(v != 0); });
            // Each packet register calls Packets() anew and keeps one field of the result.
            r.AddInteger(0x0B8, 8, [s] { return int64_t(s->Packets().received); });
            r.AddInteger(0x0C0, 8, [s] { return int64_t(s->Packets().missing); });
            r.AddInteger(0x0C8, 8, [s] { return int64_t(s->Packets().resendRequests); });
            r.AddInteger(0x0D0, 8, [s] { return int64_t(s->Packets().resent); });
            r.AddInteger(0x0D8, 8, [s] { return int64_t(s->Packets().duplicated); });
        }
    } // namespace Transport
} // namespace Ostrel
