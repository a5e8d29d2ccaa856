/*
 * Looks up the simulated camera's formats in the kSimPixelFormats list, by PFNC code or by name,
 * and sizes frames by the converter's pixel layout.
 */
#include "transport/sim/SimPixelFormats.h"

#include <cstring>
#include <iterator>

#include "SimPixelFormatList.h"

namespace Ostrel
{
    namespace Transport
    {
        const PixelFormatEnums* SimPixelFormatsBegin()
        {
            return std::begin(kSimPixelFormats);
        }

        const PixelFormatEnums* SimPixelFormatsEnd()
        {
            return std::end(kSimPixelFormats);
        }

        PixelFormatEnums FindSimPixelFormat(uint32_t code)
        {
            // A linear scan; the first list entry whose table code matches wins.
            for (PixelFormatEnums format : kSimPixelFormats)
                if (SimPixelFormatCode(format) == code)
                    return format;
            return UNKNOWN_PIXELFORMAT;
        }

        PixelFormatEnums FindSimPixelFormat(const char* name)
        {
            // A null name matches no entry, so it yields UNKNOWN_PIXELFORMAT.
            for (PixelFormatEnums format : kSimPixelFormats)
                if (name != nullptr && std::strcmp(PixelFormatTable::Lookup(format).name, name) == 0)
                    return format;
            return UNKNOWN_PIXELFORMAT;
        }

        size_t SimFrameBytes(PixelFormatEnums format, size_t width, size_t height)
        {
            // Row bytes come from the layout, so packing and padding per row are counted before
            // multiplying by the height.
            return Pixel::RowBytes(Pixel::LayoutOf(format), width) * height;
        }
    } // namespace Transport
} // namespace Ostrel
