// PNG: grey, RGB and RGBA of 8 or 16 bits, interlaced or not, at any zlib level. Plain
// (not interlaced) files are written by the SDK itself: the rows are filtered as libpng would
// filter them, on every core, and compressed at the same level by libdeflate, which does in a
// whole buffer what zlib does in a stream, in far less time; interlaced files and every load
// go through libpng. Samples of 10, 12 or 14 bits are stored as the format asks: scaled to the full 16
// bits, with an sBIT chunk that records their real depth, so that any viewer shows them right
// and the SDK loads them back as the same pixel format, sample for sample. libpng reports
// failures by a long jump, so each call into it runs in a function that owns nothing that
// needs destroying between the jump's start and its end.

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libdeflate.h>
#include <png.h>

#include "image/codecs/Codecs.h"
#include "image/codecs/PngRowFilter.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // Receives libpng's error text through the error pointer given when the struct is
            // created, so the caller can report it after the long jump has returned to its setjmp.
            struct ErrorTrap
            {
                char message[256];
            };

            // Copies the message, cut to 255 characters, into the trap. It then jumps back to the
            // setjmp in Compress or Decompress, which destroys the libpng structs and returns
            // false.
            [[noreturn]] void OnError(png_structp png, png_const_charp text)
            {
                ErrorTrap* trap = static_cast<ErrorTrap*>(png_get_error_ptr(png));
                std::snprintf(trap->message, sizeof(trap->message), "%s", text);
                png_longjmp(png, 1);
            }

            void OnWarning(png_structp, png_const_charp)
            {
                // Warnings (an unknown chunk, a sloppy header value) do not stop a load.
            }

            bool IsAnyLayout(const SampleLayout&)
            {
                return true;
            }

            // Maps 1 channel to grey, 3 to RGB and any other count to RGBA. Both writers use it
            // for IHDR, and the channel count also sizes sBIT, which PNG makes 1, 3 or 4 bytes for
            // these types.
            int ColourType(unsigned channels)
            {
                return channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
            }

            // Gathers everything Compress needs as plain pointers, so a long jump out of it skips
            // no destructor. trap starts empty so that Compress can tell a libpng message from a
            // failed allocation.
            struct CompressJob
            {
                std::FILE* stream;
                const SourceImage* source;
                const PNGOption* option;
                png_bytep* rows; // every row in the file's form
                ErrorTrap trap;
            };

            // The form PNG stores rows in: multi-byte samples most significant byte first, and
            // samples of fewer significant bits spread to the full range, with sBIT recording the
            // real depth.
            RowForm FileForm()
            {
                RowForm form;
                form.bigEndian = true;
                form.fullRange = true;
                return form;
            }

            // Writes the interlaced file through libpng: header, optional sBIT, then the image,
            // walking the rows once per Adam7 pass. It returns false with trap.message set on any
            // libpng error or failed allocation, and png and info are destroyed on both paths.
            bool Compress(CompressJob& job)
            {
                png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.trap, OnError, OnWarning);
                if (png == nullptr)
                {
                    std::snprintf(job.trap.message, sizeof(job.trap.message), "out of memory");
                    return false;
                }
                png_infop info = png_create_info_struct(png);
                // setjmp returns 0 when armed and nonzero when OnError jumps back. A null info
                // short-circuits, so setjmp is armed only once both structs exist.
                if (info == nullptr || setjmp(png_jmpbuf(png)))
                {
                    png_destroy_write_struct(&png, &info);
                    // An empty message means OnError never ran, so creating info failed.
                    if (job.trap.message[0] == '\0')
                        std::snprintf(job.trap.message, sizeof(job.trap.message), "out of memory");
                    return false;
                }
                const SourceImage& source = *job.source;
                const SampleLayout& layout = source.Layout();
                png_init_io(png, job.stream);
                png_set_IHDR(
                    png,
                    info,
                    static_cast<png_uint_32>(source.Width()),
                    static_cast<png_uint_32>(source.Height()),
                    layout.bytesPerSample * 8,
                    ColourType(layout.channels),
                    job.option->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT,
                    PNG_FILTER_TYPE_DEFAULT);
                // Only 16-bit samples carry sBIT. A 12-bit layout writes sBIT 12, and ReadPng then
                // shifts those samples right by 4 on load.
                if (layout.bytesPerSample == 2 && layout.significantBits < 16)
                {
                    png_color_8 bits;
                    bits.gray = bits.red = bits.green = bits.blue = static_cast<png_byte>(layout.significantBits);
                    // Alpha gets the same depth; libpng writes only the fields that the IHDR
                    // colour type uses.
                    bits.alpha = static_cast<png_byte>(layout.significantBits);
                    png_set_sBIT(png, info, &bits);
                }
                // WritePng has already limited the level to 0..9, the range zlib accepts.
                png_set_compression_level(png, static_cast<int>(job.option->compressionLevel));
                png_write_info(png, info);
                png_write_image(png, job.rows);
                png_write_end(png, info);
                png_destroy_write_struct(&png, &info);
                return true;
            }

            /** Reads from the file's bytes in memory; running past the end is a truncated file. */
            struct MemoryReader
            {
                // position counts the bytes already handed to libpng; it never passes size, since
                // ReadFromMemory refuses any read beyond the end.
                const uint8_t* data;
                size_t size;
                size_t position;
            };

            // libpng's read callback. The test subtracts rather than adds, so it cannot overflow:
            // with size 100 and position 96, a read of 8 fails because 8 > 4. png_error does not
            // return; it reaches OnError, which jumps back to Decompress.
            void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
            {
                MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
                if (count > reader->size - reader->position)
                    png_error(png, "the file is truncated");
                std::memcpy(out, reader->data + reader->position, count);
                reader->position += count;
            }

            // image and rows point to objects that ReadPng owns, so nothing here needs destroying
            // if libpng jumps out. failure carries a C++ exception from PrepareImage past the
            // libpng frames, to be rethrown by ReadPng.
            struct DecompressJob
            {
                const FileBytes* file;
                ImagePtr* image;
                std::vector<png_bytep>* rows;
                unsigned shift; // 16-bit samples of fewer significant bits go back down by this
                ErrorTrap trap;
                std::exception_ptr failure;
            };

            /** Between header and pixels: chooses the pixel format and makes the image. */
            bool PrepareImage(DecompressJob& job, png_structp png, png_infop info)
            {
                try
                {
                    const png_uint_32 width = png_get_image_width(png, info);
                    const png_uint_32 height = png_get_image_height(png, info);
                    const int colourType = png_get_color_type(png, info);
                    const int depth = png_get_bit_depth(png, info);
                    // This count must match the rows after the transforms Decompress requests. A
                    // palette becomes RGB, or RGBA with tRNS, and grey or RGB with tRNS gains
                    // alpha. For example, a 2-bit grey file with tRNS gives 4 channels.
                    unsigned channels = png_get_channels(png, info);
                    if (colourType == PNG_COLOR_TYPE_PALETTE)
                        channels = png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3;
                    else if (png_get_valid(png, info, PNG_INFO_tRNS))
                        channels = colourType == PNG_COLOR_TYPE_GRAY ? 4 : channels == 3 ? 4 : channels;
                    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                        channels = 4; // no grey-and-alpha pixel format: grey is spread to RGB
                    // Depths of 1, 2 and 4 bits are expanded to 8, so only 16 keeps two bytes per
                    // sample.
                    const unsigned bytesPerSample = depth == 16 ? 2 : 1;
                    // Deflate expands at most about 1032 to 1.
                    CheckDeclaredSize(*job.file, "PNG", width, height, channels, bytesPerSample, 1100);
                    unsigned bits = bytesPerSample * 8;
                    png_color_8p significant = nullptr;
                    // sBIT is honoured only in 16-bit files, and only when every colour channel
                    // gives the same depth of 10, 12 or 14. Any other value, or a mismatch such as
                    // 12/12/10, loads as plain 16 bits. The alpha entry is not consulted.
                    if (bytesPerSample == 2 && png_get_sBIT(png, info, &significant) != 0 && significant != nullptr)
                    {
                        const unsigned s = colourType & PNG_COLOR_MASK_COLOR ? significant->red : significant->gray;
                        const bool same = !(colourType & PNG_COLOR_MASK_COLOR) ||
                                          (significant->green == s && significant->blue == s);
                        if (same && (s == 10 || s == 12 || s == 14))
                            bits = s;
                    }
                    // For example, 12 significant bits give a shift of 4. 8-bit files and plain
                    // 16-bit files give 0, which makes ReadPng skip its shifting pass.
                    job.shift = bytesPerSample == 2 ? 16 - bits : 0;
                    const PixelFormatEnums format = PixelFormatOf(channels, bits);
                    *job.image = NewImage(width, height, format);
                    // Each row pointer aims into the new image, so png_read_image decodes straight
                    // into its pixels.
                    job.rows->resize(height);
                    for (png_uint_32 y = 0; y < height; ++y)
                        (*job.rows)[y] = RowOf(*job.image, y);
                    return true;
                }
                catch (...)
                {
                    // An exception must not unwind through the frame that holds the setjmp and the
                    // libpng structs. It is stored instead, and Decompress destroys the structs
                    // before returning false.
                    job.failure = std::current_exception();
                    return false;
                }
            }

            bool Decompress(DecompressJob& job)
            {
                // Returns false with trap.message holding libpng's text or the preset allocation
                // message, or with failure set by PrepareImage. Every transform is requested
                // between png_read_info and png_read_update_info, and PrepareImage has already
                // sized the image for their result.
                png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.trap, OnError, OnWarning);
                if (png == nullptr)
                    return false;
                png_infop info = png_create_info_struct(png);
                if (info == nullptr || setjmp(png_jmpbuf(png)))
                {
                    png_destroy_read_struct(&png, &info, nullptr);
                    return false;
                }
                MemoryReader reader{job.file->bytes.data(), job.file->bytes.size(), 0};
                png_set_read_fn(png, &reader, ReadFromMemory);
                // Our own size check comes first; libpng's limits only stop the absurd.
                png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
                png_read_info(png, info);
                const int colourType = png_get_color_type(png, info);
                png_set_expand(png); // palette to RGB, grey of 1, 2, 4 bits to 8, transparency to alpha
                // Grey with alpha or with tRNS is spread to RGB, which matches the 4 channels
                // PrepareImage picks; plain grey stays at 1 channel.
                if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                    (colourType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS)))
                    png_set_gray_to_rgb(png);
                // PNG stores 16-bit samples big-endian. Swapping on little-endian hosts makes each
                // one a native uint16_t, which the shift in ReadPng reads directly.
                if (png_get_bit_depth(png, info) == 16 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                    png_set_swap(png);
                // png_read_image then runs every Adam7 pass itself, so interlaced files fill the
                // same full rows.
                png_set_interlace_handling(png);
                if (!PrepareImage(job, png, info))
                {
                    png_destroy_read_struct(&png, &info, nullptr);
                    return false;
                }
                png_read_update_info(png, info);
                png_read_image(png, job.rows->data());
                png_read_end(png, nullptr);
                png_destroy_read_struct(&png, &info, nullptr);
                return true;
            }
        } // namespace

        namespace
        {
            void PutBigEndian32(uint8_t* at, uint32_t value)
            {
                at[0] = static_cast<uint8_t>(value >> 24);
                at[1] = static_cast<uint8_t>(value >> 16);
                at[2] = static_cast<uint8_t>(value >> 8);
                at[3] = static_cast<uint8_t>(value);
            }

            // Writes one PNG chunk: a 4-byte big-endian length counting the data only, the 4-byte
            // type, the data, and a CRC-32 over type and data.
            void WriteChunk(AtomicFile& file, const char* type, const uint8_t* data, size_t size)
            {
                uint8_t head[8];
                PutBigEndian32(head, static_cast<uint32_t>(size));
                std::memcpy(head + 4, type, 4);
                uint32_t crc = libdeflate_crc32(0, head + 4, 4);
                if (size != 0) // a null buffer would restart the CRC
                    crc = libdeflate_crc32(crc, data, size);
                uint8_t tail[4];
                PutBigEndian32(tail, crc);
                file.Write(head, 8);
                file.Write(data, size);
                file.Write(tail, 4);
            }

            /** Filters rows [first, last) of the image into filtered, one type byte before each row. */
            void FilterRows(const SourceImage& source, size_t first, size_t last, uint8_t* filtered)
            {
                // Each call makes its own filter and scratch buffers. Parallel calls on different
                // ranges therefore share only reads of source and disjoint parts of filtered.
                const RowForm form = FileForm();
                const size_t rowBytes = source.RowBytes();
                const unsigned bpp = source.Layout().channels * source.Layout().bytesPerSample;
                PngRowFilter filter(rowBytes, bpp);
                std::vector<uint8_t> scratch[2] = {std::vector<uint8_t>(rowBytes), std::vector<uint8_t>(rowBytes)};
                // A range that starts after row 0 still filters its first row against the true row
                // above, so the parts together match one pass over the whole image.
                const uint8_t* previous = first == 0 ? nullptr : source.RowIn(first - 1, form, scratch[1].data());
                for (size_t y = first; y < last; ++y)
                {
                    const uint8_t* row = source.RowIn(y, form, scratch[y % 2].data());
                    // Each row takes rowBytes + 1 bytes: with rowBytes 300, row 5 starts at 1505
                    // with its type byte.
                    filter.Filter(row, previous, filtered + y * (rowBytes + 1));
                    previous = row;
                }
            }

            struct CompressorDeleter
            {
                void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
            };

            void WritePlainPng(const SourceImage& source, unsigned level, AtomicFile& file)
            {
                const size_t rowBytes = source.RowBytes();
                const size_t height = source.Height();
                std::vector<uint8_t> filtered((rowBytes + 1) * height);
                // Rows filter independently of each other: the image is split between the cores.
                const size_t threads = std::max<size_t>(1, std::min<size_t>({std::thread::hardware_concurrency(), 8, height / 64}));
                std::vector<std::exception_ptr> failures(threads);
                // Part t covers rows height*t/threads up to height*(t+1)/threads, so 1000 rows in
                // 8 parts give [0,125) through [875,1000). Exceptions are caught here, because one
                // escaping a thread function calls std::terminate.
                auto filterPart = [&](size_t t) {
                    try
                    {
                        FilterRows(source, height * t / threads, height * (t + 1) / threads, filtered.data());
                    }
                    catch (...)
                    {
                        failures[t] = std::current_exception();
                    }
                };
                std::vector<std::thread> workers;
                for (size_t t = 1; t < threads; ++t)
                    workers.emplace_back(filterPart, t);
                filterPart(0);
                // Every worker is joined before any rethrow, since destroying a joinable
                // std::thread also calls std::terminate.
                for (std::thread& w : workers)
                    w.join();
                for (const std::exception_ptr& failure : failures)
                    if (failure)
                        std::rethrow_exception(failure);

                std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
                    libdeflate_alloc_compressor(static_cast<int>(level)));
                if (!compressor)
                    throw std::bad_alloc();
                // The output is sized by libdeflate's bound for this input, so lack of room cannot
                // be why the call returns 0.
                std::vector<uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
                const size_t size = libdeflate_zlib_compress(
                    compressor.get(), filtered.data(), filtered.size(), compressed.data(), compressed.size());
                if (size == 0)
                    ThrowWriteFailed(file, "PNG", "compression failed");

                static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                file.Write(kSignature, 8);
                const SampleLayout& layout = source.Layout();
                uint8_t header[13];
                PutBigEndian32(header, static_cast<uint32_t>(source.Width()));
                PutBigEndian32(header + 4, static_cast<uint32_t>(height));
                header[8] = static_cast<uint8_t>(layout.bytesPerSample * 8);
                header[9] = static_cast<uint8_t>(ColourType(layout.channels));
                header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
                WriteChunk(file, "IHDR", header, sizeof(header));
                // This follows the same sBIT rule as Compress, with one byte per channel: 1 for
                // grey, 3 for RGB and 4 for RGBA.
                if (layout.bytesPerSample == 2 && layout.significantBits < 16)
                {
                    const uint8_t bits[4] = {static_cast<uint8_t>(layout.significantBits), static_cast<uint8_t>(layout.significantBits),
                                             static_cast<uint8_t>(layout.significantBits), static_cast<uint8_t>(layout.significantBits)};
                    WriteChunk(file, "sBIT", bits, layout.channels);
                }
                // The zlib stream is split into IDAT chunks of at most 1 MiB, which decoders join
                // back into one stream. For example, 2.5 MiB of output makes chunks of 1, 1 and
                // 0.5 MiB.
                constexpr size_t kChunk = size_t(1) << 20;
                for (size_t at = 0; at < size; at += kChunk)
                    WriteChunk(file, "IDAT", compressed.data() + at, std::min(kChunk, size - at));
                // IEND carries no data; its size of 0 keeps the null pointer away from the CRC.
                WriteChunk(file, "IEND", nullptr, 0);
            }
        } // namespace

        // Checks the option and the dimensions before writing anything. Plain files take the
        // libdeflate path and interlaced ones take libpng.
        void WritePng(const IImage& image, const PNGOption& option, AtomicFile& file)
        {
            if (option.compressionLevel > 9)
                ThrowBadOption("PNGOption", "compressionLevel", option.compressionLevel, "0 (none) to 9 (smallest)");
            const SourceImage source = PrepareSource(image, "PNG", "grey, RGB and RGBA images of 8 to 16 bits", IsAnyLayout);
            if (source.Width() > 0x7FFFFFFF || source.Height() > 0x7FFFFFFF)
                ThrowWriteFailed(file, "PNG", "PNG images are at most 2^31 - 1 pixels wide and high");
            if (!option.interlaced)
                return WritePlainPng(source, option.compressionLevel, file);
            // Every pass of the interlacing reads every row: rows that need converting are
            // converted once.
            const RowForm form = FileForm();
            // When asIs is true, the source rows are already big-endian and full-range, so libpng
            // reads them directly and whole stays empty.
            const bool asIs = source.RowIsAsIs(form);
            std::vector<uint8_t> whole(asIs ? 0 : source.RowBytes() * source.Height());
            std::vector<png_bytep> rows(source.Height());
            for (size_t y = 0; y < source.Height(); ++y)
            {
                if (asIs)
                    rows[y] = const_cast<png_bytep>(source.Row(y));
                else
                {
                    rows[y] = whole.data() + y * source.RowBytes();
                    source.ConvertRow(y, form, rows[y]);
                }
            }
            // job holds only pointers, so rows and whole outlive the libpng call and are freed
            // normally.
            CompressJob job{file.Stream(), &source, &option, rows.data(), {}};
            job.trap.message[0] = '\0';
            if (!Compress(job))
                ThrowWriteFailed(file, "PNG", job.trap.message);
        }

        // Checks the signature itself, so a file that is not a PNG gets a clear message. It then
        // decodes through Decompress and undoes the sBIT scaling.
        ImagePtr ReadPng(const FileBytes& file)
        {
            static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            if (file.bytes.size() < 8 || std::memcmp(file.bytes.data(), kSignature, 8) != 0)
                ThrowBadFile(file, "PNG", "it does not start with the PNG signature");
            ImagePtr image;
            std::vector<png_bytep> rows;
            DecompressJob job{&file, &image, &rows, 0, {}, nullptr};
            // The message is preset because, without it, a null result from png_create_read_struct
            // or png_create_info_struct would leave neither libpng text nor a stored exception.
            // OnError overwrites it in every other case.
            std::snprintf(job.trap.message, sizeof(job.trap.message), "out of memory");
            if (!Decompress(job))
            {
                // An exception from PrepareImage is rethrown as it is, ahead of the trap message.
                if (job.failure)
                    std::rethrow_exception(job.failure);
                ThrowBadFile(file, "PNG", job.trap.message);
            }
            if (job.shift != 0)
            {
                // sBIT said the samples have fewer bits: the inverse of the scaling on save.
                const size_t samples = image->GetWidth() * image->GetNumChannels();
                for (size_t y = 0; y < image->GetHeight(); ++y)
                {
                    uint16_t* row = reinterpret_cast<uint16_t*>(RowOf(image, y));
                    for (size_t i = 0; i < samples; ++i)
                        row[i] = static_cast<uint16_t>(row[i] >> job.shift);
                }
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
