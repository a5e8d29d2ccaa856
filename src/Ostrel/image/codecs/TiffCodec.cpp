// TIFF through libtiff: grey, RGB and RGBA of 8 or 16 bits with every compression the
// option offers. CCITT fax compression is for black-and-white pages: it takes a Mono8 image
// whose samples are all 0 or 255, stores it as one bit per pixel, and loads back as the same
// Mono8 image; anything with grey levels is refused rather than thresholded, since that would
// lose data without a word. Loading reads strips and tiles, contiguous or planar, of 1, 8 or
// 16 bits, and everything else libtiff can turn into 8-bit RGBA (palettes, YCbCr, ...).

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "image/codecs/Codecs.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // Ties each TIFFOption compression value to its libtiff tag, a name for messages, and
            // the largest ratio by which decoded pixels may exceed the file's size.
            struct Compression
            {
                TIFFCompressionMethod method;
                uint16_t tag;
                const char* name;
                uint64_t maxExpansion; // how far the method can compress: the load's size check
            };

            // Lists the eight methods WriteTiff accepts. On load, the same rows supply the
            // expansion bound for the file's compression tag. "No compression" is 1 because the
            // pixels cannot be larger than the file holding them.
            const Compression kCompressions[] = {
                {OSTREL_TIFF_COMPRESS_METHOD_NONE, COMPRESSION_NONE, "no compression", 1},
                {OSTREL_TIFF_COMPRESS_METHOD_PACKBITS, COMPRESSION_PACKBITS, "PackBits", 64},
                {OSTREL_TIFF_COMPRESS_METHOD_DEFLATE, COMPRESSION_DEFLATE, "Deflate", 1100},
                {OSTREL_TIFF_COMPRESS_METHOD_ADOBE_DEFLATE, COMPRESSION_ADOBE_DEFLATE, "Adobe Deflate", 1100},
                {OSTREL_TIFF_COMPRESS_METHOD_CCITTFAX3, COMPRESSION_CCITTFAX3, "CCITT Group 3 fax", 1u << 20},
                {OSTREL_TIFF_COMPRESS_METHOD_CCITTFAX4, COMPRESSION_CCITTFAX4, "CCITT Group 4 fax", 1u << 20},
                {OSTREL_TIFF_COMPRESS_METHOD_LZW, COMPRESSION_LZW, "LZW", 4096},
                {OSTREL_TIFF_COMPRESS_METHOD_JPEG, COMPRESSION_JPEG, "JPEG", 2048},
            };

            // Linear search over the table. Returns nullptr for a value not in it, which WriteTiff
            // reports through ThrowBadOption before touching the image.
            const Compression* CompressionOf(TIFFCompressionMethod method)
            {
                for (const Compression& c : kCompressions)
                    if (c.method == method)
                        return &c;
                return nullptr;
            }

            // Looked up by the tag found in a file being loaded, which may be a compression
            // WriteTiff never writes.
            uint64_t MaxExpansionOfTag(uint16_t tag)
            {
                for (const Compression& c : kCompressions)
                    if (c.tag == tag)
                        return c.maxExpansion;
                return 4096; // others libtiff knows (LZMA, ZSTD, ...) compress no better than LZW's worst
            }

            /** The first error libtiff reports about one file. */
            struct ErrorTrap
            {
                std::string message;
            };

            // user is the ErrorTrap registered in OptionsWith. The message is formatted into 512
            // bytes; vsnprintf truncates anything longer. Later errors are ignored once a message
            // is held.
            int OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
            {
                ErrorTrap* trap = static_cast<ErrorTrap*>(user);
                if (trap->message.empty())
                {
                    char text[512];
                    std::vsnprintf(text, sizeof(text), format, args);
                    trap->message = text;
                }
                return 1;
            }

            // Warnings are dropped, so they never reach the user or the trap.
            int OnWarning(TIFF*, void*, const char*, const char*, va_list)
            {
                return 1; // unknown tags and the like do not stop a load
            }

            // Lets unique_ptr free the open options with libtiff's own function.
            struct OptionsDeleter
            {
                void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
            };

            // The returned options point at trap, so trap must outlive every TIFF opened with
            // them. Both callers declare trap before the handle, so it is destroyed after the
            // handle closes. Throws std::bad_alloc if libtiff cannot allocate the options.
            std::unique_ptr<TIFFOpenOptions, OptionsDeleter> OptionsWith(ErrorTrap& trap)
            {
                std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
                if (!options)
                    throw std::bad_alloc();
                TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &trap);
                TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &trap);
                return options;
            }

            // Closing runs TIFFClose, which for a file being written also flushes it.
            struct TiffCloser
            {
                void operator()(TIFF* tiff) const { TIFFClose(tiff); }
            };
            using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

            // TIFF holds every layout SampleLayoutOf yields. The limits of the fax and JPEG
            // compressions are checked separately in WriteTiff.
            bool IsAnyLayout(const SampleLayout&)
            {
                return true;
            }

            /** Whether every sample of a Mono8 image is 0 or 255. */
            bool IsBlackAndWhite(const SourceImage& source)
            {
                // Reads one byte per pixel with no channel stride, so it is meaningful only for
                // Mono8. WriteTiff's short-circuit calls it only after checking for 1 channel of 1
                // byte.
                for (size_t y = 0; y < source.Height(); ++y)
                {
                    const uint8_t* row = source.Row(y);
                    for (size_t x = 0; x < source.Width(); ++x)
                        if (row[x] != 0 && row[x] != 255)
                            return false;
                }
                return true;
            }

            void WriteRows(TIFF* tiff, const SourceImage& source, bool bilevel, const AtomicFile& file, ErrorTrap& trap)
            {
                // The default form turns blue-first images red-first and leaves 12-bit samples in
                // their own range, which the MAXSAMPLEVALUE tag then records.
                RowForm form; // red first, native byte order: libtiff records the byte order
                std::vector<uint8_t> scratch(source.RowBytes());
                // One bit per pixel, rounded up. For example, width 10 needs 2 bytes. Left empty
                // when not bilevel.
                std::vector<uint8_t> bits(bilevel ? (source.Width() + 7) / 8 : 0);
                for (size_t y = 0; y < source.Height(); ++y)
                {
                    // Always a copy: the predictor of LZW and Deflate works in the buffer it is
                    // given, and must never change the image being saved.
                    source.ConvertRow(y, form, scratch.data());
                    const uint8_t* row = scratch.data();
                    if (bilevel)
                    {
                        // One bit per pixel, 1 for black (the file says 0 is white).
                        std::fill(bits.begin(), bits.end(), 0);
                        // Most significant bit first. For example, x = 9 goes to byte 1 with mask
                        // 0x80 >> 1 = 0x40. Samples of 255 stay 0, which MINISWHITE reads as
                        // white.
                        for (size_t x = 0; x < source.Width(); ++x)
                            if (row[x] == 0)
                                bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                        row = bits.data();
                    }
                    // Written one row at a time, in order, sample 0. libtiff's signature takes a
                    // non-const buffer. A failure reports the trapped libtiff message when there
                    // is one.
                    if (TIFFWriteScanline(tiff, const_cast<uint8_t*>(row), static_cast<uint32_t>(y), 0) < 0)
                        ThrowWriteFailed(file, "TIFF", trap.message.empty() ? "writing failed" : trap.message);
                }
            }
        } // namespace

        // Every check that can refuse the image runs before the temporary file is reopened:
        // option, layout, fax and JPEG limits, codec availability, and size. Only then are tags
        // set, rows written and the directory flushed.
        void WriteTiff(const IImage& image, const TIFFOption& option, AtomicFile& file)
        {
            // Checked before PrepareSource, so a bad option is reported even for an image that
            // could not be saved anyway.
            const Compression* compression = CompressionOf(option.compression);
            if (compression == nullptr)
                ThrowBadOption(
                    "TIFFOption",
                    "compression",
                    static_cast<uint32_t>(option.compression),
                    "one of the OSTREL_TIFF_COMPRESS_METHOD_ constants, 1 to 8");
            const SourceImage source = PrepareSource(image, "TIFF", "grey, RGB and RGBA images of 8 to 16 bits", IsAnyLayout);
            const SampleLayout& layout = source.Layout();
            const bool fax = compression->tag == COMPRESSION_CCITTFAX3 || compression->tag == COMPRESSION_CCITTFAX4;
            // Fax needs Mono8 whose every sample is 0 or 255. The channel and size tests come
            // first, so the full scan runs only on Mono8 images.
            if (fax && (layout.channels != 1 || layout.bytesPerSample != 1 || !IsBlackAndWhite(source)))
                OSTREL_THROW(
                    OSTREL_ERR_IM_NOT_SUPPORTED,
                    ("CCITT fax compression holds black-and-white images only: save a Mono8 image whose samples are "
                     "all 0 or 255 (threshold it first), or choose another TIFF compression for this " +
                     std::string(image.GetPixelFormatName().c_str()) + " image.")
                        .c_str());
            // JPEG in TIFF is limited to 8-bit samples without alpha, so 16-bit images and
            // 4-channel images are refused.
            if (compression->tag == COMPRESSION_JPEG && (layout.bytesPerSample != 1 || layout.channels == 4))
                OSTREL_THROW(
                    OSTREL_ERR_IM_NOT_SUPPORTED,
                    ("JPEG compression in TIFF holds 8-bit grey and RGB images only: convert this " +
                     std::string(image.GetPixelFormatName().c_str()) +
                     " image to Mono8 or RGB8 first, or choose a lossless TIFF compression.")
                        .c_str());
            // libtiff can be built without some codecs. This checks for the chosen codec before
            // any file is written.
            if (!TIFFIsCODECConfigured(compression->tag))
                OSTREL_THROW(
                    OSTREL_ERR_NOT_IMPLEMENTED,
                    (std::string("The TIFF library has no ") + compression->name + " codec; choose another compression.").c_str());
            // The width and height tags are 32-bit, and both are cast to uint32_t below.
            if (source.Width() > 0xFFFFFFFFu || source.Height() > 0xFFFFFFFFu)
                ThrowWriteFailed(file, "TIFF", "TIFF images are at most 2^32 - 1 pixels wide and high");

            // libtiff opens the file by name and seeks in it: it writes the temporary file itself.
            file.CloseStream();
            // Declared before tiff, so it is still alive when TIFFClose reports errors into it.
            ErrorTrap trap;
            auto options = OptionsWith(trap);
            TiffHandle tiff(TIFFOpenExt(file.TemporaryPath().c_str(), "w", options.get()));
            if (!tiff)
                ThrowWriteFailed(file, "TIFF", trap.message.empty() ? "the file cannot be opened" : trap.message);
            TIFF* t = tiff.get();
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(source.Width()));
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(source.Height()));
            // A fax image is written as 1 sample of 1 bit, whatever the source layout.
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(fax ? 1 : layout.channels));
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(fax ? 1 : layout.bytesPerSample * 8));
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            // Fax uses MINISWHITE to match WriteRows, which sets bits for black pixels. Grey
            // images use MINISBLACK; 3 and 4 channels use RGB.
            TIFFSetField(
                t,
                TIFFTAG_PHOTOMETRIC,
                fax ? PHOTOMETRIC_MINISWHITE : layout.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
            // The fourth sample is declared as unassociated alpha, meaning colour values are not
            // premultiplied by it.
            if (layout.channels == 4)
            {
                const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
                TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
            }
            TIFFSetField(t, TIFFTAG_COMPRESSION, compression->tag);
            // A horizontal predictor stores each sample as its difference from the previous
            // pixel's sample. This applies only to LZW and both Deflate variants.
            if (compression->tag == COMPRESSION_LZW || compression->tag == COMPRESSION_DEFLATE ||
                compression->tag == COMPRESSION_ADOBE_DEFLATE)
                TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL); // differences compress far better
            if (compression->tag == COMPRESSION_JPEG)
                TIFFSetField(t, TIFFTAG_JPEGQUALITY, 75);
            // Passing 0 lets libtiff pick the rows per strip from the row size.
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
            // For example, a 12-bit image stores 4095 here. ReadTiff maps 4095 back to depth 12
            // and so to the same 12-bit pixel format.
            if (layout.bytesPerSample == 2 && layout.significantBits < 16)
            {
                // The baseline tag for the largest sample value tells a 12-bit image in 16-bit
                // samples from a 16-bit one, so that it loads back as the same pixel format.
                TIFFSetField(t, TIFFTAG_MAXSAMPLEVALUE, static_cast<uint16_t>((1u << layout.significantBits) - 1));
            }
            TIFFSetField(t, TIFFTAG_SOFTWARE, "Ostrel SDK");
            // Rows must be written before TIFFWriteDirectory, which records the strips they
            // produced.
            WriteRows(t, source, fax, file, trap);
            if (!TIFFWriteDirectory(t))
                ThrowWriteFailed(file, "TIFF", trap.message.empty() ? "writing failed" : trap.message);
            // Closed here rather than by the handle's destructor, so errors libtiff reports while
            // closing land in trap in time for the check below. Releasing first prevents the
            // handle from closing the file a second time.
            TIFF* closing = tiff.release();
            TIFFClose(closing);
            if (!trap.message.empty())
                ThrowWriteFailed(file, "TIFF", trap.message);
        }

        namespace
        {
            /** The file's bytes in memory, as libtiff reads a file. */
            struct MemoryFile
            {
                // Points at the FileBytes buffer, which must outlive the TIFF handle. position may
                // move past the end through SeekProc.
                const std::vector<uint8_t>* bytes;
                uint64_t position;
            };

            // Copies at most what remains. For example, with 100 bytes total, position 90 and a
            // request of 20, it returns 10. A position at or past the end yields 0 bytes.
            tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t size)
            {
                MemoryFile* m = static_cast<MemoryFile*>(handle);
                const uint64_t total = m->bytes->size();
                const uint64_t count = m->position >= total ? 0 : std::min<uint64_t>(size, total - m->position);
                if (count != 0)
                    std::memcpy(out, m->bytes->data() + m->position, count);
                m->position += count;
                return static_cast<tmsize_t>(count);
            }

            // The buffer is read-only: any write reports 0 bytes written.
            tmsize_t WriteProc(thandle_t, void*, tmsize_t)
            {
                return 0;
            }

            // SEEK_SET counts from 0, SEEK_CUR from the current position, SEEK_END from the
            // buffer's size. The new position is returned without checking it against the size.
            toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
            {
                MemoryFile* m = static_cast<MemoryFile*>(handle);
                const uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes->size() : 0;
                m->position = base + offset;
                return m->position;
            }

            // Nothing to release: the bytes belong to the FileBytes.
            int CloseProc(thandle_t)
            {
                return 0;
            }

            toff_t SizeProc(thandle_t handle)
            {
                return static_cast<MemoryFile*>(handle)->bytes->size();
            }

            // Hands libtiff the whole buffer as if it were mapped, and reports success.
            int MapProc(thandle_t handle, void** base, toff_t* size)
            {
                MemoryFile* m = static_cast<MemoryFile*>(handle);
                *base = const_cast<uint8_t*>(m->bytes->data());
                *size = m->bytes->size();
                return 1;
            }

            void UnmapProc(thandle_t, void*, toff_t) {}

            // TIFFGetFieldDefaulted supplies libtiff's default for tags that have one; otherwise
            // fallback is kept. T must be the tag's own type, because libtiff writes through the
            // pointer it is given.
            template <class T>
            T Field(TIFF* tiff, uint32_t tag, T fallback)
            {
                T value = fallback;
                return TIFFGetFieldDefaulted(tiff, tag, &value) == 1 ? value : fallback;
            }

            /** Copies one decoded block (a strip or a tile) into the image. */
            struct BlockCopy
            {
                const uint8_t* block;
                uint32_t blockWidth;   // pixels per row of the block
                uint32_t rows;         // rows of the block that lie inside the image
                uint32_t columns;      // columns of the block that lie inside the image
                uint32_t x0, y0;       // where the block lies in the image
                int plane;             // -1 for contiguous samples, else the sample index
            };

            // Handles 1-, 8- and 16-bit samples. A contiguous block carries all samples per pixel;
            // a planar block carries one sample, written into channel b.plane. invert is set for
            // MINISWHITE images.
            void CopyBlock(
                const ImagePtr& image, const BlockCopy& b, unsigned bits, unsigned samples, bool invert)
            {
                const unsigned channels = static_cast<unsigned>(image->GetNumChannels());
                const size_t inSamples = b.plane < 0 ? samples : 1;
                // Bytes per block row. For example, 1-bit at width 10 is 2 bytes, 8-bit contiguous
                // RGB at width 16 is 48, and 16-bit planar at width 16 is 32.
                const size_t inRowBytes = bits == 1 ? (size_t(b.blockWidth) + 7) / 8 : size_t(b.blockWidth) * inSamples * bits / 8;
                for (uint32_t r = 0; r < b.rows; ++r)
                {
                    const uint8_t* in = b.block + r * inRowBytes;
                    uint8_t* out = RowOf(image, b.y0 + r);
                    for (uint32_t c = 0; c < b.columns; ++c)
                    {
                        const size_t x = b.x0 + c;
                        if (bits == 1)
                        {
                            // Bit 7 - c % 8 of byte c / 8, most significant bit first. A set bit
                            // is white (255) unless inverted, so fax files from WriteTiff load
                            // back with 0 for black.
                            const bool set = (in[c / 8] >> (7 - c % 8)) & 1;
                            out[x] = (set != invert) ? 255 : 0;
                            continue;
                        }
                        for (unsigned s = 0; s < inSamples; ++s)
                        {
                            const unsigned target = b.plane < 0 ? s : static_cast<unsigned>(b.plane);
                            // Samples beyond the image's channel count are dropped.
                            if (target >= channels)
                                continue;
                            if (bits == 8)
                            {
                                const uint8_t v = in[c * inSamples + s];
                                out[x * channels + target] = invert ? static_cast<uint8_t>(255 - v) : v;
                            }
                            else
                            {
                                uint16_t v;
                                // memcpy avoids assuming the block or the image row is aligned for
                                // uint16_t. Inversion uses the full 16-bit range, 65535 - v.
                                std::memcpy(&v, in + 2 * (c * inSamples + s), 2);
                                if (invert)
                                    v = static_cast<uint16_t>(65535 - v);
                                std::memcpy(out + 2 * (x * channels + target), &v, 2);
                            }
                        }
                    }
                }
            }

            /** Reads every strip or tile of the samples libtiff decodes as they are stored. */
            bool ReadBlocks(TIFF* t, const ImagePtr& image, uint32_t width, uint32_t height, unsigned bits, unsigned samples, bool planar, bool invert)
            {
                // Planar files repeat every block once per sample.
                const unsigned planes = planar ? samples : 1;
                if (TIFFIsTiled(t))
                {
                    uint32_t tileWidth = 0, tileHeight = 0;
                    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth);
                    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight);
                    const tmsize_t tileSize = TIFFTileSize(t);
                    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0)
                        return false;
                    // A tile need not be much larger than the image: a header that says so
                    // would make us allocate what the file cannot hold.
                    if (uint64_t(tileWidth) * tileHeight > (uint64_t(width) + 256) * (uint64_t(height) + 256))
                        return false;
                    std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
                    for (unsigned p = 0; p < planes; ++p)
                        for (uint32_t y = 0; y < height; y += tileHeight)
                            for (uint32_t x = 0; x < width; x += tileWidth)
                            {
                                // Reads the tile whose top-left corner is at (x, y), with depth 0
                                // and sample p.
                                if (TIFFReadTile(t, tile.data(), x, y, 0, static_cast<uint16_t>(p)) < 0)
                                    return false;
                                // Edge tiles are clipped to the image. For example, width 1000
                                // with 256-wide tiles gives the last tile, at x = 768, 232
                                // columns.
                                BlockCopy b{tile.data(), tileWidth, std::min(tileHeight, height - y), std::min(tileWidth, width - x), x, y, planar ? int(p) : -1};
                                CopyBlock(image, b, bits, samples, invert);
                            }
                    return true;
                }
                // Falls back to one strip for the whole image. The value is clamped to 1..height,
                // so a 0 or oversized header value cannot stall or overrun the loop.
                uint32_t rowsPerStrip = Field<uint32_t>(t, TIFFTAG_ROWSPERSTRIP, height);
                rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, height));
                const tmsize_t stripSize = TIFFStripSize(t);
                if (stripSize <= 0)
                    return false;
                std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
                // For example, height 100 with 16 rows per strip gives 7 strips. In planar files
                // strips are numbered plane by plane, so plane 1's first strip is index 7, and the
                // last strip (y = 96) holds min(16, 4) = 4 rows.
                const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
                for (unsigned p = 0; p < planes; ++p)
                    for (uint32_t s = 0; s < stripsPerPlane; ++s)
                    {
                        const uint32_t index = p * stripsPerPlane + s;
                        if (TIFFReadEncodedStrip(t, index, strip.data(), stripSize) < 0)
                            return false;
                        const uint32_t y = s * rowsPerStrip;
                        BlockCopy b{strip.data(), width, std::min(rowsPerStrip, height - y), width, 0, y, planar ? int(p) : -1};
                        CopyBlock(image, b, bits, samples, invert);
                    }
                return true;
            }
        } // namespace

        // Reads the first directory only. Samples libtiff can hand over as stored are copied
        // directly; any other layout goes through libtiff's RGBA conversion into 8-bit RGB or
        // RGBA.
        ImagePtr ReadTiff(const FileBytes& file)
        {
            const std::vector<uint8_t>& bytes = file.bytes;
            // A TIFF header is 8 bytes and starts with "II" or "MM" for its byte order. Checking
            // this first gives a clear message before libtiff is involved.
            if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
                ThrowBadFile(file, "TIFF", "it does not start with a TIFF header");
            ErrorTrap trap;
            auto options = OptionsWith(trap);
            // Declared before tiff, so the handle closes while this object is still alive. "rm"
            // opens for reading.
            MemoryFile memory{&bytes, 0};
            TiffHandle tiff(TIFFClientOpenExt(
                file.path.c_str(), "rm", &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc,
                options.get()));
            if (!tiff)
                ThrowBadFile(file, "TIFF", trap.message.empty() ? "its header cannot be read" : trap.message);
            TIFF* t = tiff.get();
            uint32_t width = 0, height = 0;
            // If a tag is missing, width or height stays 0, which CheckDeclaredSize then refuses.
            TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
            const unsigned bits = Field<uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
            const unsigned samples = Field<uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            const unsigned sampleFormat = Field<uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
            const unsigned planarConfig = Field<uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            const unsigned compression = Field<uint16_t>(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            // Without a photometric tag, 3 or more samples are taken as RGB and fewer as grey.
            uint16_t photometric = 0;
            if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
                photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
            if (sampleFormat != SAMPLEFORMAT_UINT)
                ThrowUnsupportedFile(file, "TIFF", "a TIFF file of signed or floating-point samples");

            // Direct means 1-bit, 8-bit or 16-bit grey with one sample, or 8- or 16-bit RGB with 3
            // or 4 samples. These are copied as stored; every other layout goes through the RGBA
            // path.
            const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
            const bool direct = (grey && samples == 1 && (bits == 1 || bits == 8 || bits == 16)) ||
                                (photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4) && (bits == 8 || bits == 16));
            // Outside the direct case the result is 8-bit RGB, or RGBA when the file has 4 or 2
            // samples. For example, a one-sample palette file becomes 3 channels and grey with
            // alpha becomes 4. A 1-bit grey image becomes 1 byte per pixel, 0 or 255.
            const unsigned channels = direct ? (grey ? 1 : samples) : (samples == 4 || samples == 2 ? 4 : 3);
            const unsigned bytesPerSample = direct && bits == 16 ? 2 : 1;
            // Runs before NewImage, so an impossible header is refused before the image buffer is
            // allocated.
            CheckDeclaredSize(file, "TIFF", width, height, channels, bytesPerSample, MaxExpansionOfTag(static_cast<uint16_t>(compression)));
            unsigned depth = bytesPerSample * 8;
            uint16_t maxSample = 0;
            // A 16-bit file whose MAXSAMPLEVALUE is 1023, 4095 or 16383 loads as 10, 12 or 14
            // bits. MINISWHITE files are excluded: their inversion uses 65535 - v, which would put
            // samples outside the smaller range.
            if (depth == 16 && photometric != PHOTOMETRIC_MINISWHITE && TIFFGetField(t, TIFFTAG_MAXSAMPLEVALUE, &maxSample) == 1)
                for (unsigned significant : {10u, 12u, 14u})
                    if (maxSample == (1u << significant) - 1)
                        depth = significant;
            const PixelFormatEnums format = PixelFormatOf(channels, depth);
            ImagePtr image = NewImage(width, height, format);
            if (direct)
            {
                const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
                if (!ReadBlocks(t, image, width, height, bits, samples, planarConfig == PLANARCONFIG_SEPARATE, invert))
                    ThrowBadFile(file, "TIFF", trap.message.empty() ? "its pixels cannot be decoded" : trap.message);
                // An error libtiff reported during decoding still fails the load, even when every
                // block read returned success.
                if (!trap.message.empty())
                    ThrowBadFile(file, "TIFF", trap.message);
                return image;
            }
            // Palettes, YCbCr, CMYK, bit depths between: libtiff turns them into 8-bit RGBA.
            char reason[1024] = "";
            // reason receives libtiff's explanation and is 1024 chars, the size libtiff expects
            // for it.
            if (!TIFFRGBAImageOK(t, reason))
                ThrowUnsupportedFile(file, "TIFF", std::string("a TIFF file of a layout the SDK cannot read (") + reason + ")");
            std::vector<uint32_t> rgba;
            try
            {
                // width * height packed 32-bit RGBA pixels. An allocation failure is turned into
                // the SDK's out-of-memory error.
                rgba.resize(size_t(width) * height);
            }
            catch (const std::bad_alloc&)
            {
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory for the loaded image.");
            }
            // TOPLEFT asks for rows in image order. The final 0 tells libtiff not to stop at the
            // first error; the trap check catches any error it reported.
            if (!TIFFReadRGBAImageOriented(t, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0) || !trap.message.empty())
                ThrowBadFile(file, "TIFF", trap.message.empty() ? "its pixels cannot be decoded" : trap.message);
            for (uint32_t y = 0; y < height; ++y)
            {
                uint8_t* out = RowOf(image, y);
                const uint32_t* in = rgba.data() + size_t(y) * width;
                // Unpacks each packed pixel with libtiff's TIFFGetR/G/B/A macros. Alpha is stored
                // only for 4-channel images.
                for (uint32_t x = 0; x < width; ++x, out += channels)
                {
                    out[0] = static_cast<uint8_t>(TIFFGetR(in[x]));
                    out[1] = static_cast<uint8_t>(TIFFGetG(in[x]));
                    out[2] = static_cast<uint8_t>(TIFFGetB(in[x]));
                    if (channels == 4)
                        out[3] = static_cast<uint8_t>(TIFFGetA(in[x]));
                }
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
