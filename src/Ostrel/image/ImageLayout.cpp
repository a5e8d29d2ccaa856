/*
 * Derives an image's byte layout and sample range from its pixel format's table entry, and
 * classifies transport-layer payload types. ComputeLayout checks the format, then builds stride
 * and total size only through Multiply and Add, so an oversized width, height or padding throws
 * OSTREL_ERR_INVALID_PARAMETER instead of wrapping around. The other functions are stateless
 * lookups on the same table entry or on the payload type alone.
 */
#include "image/ImageLayout.h"

#include <cfloat>
#include <string>

#include "OstrelException.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        namespace
        {
            // Throws, naming what was being sized, when a * b does not fit in size_t; the builtin
            // reports the overflow instead of letting the result wrap.
            size_t Multiply(size_t a, size_t b, const char* what)
            {
                size_t result = 0;
                if (__builtin_mul_overflow(a, b, &result))
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (std::string("The image is too large: ") + what + " does not fit in memory.").c_str());
                return result;
            }

            size_t Add(size_t a, size_t b, const char* what)
            {
                size_t result = 0;
                if (__builtin_add_overflow(a, b, &result))
                    OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (std::string("The image is too large: ") + what + " does not fit in memory.").c_str());
                return result;
            }
        } // namespace

        bool IsPixelFormat(PixelFormatEnums pixelFormat)
        {
            // The cast to unsigned turns a negative enum value into a very large one, so one
            // comparison rejects values below zero as well as those at or past NUM_PIXELFORMAT.
            return static_cast<unsigned>(pixelFormat) < static_cast<unsigned>(NUM_PIXELFORMAT);
        }

        ImageLayout ComputeLayout(
            size_t width, size_t height, size_t paddingX, size_t paddingY, PixelFormatEnums pixelFormat)
        {
            if (!IsPixelFormat(pixelFormat))
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_PARAMETER,
                    ("Pixel format " + std::to_string(static_cast<long>(pixelFormat)) + " is not one of PixelFormatEnums.").c_str());
            const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(pixelFormat);
            const size_t rowBits = Multiply(width, entry.bitsPerPixel, "a row");
            ImageLayout layout;
            // Each row is rounded up to whole bytes on its own: width 5 at 12 bits per pixel gives
            // rowBits 60, and 60 / 8 = 7 plus 1 for the 4 leftover bits makes 8 bytes; paddingX 2
            // then makes a stride of 10.
            layout.stride = Add(rowBits / 8 + (rowBits % 8 != 0), paddingX, "a row");
            // Continuing the example, height 3 and paddingY 4 give 10 * 3 + 4 = 34 bytes, since
            // paddingY is added once, after the last row.
            layout.imageSize = Add(Multiply(layout.stride, height, "the image"), paddingY, "the image");
            return layout;
        }

        bool IsCompressedPayload(PixelFormatEnums pixelFormat, TLPayloadType payloadType)
        {
            // These payload types count as compressed whatever their pixel format; for any other
            // type the format's packing in the table decides.
            switch (payloadType)
            {
            case OSTREL_TLPAYLOAD_TYPE_JPEG:
            case OSTREL_TLPAYLOAD_TYPE_JPEG2000:
            case OSTREL_TLPAYLOAD_TYPE_H264:
            case OSTREL_TLPAYLOAD_TYPE_LOSSLESS_COMPRESSED:
            case OSTREL_TLPAYLOAD_TYPE_LOSSY_COMPRESSED:
            case OSTREL_TLPAYLOAD_TYPE_JPEG_LOSSLESS_COMPRESSED:
                return true;
            default:
                return PixelFormatTable::Lookup(pixelFormat).packing == PixelFormatTable::Packing::Compressed;
            }
        }

        ImagePayloadType ToImagePayloadType(TLPayloadType payloadType)
        {
            // Multi-part payloads map to plain images and both chunk types to extended chunk; any
            // type not listed, H264 and JPEG2000 among them, maps to UNKNOWN.
            switch (payloadType)
            {
            case OSTREL_TLPAYLOAD_TYPE_IMAGE:
            case OSTREL_TLPAYLOAD_TYPE_MULTI_PART:
                return OSTREL_IMAGE_PAYLOAD_TYPE_IMAGE;
            case OSTREL_TLPAYLOAD_TYPE_CHUNK_DATA:
            case OSTREL_TLPAYLOAD_TYPE_CHUNK_ONLY:
                return OSTREL_IMAGE_PAYLOAD_TYPE_EXTENDED_CHUNK;
            case OSTREL_TLPAYLOAD_TYPE_JPEG:
                return OSTREL_IMAGE_PAYLOAD_TYPE_JPEG;
            case OSTREL_TLPAYLOAD_TYPE_LOSSLESS_COMPRESSED:
                return OSTREL_IMAGE_PAYLOAD_TYPE_LOSSLESS_COMPRESSED;
            case OSTREL_TLPAYLOAD_TYPE_LOSSY_COMPRESSED:
                return OSTREL_IMAGE_PAYLOAD_TYPE_LOSSY_COMPRESSED;
            case OSTREL_TLPAYLOAD_TYPE_JPEG_LOSSLESS_COMPRESSED:
                return OSTREL_IMAGE_PAYLOAD_TYPE_JPEG_LOSSLESS_COMPRESSED;
            default:
                return OSTREL_IMAGE_PAYLOAD_TYPE_UNKNOWN;
            }
        }

        double AbsoluteMax(PixelFormatEnums pixelFormat)
        {
            const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(pixelFormat);
            // Signed integer samples reach 2^(bits-1) - 1, so 127 for 8 bits, and FLOAT32 gives
            // FLT_MAX; every other type is taken as unsigned, 2^bits - 1, so 4095 for 12 bits, or
            // 0 when the entry has no sample bits.
            switch (entry.intType)
            {
            case OSTREL_INT_TYPE_FLOAT32:
                return FLT_MAX;
            case OSTREL_INT_TYPE_INT8:
            case OSTREL_INT_TYPE_INT16:
                return static_cast<double>((1ull << (entry.sampleBits - 1)) - 1);
            default:
                return entry.sampleBits == 0 ? 0.0 : static_cast<double>((1ull << entry.sampleBits) - 1);
            }
        }

        double AbsoluteMin(PixelFormatEnums pixelFormat)
        {
            const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(pixelFormat);
            // Signed integer samples reach -2^(bits-1), so -128 for 8 bits, float samples reach
            // -FLT_MAX, and every other type is taken as unsigned with a minimum of 0.
            switch (entry.intType)
            {
            case OSTREL_INT_TYPE_FLOAT32:
                return -FLT_MAX;
            case OSTREL_INT_TYPE_INT8:
            case OSTREL_INT_TYPE_INT16:
                return -static_cast<double>(1ull << (entry.sampleBits - 1));
            default:
                return 0.0;
            }
        }
    } // namespace ImageInternal
} // namespace Ostrel
