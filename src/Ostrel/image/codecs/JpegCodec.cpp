// JPEG through libjpeg-turbo: 8-bit grey and colour, baseline or progressive. A baseline
// image is cut into horizontal bands of whole MCU rows, one per core, each band encoded on its
// own and the bands joined by restart markers: the coefficients are those of one encode of the
// whole image, and every decoder reads the result. The library reports failures by a long
// jump, so each call into it runs in a function that owns nothing that needs destroying
// between the jump's start and its end.

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "OstrelException.h"
#include "image/codecs/Codecs.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            struct ErrorTrap
            {
                jpeg_error_mgr manager; // first, so that the library's pointer is also ours
                std::jmp_buf jump;
                char message[JMSG_LENGTH_MAX];
                int code;
            };

            [[noreturn]] void OnError(j_common_ptr info)
            {
                ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
                trap->code = trap->manager.msg_code;
                trap->manager.format_message(info, trap->message);
                std::longjmp(trap->jump, 1);
            }

            /** Warnings pass, except those that mean the data ran out: a truncated file is an error. */
            void OnMessage(j_common_ptr info, int level)
            {
                ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
                if (level < 0 && (trap->manager.msg_code == JWRN_JPEG_EOF || trap->manager.msg_code == JWRN_HIT_MARKER))
                    OnError(info);
            }

            void InstallTrap(ErrorTrap& trap)
            {
                jpeg_std_error(&trap.manager);
                trap.manager.error_exit = OnError;
                trap.manager.emit_message = OnMessage;
                trap.message[0] = '\0';
                trap.code = 0;
            }

            bool IsEightBitGreyOrColour(const SampleLayout& layout)
            {
                return layout.bytesPerSample == 1 && (layout.channels == 1 || layout.channels == 3);
            }

            struct CompressJob
            {
                std::FILE* stream;           // the file, or null to compress into memory
                unsigned char* memory;       // what was compressed into memory (malloc'd)
                unsigned long memorySize;
                const SourceImage* source;
                const JPEGOption* option;
                size_t firstRow;             // the band of rows to compress
                size_t rows;
                ErrorTrap trap;
            };

            bool Compress(CompressJob& job)
            {
                jpeg_compress_struct info;
                InstallTrap(job.trap);
                info.err = &job.trap.manager;
                if (setjmp(job.trap.jump))
                {
                    jpeg_destroy_compress(&info);
                    return false;
                }
                jpeg_create_compress(&info);
                if (job.stream != nullptr)
                    jpeg_stdio_dest(&info, job.stream);
                else
                    jpeg_mem_dest(&info, &job.memory, &job.memorySize);
                const SourceImage& source = *job.source;
                info.image_width = static_cast<JDIMENSION>(source.Width());
                info.image_height = static_cast<JDIMENSION>(job.rows);
                info.input_components = static_cast<int>(source.Layout().channels);
                info.in_color_space = source.Layout().channels == 1 ? JCS_GRAYSCALE
                                      : source.Layout().blueFirst   ? JCS_EXT_BGR
                                                                    : JCS_RGB;
                jpeg_set_defaults(&info);
                jpeg_set_quality(&info, static_cast<int>(job.option->quality), TRUE);
                if (job.option->progressive)
                    jpeg_simple_progression(&info);
                jpeg_start_compress(&info, TRUE);
                while (info.next_scanline < info.image_height)
                {
                    // The library only reads the rows it is given.
                    JSAMPROW row = const_cast<JSAMPROW>(source.Row(job.firstRow + info.next_scanline));
                    jpeg_write_scanlines(&info, &row, 1);
                }
                jpeg_finish_compress(&info);
                jpeg_destroy_compress(&info);
                return true;
            }

            /** Where a marker (0xFF, code) starts in a JPEG stream, from position on; npos if nowhere. */
            size_t FindMarker(const unsigned char* data, size_t size, size_t position, unsigned char code)
            {
                // Headers only: every segment before the scan has a length to skip by.
                while (position + 4 <= size && data[position] == 0xFF)
                {
                    if (data[position + 1] == code)
                        return position;
                    if (data[position + 1] == 0xD8)
                    {
                        position += 2;
                        continue;
                    }
                    position += 2 + ((size_t(data[position + 2]) << 8) | data[position + 3]);
                }
                return std::string::npos;
            }

            struct MemoryFree
            {
                void operator()(unsigned char* p) const { std::free(p); }
            };

            /**
             * Compresses a baseline JPEG in bands on several threads and joins them with
             * restart markers. False when the image is too small to be worth it.
             */
            bool CompressInBands(const SourceImage& source, const JPEGOption& option, AtomicFile& file)
            {
                const size_t cores = std::min<size_t>(std::thread::hardware_concurrency(), 8);
                const bool colour = source.Layout().channels == 3;
                const size_t mcuHeight = colour ? 16 : 8; // the 2 x 2 sub-sampling of colour, one block of grey
                const size_t mcuRows = (source.Height() + mcuHeight - 1) / mcuHeight;
                const size_t mcusPerRow = (source.Width() + mcuHeight - 1) / mcuHeight;
                if (option.progressive || cores < 2 || mcuRows < 16)
                    return false;
                // A restart interval counts at most 65535 MCUs: large images get more bands.
                const size_t rowsPerBandLimit = 65535 / mcusPerRow;
                if (rowsPerBandLimit == 0)
                    return false;
                size_t bands = std::max(cores, (mcuRows + rowsPerBandLimit - 1) / rowsPerBandLimit);
                const size_t bandMcuRows = (mcuRows + bands - 1) / bands;
                bands = (mcuRows + bandMcuRows - 1) / bandMcuRows;

                std::vector<CompressJob> jobs(bands);
                std::vector<std::unique_ptr<unsigned char, MemoryFree>> outputs(bands);
                for (size_t b = 0; b < bands; ++b)
                {
                    const size_t first = b * bandMcuRows * mcuHeight;
                    jobs[b] = CompressJob{nullptr, nullptr, 0, &source, &option, first,
                                          std::min(bandMcuRows * mcuHeight, source.Height() - first), {}};
                }
                std::vector<char> done(bands, 0);
                auto run = [&](size_t first) {
                    for (size_t b = first; b < bands; b += cores)
                        done[b] = Compress(jobs[b]);
                };
                std::vector<std::thread> workers;
                for (size_t t = 1; t < std::min(cores, bands); ++t)
                    workers.emplace_back(run, t);
                run(0);
                for (std::thread& w : workers)
                    w.join();
                for (size_t b = 0; b < bands; ++b)
                    outputs[b].reset(jobs[b].memory);
                for (size_t b = 0; b < bands; ++b)
                    if (!done[b])
                        ThrowWriteFailed(file, "JPEG", jobs[b].trap.message);

                // The first band's headers, with the whole image's height and the restart
                // interval; then each band's entropy-coded data, a restart marker between two.
                const unsigned char* head = jobs[0].memory;
                const size_t headSize = jobs[0].memorySize;
                const size_t frame = FindMarker(head, headSize, 0, 0xC0);
                const size_t scan = FindMarker(head, headSize, 0, 0xDA);
                if (frame == std::string::npos || scan == std::string::npos || frame + 9 > headSize)
                    ThrowWriteFailed(file, "JPEG", "the encoder wrote no baseline frame");
                std::vector<unsigned char> headers(head, head + scan);
                headers[frame + 5] = static_cast<unsigned char>(source.Height() >> 8);
                headers[frame + 6] = static_cast<unsigned char>(source.Height());
                const size_t interval = bandMcuRows * mcusPerRow;
                const unsigned char restart[6] = {0xFF, 0xDD, 0, 4, static_cast<unsigned char>(interval >> 8),
                                                  static_cast<unsigned char>(interval)};
                file.Write(headers.data(), headers.size());
                file.Write(restart, sizeof(restart));
                for (size_t b = 0; b < bands; ++b)
                {
                    const unsigned char* data = jobs[b].memory;
                    const size_t size = jobs[b].memorySize;
                    const size_t sos = FindMarker(data, size, 0, 0xDA);
                    if (sos == std::string::npos || size < 2)
                        ThrowWriteFailed(file, "JPEG", "the encoder wrote no scan");
                    const size_t entropy = sos + 2 + ((size_t(data[sos + 2]) << 8) | data[sos + 3]);
                    if (b == 0)
                        file.Write(data + sos, entropy - sos); // the scan header, once
                    else
                    {
                        const unsigned char marker[2] = {0xFF, static_cast<unsigned char>(0xD0 + (b - 1) % 8)};
                        file.Write(marker, 2);
                    }
                    file.Write(data + entropy, size - 2 - entropy); // without the band's end marker
                }
                const unsigned char end[2] = {0xFF, 0xD9};
                file.Write(end, 2);
                return true;
            }

            struct DecompressJob
            {
                const FileBytes* file;
                ImagePtr* image; // made by Prepare between header and pixels
                ErrorTrap trap;
                std::exception_ptr failure; // why PrepareImage refused the file
            };

            bool PrepareImage(DecompressJob& job, jpeg_decompress_struct& info)
            {
                try
                {
                    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
                        ThrowUnsupportedFile(*job.file, "JPEG", "a CMYK JPEG file");
                    if (info.num_components != 1 && info.num_components != 3)
                        ThrowUnsupportedFile(
                            *job.file, "JPEG", "a JPEG file of " + std::to_string(info.num_components) + " components");
                    const unsigned channels = info.num_components == 1 ? 1 : 3;
                    // At least a bit per 8 x 8 block of each component: no JPEG expands more.
                    CheckDeclaredSize(*job.file, "JPEG", info.image_width, info.image_height, channels, 1, 2048);
                    info.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
                    *job.image = NewImage(info.image_width, info.image_height, channels == 1 ? PixelFormat_Mono8 : PixelFormat_RGB8);
                    return true;
                }
                catch (...)
                {
                    job.failure = std::current_exception();
                    return false;
                }
            }

            bool Decompress(DecompressJob& job)
            {
                jpeg_decompress_struct info;
                InstallTrap(job.trap);
                info.err = &job.trap.manager;
                if (setjmp(job.trap.jump))
                {
                    jpeg_destroy_decompress(&info);
                    return false;
                }
                jpeg_create_decompress(&info);
                jpeg_mem_src(&info, job.file->bytes.data(), static_cast<unsigned long>(job.file->bytes.size()));
                jpeg_read_header(&info, TRUE);
                if (!PrepareImage(job, info))
                {
                    jpeg_destroy_decompress(&info);
                    return false;
                }
                jpeg_start_decompress(&info);
                uint8_t* base = static_cast<uint8_t*>((*job.image)->GetData());
                const size_t stride = (*job.image)->GetStride();
                while (info.output_scanline < info.output_height)
                {
                    JSAMPROW row = base + size_t(info.output_scanline) * stride;
                    jpeg_read_scanlines(&info, &row, 1);
                }
                jpeg_finish_decompress(&info);
                jpeg_destroy_decompress(&info);
                return true;
            }
        } // namespace

        void WriteJpeg(const IImage& image, const JPEGOption& option, AtomicFile& file)
        {
            if (option.quality < 1 || option.quality > 100)
                ThrowBadOption("JPEGOption", "quality", option.quality, "1 (smallest file) to 100 (least loss)");
            const SourceImage source =
                PrepareSource(image, "JPEG", "8-bit grey and colour images (Mono8, RGB8, BGR8)", IsEightBitGreyOrColour);
            if (source.Width() > JPEG_MAX_DIMENSION || source.Height() > JPEG_MAX_DIMENSION)
                ThrowWriteFailed(file, "JPEG", "JPEG images are at most 65500 pixels wide and high");
            if (CompressInBands(source, option, file))
                return;
            CompressJob job{file.Stream(), nullptr, 0, &source, &option, 0, source.Height(), {}};
            if (!Compress(job))
                ThrowWriteFailed(file, "JPEG", job.trap.message);
        }

        void WriteJpeg12(const IImage& image, const JPEGOption& option, AtomicFile& file)
        {
            OSTREL_THROW(
                OSTREL_ERR_NOT_IMPLEMENTED,
                "12-bit JPEG cannot be written: the SDK's JPEG library (libjpeg-turbo) was built with 8-bit samples "
                "only. Save 12-bit images as PNG, TIFF, JPEG 2000 or PGM, which keep every bit, or convert them to "
                "Mono8 or RGB8 for an ordinary JPEG.");
        }

        ImagePtr ReadJpeg(const FileBytes& file)
        {
            ImagePtr image;
            DecompressJob job{&file, &image, {}, nullptr};
            if (!Decompress(job))
            {
                if (job.failure)
                    std::rethrow_exception(job.failure);
                if (job.trap.code == JERR_BAD_PRECISION)
                    ThrowUnsupportedFile(file, "JPEG", "a JPEG file of 12- or 16-bit samples");
                ThrowBadFile(file, "JPEG", job.trap.message);
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
