/*
 * Gives the file encoders and decoders a shared view of images as rows of grey, RGB or RGBA
 * samples. Saving goes through PrepareSource, which uses SampleLayoutOf to check the image's pixel
 * format against the pixel-format table, refuses empty or compressed images, and returns a
 * SourceImage. That SourceImage hands out rows either as stored or rewritten by ConvertRow into
 * the channel order, byte order and range a RowForm asks for. Loading calls CheckDeclaredSize
 * before NewImage, so a header's claimed size is bounded by the file's size before any buffer is
 * allocated; rows are then filled through RowOf. The Throw helpers build the error messages and
 * choose their error codes.
 */
#include "image/codecs/Raster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Image.h"
#include "OstrelException.h"
#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // Compares only strlen(prefix) characters, so any longer name that begins with the
            // prefix matches; the channel count, not the name, tells 3 from 4 channels.
            bool StartsWith(const char* text, const char* prefix)
            {
                return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
            }

            // Only these five unsigned types pass; SampleLayoutOf refuses every other integer
            // type.
            bool IsUnsignedWholeByteType(PixelFormatIntType type)
            {
                switch (type)
                {
                case OSTREL_INT_TYPE_UINT8:
                case OSTREL_INT_TYPE_UINT10:
                case OSTREL_INT_TYPE_UINT12:
                case OSTREL_INT_TYPE_UINT14:
                case OSTREL_INT_TYPE_UINT16:
                    return true;
                default:
                    return false;
                }
            }

            // Images up to this size load whatever their file's size: a flat frame of a few
            // hundred megabytes is a real image, not an attack.
            constexpr uint64_t kAlwaysAllowedBytes = uint64_t(256) << 20;

            /** The range of a sample of significantBits bits stored in 16 bits. */
            inline uint16_t ToFullRange(uint16_t value, unsigned significantBits)
            {
                // Clamps first, so a stored value above the significant range cannot spill into
                // the shifted bits. For 12 bits, max is 4095: 4095 << 4 = 65520, OR 4095 >> 8 =
                // 15, gives 65535. For 10 bits, 1023 << 6 = 65472, OR 1023 >> 4 = 63, also gives
                // 65535.
                const uint16_t max = static_cast<uint16_t>((1u << significantBits) - 1);
                value = std::min(value, max);
                // Shift up and repeat the top bits below, so that max becomes 65535 exactly
                // and a reader that knows the significant bits recovers the sample by a shift.
                return static_cast<uint16_t>((value << (16 - significantBits)) | (value >> (2 * significantBits - 16)));
            }
        } // namespace

        // Accepts only unpacked, pattern-free entries of whole-byte unsigned samples that are grey
        // or in RGB or BGR order. On false, layout is left untouched.
        bool SampleLayoutOf(PixelFormatEnums pixelFormat, SampleLayout& layout)
        {
            // Bounds the value before Lookup, so a format outside the table returns false instead
            // of indexing past its end.
            if (static_cast<unsigned>(pixelFormat) >= static_cast<unsigned>(UNKNOWN_PIXELFORMAT))
                return false;
            const PixelFormatTable::Entry& entry = PixelFormatTable::Lookup(pixelFormat);
            if (entry.packing != PixelFormatTable::Packing::None || entry.pattern != PixelFormatTable::Pattern::None ||
                !IsUnsignedWholeByteType(entry.intType))
                return false;
            // A one-channel "Mono" entry is grey. A 3- or 4-channel entry is red-first or
            // blue-first by its name's prefix; anything else is refused.
            const bool grey = entry.numChannels == 1 && StartsWith(entry.name, "Mono");
            const bool redFirst = (entry.numChannels == 3 || entry.numChannels == 4) && StartsWith(entry.name, "RGB");
            const bool blueFirst = (entry.numChannels == 3 || entry.numChannels == 4) && StartsWith(entry.name, "BGR");
            if (!grey && !redFirst && !blueFirst)
                return false;
            // Sample size from the total bits. For example, 48 bits over 3 channels gives 2 bytes.
            // Multiplying back rejects totals that do not split evenly, such as 24 bits over 4
            // channels (24 / 32 = 0).
            const unsigned bytes = entry.bitsPerPixel / (8u * entry.numChannels);
            if ((bytes != 1 && bytes != 2) || bytes * 8u * entry.numChannels != entry.bitsPerPixel)
                return false;
            layout.channels = entry.numChannels;
            layout.bytesPerSample = bytes;
            // Kept separate from bytesPerSample: a 12-bit format stores 2 bytes per sample but has
            // a 0..4095 range.
            layout.significantBits = entry.sampleBits;
            layout.blueFirst = blueFirst;
            return true;
        }

        // Builds a table name from a prefix and the bit count and looks it up. For example, 1
        // channel and 12 bits looks up "Mono12". Channel counts other than 1, 3 and 4 give
        // UNKNOWN_PIXELFORMAT.
        PixelFormatEnums PixelFormatOf(unsigned channels, unsigned significantBits)
        {
            const char* prefix = channels == 1 ? "Mono" : channels == 3 ? "RGB" : channels == 4 ? "RGBa" : nullptr;
            if (prefix == nullptr)
                return UNKNOWN_PIXELFORMAT;
            return PixelFormatTable::FindByName((prefix + std::to_string(significantBits)).c_str());
        }

        // Must agree case by case with ConvertRow, because RowIn returns the stored row whenever
        // this is true. For 8-bit samples only the channel swap matters. For 16-bit samples,
        // scaling and byte order must also be no-ops.
        bool SourceImage::RowIsAsIs(const RowForm& form) const
        {
            const bool swap = form.redFirst && m_layout.blueFirst && m_layout.channels >= 3;
            if (m_layout.bytesPerSample == 1)
                return !swap;
            const bool scale = form.fullRange && m_layout.significantBits < 16;
            // A GCC/Clang predefined macro compared at compile time. The row is usable as stored
            // only when the wanted byte order equals the host's.
            constexpr bool littleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
            return !swap && !scale && form.bigEndian != littleEndianHost;
        }

        // out must hold RowBytes() bytes, with no padding. Grey images never swap, because swap
        // requires at least 3 channels.
        void SourceImage::ConvertRow(size_t y, const RowForm& form, uint8_t* out) const
        {
            const unsigned channels = m_layout.channels;
            const bool swap = form.redFirst && m_layout.blueFirst && channels >= 3;
            const size_t width = m_view.width;
            const uint8_t* in = Row(y);
            if (m_layout.bytesPerSample == 1)
            {
                if (!swap)
                {
                    // Without a swap, the 8-bit row is already in form: width * channels bytes,
                    // excluding the stride's padding.
                    std::memcpy(out, in, width * channels);
                    return;
                }
                // Exchanges samples 0 and 2 (B and R) and copies alpha through unchanged.
                for (size_t x = 0; x < width; ++x, in += channels, out += channels)
                {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    if (channels == 4)
                        out[3] = in[3];
                }
                return;
            }
            const bool scale = form.fullRange && m_layout.significantBits < 16;
            const unsigned bits = m_layout.significantBits;
            // 16-bit path: each output sample is read from its source channel, then scaled, then
            // byte-swapped. Scaling must happen before swapping, because ToFullRange works on the
            // numeric value.
            const uint16_t* samples = reinterpret_cast<const uint16_t*>(in);
            uint16_t* result = reinterpret_cast<uint16_t*>(out);
            constexpr bool littleEndianHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
            // Swaps when the wanted order differs from the host's. For example, a big-endian
            // request on a little-endian host swaps every sample.
            const bool byteSwap = form.bigEndian == littleEndianHost;
            for (size_t x = 0; x < width; ++x, samples += channels, result += channels)
            {
                for (unsigned c = 0; c < channels; ++c)
                {
                    // With the swap, channels 0, 1, 2 read source channels 2, 1, 0; alpha (c = 3)
                    // keeps its index.
                    const unsigned from = swap && c < 3 ? 2 - c : c;
                    uint16_t value = samples[from];
                    if (scale)
                        value = ToFullRange(value, bits);
                    if (byteSwap)
                        value = static_cast<uint16_t>((value << 8) | (value >> 8));
                    result[c] = value;
                }
            }
        }

        // Checks run in this order: pixels present, layout supported and accepted by the format,
        // nonzero size, then enough bytes for every row. The returned SourceImage holds the view,
        // and with it the pixels.
        SourceImage PrepareSource(
            const IImage& image, const char* formatName, const char* holds, bool (*accepts)(const SampleLayout&))
        {
            ImagePixelView view = image.GetPixelView();
            if (view.data == nullptr)
                OSTREL_THROW(
                    OSTREL_ERR_NO_DATA,
                    "The image has no pixels to save: it is empty or was released.");
            SampleLayout layout;
            // Both SampleLayoutOf and the format's accepts callback must pass. The message names
            // the image's pixel format from the table.
            if (!SampleLayoutOf(view.pixelFormat, layout) || !accepts(layout))
            {
                const std::string message = std::string(formatName) + " files hold " + holds + ": a " +
                                            PixelFormatTable::Lookup(view.pixelFormat).name +
                                            " image cannot be saved as " + formatName +
                                            ". Convert it first (ImageProcessor.Convert), or save it raw or in the "
                                            "SDK's own file (SIOption), which hold every pixel format.";
                OSTREL_THROW(OSTREL_ERR_IM_NOT_SUPPORTED, message.c_str());
            }
            // Must come before the size check below, because that check computes height - 1, which
            // would wrap to a huge value for a height of 0.
            if (view.width == 0 || view.height == 0)
                OSTREL_THROW(OSTREL_ERR_NO_DATA, "The image has no pixels to save: its width or height is 0.");
            // A compressed payload (a camera's JPEG, say) is no rows of pixels, and is shorter
            // than they would be: reading it as rows would read past its end.
            const size_t rowBytes = view.width * layout.channels * layout.bytesPerSample;
            // The last row needs only rowBytes, not a full stride. For example, width 100 RGB8
            // with stride 304 and height 10 needs 304 * 9 + 300 = 3036 bytes. A shorter buffer is
            // treated as a compressed payload.
            if (image.IsCompressed() || view.imageSize < view.stride * (view.height - 1) + rowBytes)
            {
                const std::string message = std::string("The image holds compressed data, not rows of pixels: it cannot be "
                                                        "saved as ") +
                                            formatName +
                                            ". Save it raw or in the SDK's own file (SIOption), which keep its bytes.";
                OSTREL_THROW(OSTREL_ERR_IM_NOT_SUPPORTED, message.c_str());
            }
            return SourceImage(std::move(view), layout);
        }

        // Turns an allocation failure in ResetImage into OSTREL_ERR_OUT_OF_MEMORY, so a decoder's
        // caller sees an SDK error code rather than std::bad_alloc.
        ImagePtr NewImage(size_t width, size_t height, PixelFormatEnums pixelFormat)
        {
            ImagePtr image = Image::Create();
            try
            {
                image->ResetImage(width, height, 0, 0, pixelFormat);
            }
            catch (const std::bad_alloc&)
            {
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory for the loaded image.");
            }
            return image;
        }

        // Steps by the image's stride, so it points at row y's first byte even when rows carry
        // padding.
        uint8_t* RowOf(const ImagePtr& image, size_t y)
        {
            return static_cast<uint8_t*>(image->GetData()) + y * image->GetStride();
        }

        // Refuses only when both limits are exceeded: the fixed 256 MiB allowance and the file's
        // size times maxExpansion. Zero width or height is refused outright.
        void CheckDeclaredSize(
            const FileBytes& file,
            const char* formatName,
            uint64_t width,
            uint64_t height,
            unsigned channels,
            unsigned bytesPerSample,
            uint64_t maxExpansion)
        {
            if (width == 0 || height == 0)
                ThrowBadFile(file, formatName, "it declares an image of width or height 0");
            uint64_t bytes = 0;
            uint64_t limit = 0;
            // Uses the GCC/Clang overflow builtins. If any product wraps, the image is refused
            // whatever the limits.
            const bool overflow = __builtin_mul_overflow(width, height, &bytes) ||
                                  __builtin_mul_overflow(bytes, uint64_t(channels) * bytesPerSample, &bytes);
            // If the limit product itself overflows, it saturates to UINT64_MAX, which means no
            // limit.
            if (__builtin_mul_overflow(uint64_t(file.bytes.size()), maxExpansion, &limit))
                limit = UINT64_MAX;
            // For example, a 1000-byte Deflate file (expansion 1100) has a limit of 1,100,000
            // bytes. A declared 4000 x 3000 RGB8 image (36,000,000 bytes) still passes, being
            // under 256 MiB. A 20000 x 20000 RGB8 image (1.2e9 bytes) exceeds both limits and is
            // refused.
            if (overflow || (bytes > kAlwaysAllowedBytes && bytes > limit))
                ThrowBadFile(
                    file,
                    formatName,
                    "it declares an image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, far more than its " + std::to_string(file.bytes.size()) +
                        " bytes can hold (the file is corrupt or truncated)");
        }

        // OSTREL_ERR_IO, with the message "Cannot load '<path>' as <format>: <why>."
        void ThrowBadFile(const FileBytes& file, const char* formatName, const std::string& why)
        {
            OSTREL_THROW(
                OSTREL_ERR_IO, ("Cannot load '" + file.path + "' as " + formatName + ": " + why + ".").c_str());
        }

        // OSTREL_ERR_IM_NOT_SUPPORTED: the file was read but describes something this loader
        // declines.
        void ThrowUnsupportedFile(const FileBytes& file, const char* formatName, const std::string& what)
        {
            OSTREL_THROW(
                OSTREL_ERR_IM_NOT_SUPPORTED,
                ("Cannot load '" + file.path + "': it is " + what + ", which the SDK cannot load as " + formatName + ".")
                    .c_str());
        }

        // OSTREL_ERR_INVALID_PARAMETER. The message names the option, the field and its value,
        // then the allowed range.
        void ThrowBadOption(const char* optionName, const char* field, uint64_t value, const char* range)
        {
            OSTREL_THROW(
                OSTREL_ERR_INVALID_PARAMETER,
                (std::string(optionName) + "." + field + " is " + std::to_string(value) + "; use " + range + ".").c_str());
        }

        // Names the target path, not the temporary file actually being written.
        void ThrowWriteFailed(const AtomicFile& file, const char* formatName, const std::string& why)
        {
            OSTREL_THROW(
                OSTREL_ERR_IO,
                ("Cannot save '" + file.TargetPath() + "' as " + formatName + ": " + why + ".").c_str());
        }
    } // namespace ImageFiles
} // namespace Ostrel
