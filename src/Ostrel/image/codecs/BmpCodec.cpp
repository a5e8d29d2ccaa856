// BMP: rows bottom-up, each padded to four bytes, blue first. Grey images are written with a
// palette of 256 greys (BMP has no grey layout of its own) and load back as Mono8; colour
// images as 24-bit pixels, or with a palette of at most 256 colours when the option asks.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/codecs/Codecs.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // Sizes of the file header and of the 40-byte info header the writer produces.
            constexpr size_t kFileHeaderSize = 14;
            constexpr size_t kInfoHeaderSize = 40;
            constexpr uint32_t kRgb = 0;       // BI_RGB: no compression
            constexpr uint32_t kBitFields = 3; // BI_BITFIELDS: channel masks follow the header
            // Like kBitFields, but with a fourth mask for alpha.
            constexpr uint32_t kAlphaBitFields = 6;

            // The layouts the writer accepts: one byte per sample, with one or three channels.
            bool IsEightBitGreyOrColour(const SampleLayout& layout)
            {
                return layout.bytesPerSample == 1 && (layout.channels == 1 || layout.channels == 3);
            }

            void Put16(uint8_t* at, uint32_t value)
            {
                at[0] = static_cast<uint8_t>(value);
                at[1] = static_cast<uint8_t>(value >> 8);
            }

            void Put32(uint8_t* at, uint32_t value)
            {
                for (int i = 0; i < 4; ++i)
                    at[i] = static_cast<uint8_t>(value >> (8 * i));
            }

            uint32_t Get16(const uint8_t* at)
            {
                return at[0] | (uint32_t(at[1]) << 8);
            }

            uint32_t Get32(const uint8_t* at)
            {
                return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
            }

            struct Palette
            {
                std::vector<uint32_t> colours; // 0x00RRGGBB
                // False when the image has more than 256 colours and the fixed 3-3-2 palette is
                // used instead.
                bool exact = true;
            };

            /** The image's own colours when there are at most 256 of them, else 3-3-2 levels. */
            Palette ChoosePalette(const SourceImage& source, const RowForm& form, std::vector<uint8_t>& scratch)
            {
                Palette palette;
                std::unordered_map<uint32_t, uint8_t> seen;
                // The outer loop stops once a 257th distinct colour is met; the inner break only
                // ends the current row.
                for (size_t y = 0; y < source.Height() && palette.exact; ++y)
                {
                    const uint8_t* row = source.RowIn(y, form, scratch.data());
                    for (size_t x = 0; x < source.Width(); ++x, row += 3)
                    {
                        // Packs the red-first pixel as 0x00RRGGBB, the same form the palette
                        // entries use.
                        const uint32_t colour = (uint32_t(row[0]) << 16) | (uint32_t(row[1]) << 8) | row[2];
                        if (seen.count(colour) != 0)
                            continue;
                        if (seen.size() == 256)
                        {
                            palette.exact = false;
                            break;
                        }
                        // Indices are given in order of first appearance, so the first colour met
                        // becomes index 0.
                        seen.emplace(colour, static_cast<uint8_t>(seen.size()));
                        palette.colours.push_back(colour);
                    }
                }
                if (!palette.exact)
                {
                    palette.colours.clear();
                    for (uint32_t i = 0; i < 256; ++i)
                    {
                        // In the fixed palette the index bits are rrrgggbb. For example, index 204
                        // (11001100) gives red 6*255/7 = 218, green 3*255/7 = 109 and blue 0.
                        const uint32_t r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
                        palette.colours.push_back((r << 16) | (g << 8) | b);
                    }
                }
                return palette;
            }
        } // namespace

        void WriteBmp(const IImage& image, const BMPOption& option, AtomicFile& file)
        {
            // Throws for any layout that IsEightBitGreyOrColour rejects, naming the formats BMP
            // can take.
            const SourceImage source =
                PrepareSource(image, "BMP", "8-bit grey and colour images (Mono8, RGB8, BGR8)", IsEightBitGreyOrColour);
            const bool grey = source.Layout().channels == 1;
            // Grey always uses the 8-bit palette of greys; colour uses a palette only when the
            // option asks for it.
            const bool indexed = grey || option.indexedColor_8bit;
            const uint64_t width = source.Width(), height = source.Height();
            const uint64_t rowBytes = indexed ? width : width * 3;
            // Rows are padded to a multiple of four bytes: a colour row of 5 pixels is 15 bytes
            // and is stored in 16.
            const uint64_t stride = (rowBytes + 3) / 4 * 4;
            const uint64_t paletteBytes = indexed ? 256 * 4 : 0;
            const uint64_t dataOffset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
            // Width and height go into signed 32-bit fields and the file size into an unsigned
            // 32-bit field, so larger images are refused before anything is written.
            if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || stride * height + dataOffset > 0xFFFFFFFFull)
                ThrowWriteFailed(file, "BMP", "the image is too large for a BMP file (4 GB at most); save it as TIFF or PNG");

            RowForm rgb; // palettes are chosen in red-first order
            std::vector<uint8_t> scratch(source.RowBytes());
            Palette palette;
            std::unordered_map<uint32_t, uint8_t> indexOf;
            if (indexed && !grey)
            {
                // Scans the whole image once, in red-first form, before any row is written.
                palette = ChoosePalette(source, rgb, scratch);
                for (size_t i = 0; i < palette.colours.size(); ++i)
                    indexOf.emplace(palette.colours[i], static_cast<uint8_t>(i));
            }

            uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
            header[0] = 'B';
            header[1] = 'M';
            // Header layout: file size at 2, pixel offset at 10, info size at 14, then width,
            // height, planes, bits per pixel, compression, pixel bytes, resolution and palette
            // size.
            Put32(header + 2, static_cast<uint32_t>(dataOffset + stride * height));
            Put32(header + 10, static_cast<uint32_t>(dataOffset));
            Put32(header + 14, kInfoHeaderSize);
            Put32(header + 18, static_cast<uint32_t>(width));
            Put32(header + 22, static_cast<uint32_t>(height)); // positive: rows bottom-up
            Put16(header + 26, 1);
            Put16(header + 28, indexed ? 8 : 24);
            Put32(header + 30, kRgb);
            Put32(header + 34, static_cast<uint32_t>(stride * height));
            Put32(header + 38, 2835); // 72 dots per inch, as most writers say
            Put32(header + 42, 2835);
            // All 256 palette entries are always written, so both the palette size and the pixel
            // offset assume 1024 bytes of palette.
            Put32(header + 46, indexed ? 256 : 0);
            file.Write(header, sizeof(header));
            if (indexed)
            {
                uint8_t entries[256 * 4] = {};
                for (uint32_t i = 0; i < 256; ++i)
                {
                    // Grey entry i is (i, i, i), so each grey byte is its own index. Entries
                    // beyond a smaller exact palette are black.
                    const uint32_t colour = grey ? (i << 16) | (i << 8) | i
                                                 : (i < palette.colours.size() ? palette.colours[i] : 0);
                    // Each entry is written as blue, green, red, then a zero byte.
                    entries[4 * i] = static_cast<uint8_t>(colour);
                    entries[4 * i + 1] = static_cast<uint8_t>(colour >> 8);
                    entries[4 * i + 2] = static_cast<uint8_t>(colour >> 16);
                }
                file.Write(entries, sizeof(entries));
            }

            // Allocated once and zeroed. Each row overwrites only its first rowBytes, so the
            // padding bytes stay zero in every row.
            std::vector<uint8_t> out(stride, 0);
            RowForm bgr;
            bgr.redFirst = false;
            for (uint64_t i = 0; i < height; ++i)
            {
                // File rows run bottom-up, so the first row written is the image's last.
                const size_t y = height - 1 - i;
                if (grey)
                    std::memcpy(out.data(), source.Row(y), width);
                else if (indexed)
                {
                    const uint8_t* row = source.RowIn(y, rgb, scratch.data());
                    for (size_t x = 0; x < width; ++x, row += 3)
                    {
                        if (palette.exact)
                            out[x] = indexOf[(uint32_t(row[0]) << 16) | (uint32_t(row[1]) << 8) | row[2]];
                        else
                            out[x] = static_cast<uint8_t>((row[0] & 0xE0) | ((row[1] >> 3) & 0x1C) | (row[2] >> 6));
                    }
                }
                else
                {
                    // The file is blue first: a blue-first image goes as it is, a red-first one swapped.
                    const bool blueFirst = source.Layout().blueFirst;
                    const uint8_t* row = source.Row(y);
                    if (blueFirst)
                        std::memcpy(out.data(), row, width * 3);
                    else
                        for (size_t x = 0; x < width; ++x)
                        {
                            // Red-first to blue-first: bytes 0 and 2 of each pixel swap places.
                            out[3 * x] = row[3 * x + 2];
                            out[3 * x + 1] = row[3 * x + 1];
                            out[3 * x + 2] = row[3 * x];
                        }
                }
                // Always writes the full padded stride.
                file.Write(out.data(), stride);
            }
        }

        ImagePtr ReadBmp(const FileBytes& file)
        {
            const std::vector<uint8_t>& bytes = file.bytes;
            // Requires at least the file header and the smallest, 12-byte, info header.
            if (bytes.size() < kFileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M')
                ThrowBadFile(file, "BMP", "it does not start with a BMP header");
            const uint32_t dataOffset = Get32(&bytes[10]);
            const uint32_t infoSize = Get32(&bytes[14]);
            // 12 is the old core header; every later header is 40 bytes or more.
            if (infoSize != 12 && infoSize < 40)
                ThrowBadFile(file, "BMP", "its header size " + std::to_string(infoSize) + " is none of BMP's");
            // The whole info header must lie within the file before any of its fields are read.
            if (kFileHeaderSize + uint64_t(infoSize) > bytes.size())
                ThrowBadFile(file, "BMP", "it is truncated within its header");
            const uint8_t* info = &bytes[kFileHeaderSize];
            int64_t width, height;
            uint32_t bits, compression = kRgb, coloursUsed = 0;
            if (infoSize == 12)
            {
                // The core header holds unsigned 16-bit sizes, so its height cannot mark a
                // top-down file.
                width = Get16(info + 4);
                height = Get16(info + 6);
                bits = Get16(info + 10);
            }
            else
            {
                // Later headers hold signed sizes, and a negative height marks rows stored
                // top-down.
                width = static_cast<int32_t>(Get32(info + 4));
                height = static_cast<int32_t>(Get32(info + 8));
                bits = Get16(info + 14);
                compression = Get32(info + 16);
                coloursUsed = Get32(info + 32);
            }
            const bool topDown = height < 0;
            if (topDown)
                height = -height;
            if (width <= 0 || height <= 0)
                ThrowBadFile(file, "BMP", "its width or height is not positive");
            // Uncompressed and bit-field files are read; run-length and other compressions are
            // refused.
            if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
                ThrowUnsupportedFile(file, "BMP", "a run-length or otherwise compressed BMP file");
            if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
                ThrowUnsupportedFile(file, "BMP", "a BMP file of " + std::to_string(bits) + " bits per pixel");

            // Channel masks of a 32-bit file: after the 40-byte header, or inside a larger one.
            uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
            // Masks are read only for 32-bit files; at other depths the masks are not used at all.
            if (bits == 32 && (compression == kBitFields || compression == kAlphaBitFields))
            {
                const size_t count = compression == kAlphaBitFields ? 4 : 3;
                // The masks follow the first 40 bytes of the info header, whether they lie inside
                // a larger header or after a 40-byte one, and must fit within the file.
                if (kFileHeaderSize + 40 + 4 * count > bytes.size())
                    ThrowBadFile(file, "BMP", "it is truncated within its channel masks");
                for (size_t i = 0; i < count; ++i)
                    masks[i] = Get32(info + 40 + 4 * i);
                // A header of 56 bytes or more holds the alpha mask itself, at offset 52 (40 plus
                // three colour masks).
                if (infoSize >= 56)
                    masks[3] = Get32(info + 52);
            }
            else if (bits == 32 && infoSize >= 56)
                masks[3] = Get32(info + 52);

            std::vector<uint32_t> palette;
            bool greyPalette = true;
            if (bits <= 8)
            {
                // A colours-used count of 0 means the full palette of 2^bits entries, e.g. 16
                // entries at 4 bits.
                const size_t entries = coloursUsed != 0 ? coloursUsed : (size_t(1) << bits);
                // Core-header palettes have 3-byte entries; later headers use 4 bytes (blue,
                // green, red, unused).
                const size_t entrySize = infoSize == 12 ? 3 : 4;
                // The palette follows the info header, after 12 bytes of masks when the file
                // declares bit fields.
                const size_t start = kFileHeaderSize + infoSize + (compression == kBitFields ? 12 : 0);
                if (entries > 256 || start + entries * entrySize > bytes.size())
                    ThrowBadFile(file, "BMP", "its palette is larger than the file or than 256 colours");
                for (size_t i = 0; i < entries; ++i)
                {
                    const uint8_t* e = &bytes[start + i * entrySize];
                    palette.push_back((uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0]);
                    // The image loads as Mono8 only when every entry has equal blue, green and
                    // red.
                    greyPalette = greyPalette && e[0] == e[1] && e[1] == e[2];
                }
            }

            // Rows are padded to 32 bits: 5 pixels at 1 bit take 4 bytes, and 3 pixels at 24 bits
            // take 12.
            const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
            uint64_t pixelBytes = 0;
            // The offset is checked first so that the size minus the offset cannot wrap. The
            // product is checked for overflow before it is compared with what is left.
            if (dataOffset > bytes.size() || __builtin_mul_overflow(stride, uint64_t(height), &pixelBytes) ||
                pixelBytes > bytes.size() - dataOffset)
                ThrowBadFile(file, "BMP", "it is truncated: its pixels end before the image does");

            auto channelOf = [](uint32_t pixel, uint32_t mask) -> uint8_t {
                // A channel with no mask reads as fully set, 255.
                if (mask == 0)
                    return 255;
                const unsigned shift = __builtin_ctz(mask);
                const uint32_t top = mask >> shift;
                // Scales the masked field to 0..255 with rounding. For a 5-bit mask 0x1F, 31 gives
                // (31*255 + 15) / 31 = 255 and 16 gives 132, while an 8-bit mask keeps the value
                // unchanged.
                return static_cast<uint8_t>((uint64_t((pixel & mask) >> shift) * 255 + top / 2) / top);
            };
            const bool alpha = bits == 32 && masks[3] != 0;
            // A grey palette gives Mono8. Otherwise a 32-bit file with an alpha mask gives RGBa8,
            // and every other file gives RGB8.
            const PixelFormatEnums format =
                bits <= 8 && greyPalette ? PixelFormat_Mono8 : alpha ? PixelFormat_RGBa8 : PixelFormat_RGB8;
            const unsigned channels = format == PixelFormat_Mono8 ? 1 : alpha ? 4 : 3;
            ImagePtr image = NewImage(width, height, format);
            for (int64_t y = 0; y < height; ++y)
            {
                // Picks the file row for output row y: the same row when the file is top-down,
                // otherwise counted from the end.
                const uint8_t* in = &bytes[dataOffset + stride * (topDown ? y : height - 1 - y)];
                uint8_t* out = RowOf(image, y);
                for (int64_t x = 0; x < width; ++x, out += channels)
                {
                    if (bits <= 8)
                    {
                        // Pixels fill each byte from its high bits: at 4 bits, pixel 0 is the high
                        // nibble (shift 4) and pixel 1 the low nibble (shift 0).
                        const unsigned shift = 8 - bits - (x * bits) % 8;
                        const uint32_t index = (in[x * bits / 8] >> shift) & ((1u << bits) - 1);
                        // Indices are checked against the palette actually read, which may be
                        // shorter than 2^bits.
                        if (index >= palette.size())
                            ThrowBadFile(file, "BMP", "a pixel refers to a colour beyond the palette");
                        const uint32_t colour = palette[index];
                        // For Mono8 only this byte is written: the red of a grey entry, which
                        // equals its other channels.
                        out[0] = static_cast<uint8_t>(colour >> 16);
                        if (channels == 3)
                        {
                            out[1] = static_cast<uint8_t>(colour >> 8);
                            out[2] = static_cast<uint8_t>(colour);
                        }
                    }
                    else if (bits == 24)
                    {
                        // 24-bit pixels are stored blue first, so they are reversed into red-first
                        // order.
                        out[0] = in[3 * x + 2];
                        out[1] = in[3 * x + 1];
                        out[2] = in[3 * x];
                    }
                    else
                    {
                        const uint32_t pixel = Get32(in + 4 * x);
                        out[0] = channelOf(pixel, masks[0]);
                        out[1] = channelOf(pixel, masks[1]);
                        out[2] = channelOf(pixel, masks[2]);
                        if (alpha)
                            out[3] = channelOf(pixel, masks[3]);
                    }
                }
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
