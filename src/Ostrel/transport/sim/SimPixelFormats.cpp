#include "transport/sim/SimPixelFormats.h"

#include <iterator>

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // The PFNC codes of the standard formats; Polarized8 has none in PFNC and uses a code
            // of the custom range (bit 31 set).
            const SimPixelFormat kFormats[] = {
                {"Mono8", 0x01080001, PixelFormat_Mono8, 8, SimLayout::Bits8},
                {"Mono10", 0x01100003, PixelFormat_Mono10, 10, SimLayout::Bits16},
                {"Mono10p", 0x010A0046, PixelFormat_Mono10p, 10, SimLayout::Packed10},
                {"Mono12", 0x01100005, PixelFormat_Mono12, 12, SimLayout::Bits16},
                {"Mono12p", 0x010C0047, PixelFormat_Mono12p, 12, SimLayout::Packed12},
                {"Mono16", 0x01100007, PixelFormat_Mono16, 16, SimLayout::Bits16},
                {"BayerRG8", 0x01080009, PixelFormat_BayerRG8, 8, SimLayout::Bits8},
                {"BayerGB8", 0x0108000A, PixelFormat_BayerGB8, 8, SimLayout::Bits8},
                {"BayerGR8", 0x01080008, PixelFormat_BayerGR8, 8, SimLayout::Bits8},
                {"BayerBG8", 0x0108000B, PixelFormat_BayerBG8, 8, SimLayout::Bits8},
                {"BayerRG12p", 0x010C0059, PixelFormat_BayerRG12p, 12, SimLayout::Packed12},
                {"BayerRG16", 0x0110002F, PixelFormat_BayerRG16, 16, SimLayout::Bits16},
                {"RGB8", 0x02180014, PixelFormat_RGB8, 8, SimLayout::RGB8},
                {"BGR8", 0x02180015, PixelFormat_BGR8, 8, SimLayout::BGR8},
                {"YCbCr422_8", 0x0210003B, PixelFormat_YCbCr422_8, 8, SimLayout::YCbCr422},
                {"Polarized8", 0x81080001, PixelFormat_Polarized8, 8, SimLayout::Bits8},
            };
        } // namespace

        const SimPixelFormat* SimPixelFormatsBegin()
        {
            return std::begin(kFormats);
        }

        const SimPixelFormat* SimPixelFormatsEnd()
        {
            return std::end(kFormats);
        }

        const SimPixelFormat* FindSimPixelFormat(uint32_t pfnc)
        {
            for (const SimPixelFormat& format : kFormats)
                if (format.pfnc == pfnc)
                    return &format;
            return nullptr;
        }

        size_t SimFrameBytes(const SimPixelFormat& format, size_t width, size_t height)
        {
            const size_t pixels = width * height;
            switch (format.layout)
            {
            case SimLayout::Bits8:
                return pixels;
            case SimLayout::Bits16:
            case SimLayout::YCbCr422:
                return pixels * 2;
            case SimLayout::Packed10:
                return pixels * 10 / 8;
            case SimLayout::Packed12:
                return pixels * 12 / 8;
            case SimLayout::RGB8:
            case SimLayout::BGR8:
                return pixels * 3;
            }
            return 0;
        }
    } // namespace Transport
} // namespace Ostrel
