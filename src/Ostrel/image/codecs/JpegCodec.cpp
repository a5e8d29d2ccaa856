// JPEG through libjpeg-turbo: 8-bit grey and colour, baseline or progressive. The library
// reports failures by a long jump, so each call into it runs in a function that owns nothing
// that needs destroying between the jump's start and its end.

#include <csetjmp>
#include <exception>
#include <cstdio>
#include <string>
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
                std::FILE* stream;
                const SourceImage* source;
                const JPEGOption* option;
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
                jpeg_stdio_dest(&info, job.stream);
                const SourceImage& source = *job.source;
                info.image_width = static_cast<JDIMENSION>(source.Width());
                info.image_height = static_cast<JDIMENSION>(source.Height());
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
                    JSAMPROW row = const_cast<JSAMPROW>(source.Row(info.next_scanline));
                    jpeg_write_scanlines(&info, &row, 1);
                }
                jpeg_finish_compress(&info);
                jpeg_destroy_compress(&info);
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
            CompressJob job{file.Stream(), &source, &option, {}};
            if (source.Width() > JPEG_MAX_DIMENSION || source.Height() > JPEG_MAX_DIMENSION)
                ThrowWriteFailed(file, "JPEG", "JPEG images are at most 65500 pixels wide and high");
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
