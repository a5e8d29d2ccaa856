/*
 * Works out from the pixel format table how an unpacked format stores its samples: the sample
 * type, the byte width and the value range. TypeOf maps the table's integer type to a SampleType
 * and a size. DescribeSamples rejects unknown, packed, untyped and sub-sampled formats and
 * otherwise fills a SampleLayout. RequireUnpacked turns that rejection into an error naming the
 * format and the operation. FormatFamily strips the size suffix from a format's table name.
 */
#include "utility/Samples.h"

#include "image/ImageLayout.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        namespace
        {
            // 10-, 12- and 14-bit samples are held in two bytes, so they are described as U16. Any
            // other integer type returns false and its format is rejected.
            bool TypeOf(PixelFormatIntType intType, SampleType& type, size_t& bytes)
            {
                switch (intType)
                {
                case OSTREL_INT_TYPE_UINT8:
                    type = SampleType::U8;
                    bytes = 1;
                    return true;
                case OSTREL_INT_TYPE_INT8:
                    type = SampleType::S8;
                    bytes = 1;
                    return true;
                case OSTREL_INT_TYPE_UINT10:
                case OSTREL_INT_TYPE_UINT12:
                case OSTREL_INT_TYPE_UINT14:
                case OSTREL_INT_TYPE_UINT16:
                    type = SampleType::U16;
                    bytes = 2;
                    return true;
                case OSTREL_INT_TYPE_INT16:
                    type = SampleType::S16;
                    bytes = 2;
                    return true;
                case OSTREL_INT_TYPE_FLOAT32:
                    type = SampleType::F32;
                    bytes = 4;
                    return true;
                default:
                    return false;
                }
            }
        } // namespace

        std::string FormatFamily(PixelFormatEnums format)
        {
            std::string name = PixelFormatTable::Lookup(format).name;
            // One trailing 's' or 'f' is removed, then every trailing digit, so Mono16s becomes
            // Mono16 and then Mono, and RGBa32f becomes RGBa.
            if (!name.empty() && (name.back() == 's' || name.back() == 'f'))
                name.pop_back();
            while (!name.empty() && name.back() >= '0' && name.back() <= '9')
                name.pop_back();
            return name;
        }

        bool DescribeSamples(PixelFormatEnums format, SampleLayout& layout)
        {
            // Values at or past UNKNOWN_PIXELFORMAT, and negative ones through the unsigned cast,
            // are refused before the table is looked up.
            if (static_cast<unsigned>(format) >= static_cast<unsigned>(UNKNOWN_PIXELFORMAT))
                return false;
            const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(format);
            if (entry.packing != PixelFormatTable::Packing::None)
                return false;
            SampleType type;
            size_t bytes = 0;
            if (!TypeOf(entry.intType, type, bytes))
                return false;
            // Sub-sampled formats (YCbCr422_8: 3 channels in 16 bits) share samples between pixels.
            if (entry.bitsPerPixel != entry.numChannels * bytes * 8)
                return false;
            // The layout is written only on success; on every false return it is left as the
            // caller passed it.
            layout.type = type;
            layout.channels = entry.numChannels;
            layout.bytesPerSample = bytes;
            layout.bytesPerPixel = entry.numChannels * bytes;
            layout.absoluteMin = ImageInternal::AbsoluteMin(format);
            layout.absoluteMax = ImageInternal::AbsoluteMax(format);
            layout.pattern = entry.pattern;
            return true;
        }

        SampleLayout RequireUnpacked(PixelFormatEnums format, const char* operation, const SourceLocation& where)
        {
            SampleLayout layout;
            // For example, a packed Mono12 format would fail here and raise an error telling the
            // caller to convert it first.
            if (!DescribeSamples(format, layout))
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      std::string(operation) + " does not support " + FormatName(format) +
                          ": it needs a format whose samples are whole bytes (Mono8, Mono16, RGB8, Mono32f, ...). "
                          "Convert the image first with ImageProcessor.Convert.",
                      where);
            return layout;
        }
    } // namespace UtilityInternal
} // namespace Ostrel
