// JPEG 2000 through OpenJPEG: grey, RGB and RGBA of 8 to 16 bits, in a JP2 file or as a bare
// codestream. The option's quality is the size of the file in percent of the image's own
// bytes (lossy, the irreversible wavelet); 100 keeps every sample (the reversible wavelet).

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <openjpeg.h>

#include "image/codecs/Codecs.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            /** The first error OpenJPEG reports. */
            struct ErrorTrap
            {
                // Empty until the first error arrives; later errors leave it unchanged.
                std::string message;
            };

            // Keeps the first message, trimmed of trailing newlines and periods so it can sit
            // inside a sentence: "Stream too short.\n" becomes "Stream too short".
            void OnError(const char* text, void* user)
            {
                ErrorTrap* trap = static_cast<ErrorTrap*>(user);
                if (trap->message.empty())
                {
                    trap->message = text;
                    while (!trap->message.empty() && (trap->message.back() == '\n' || trap->message.back() == '.'))
                        trap->message.pop_back();
                }
            }

            // Drops warnings and information messages.
            void OnQuiet(const char*, void*) {}

            // These deleters let the unique_ptr aliases free the codec, stream and image on every
            // path, including each throw.
            struct CodecDeleter
            {
                void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
            };
            struct StreamDeleter
            {
                void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
            };
            struct ImageDeleter
            {
                void operator()(opj_image_t* image) const { opj_image_destroy(image); }
            };
            using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
            using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
            using OpjImage = std::unique_ptr<opj_image_t, ImageDeleter>;

            // trap receives the codec's errors through its address, so it must stay alive while
            // the codec is used. The callers keep both as locals of the same function.
            void Listen(opj_codec_t* codec, ErrorTrap& trap)
            {
                opj_set_error_handler(codec, OnError, &trap);
                opj_set_warning_handler(codec, OnQuiet, nullptr);
                opj_set_info_handler(codec, OnQuiet, nullptr);
            }

            // Passed to PrepareSource as the layout test; it returns true for every layout.
            bool IsAnyLayout(const SampleLayout&)
            {
                return true;
            }

            /** The samples of an image, one plane per component, as OpenJPEG takes them. */
            OpjImage ToPlanes(const SourceImage& source)
            {
                const SampleLayout& layout = source.Layout();
                // One component per channel, at full resolution (dx = dy = 1), unsigned, with the
                // layout's significant bits as the precision: for example, 12 for 12-bit samples
                // held in 16-bit words.
                std::vector<opj_image_cmptparm_t> parameters(layout.channels);
                for (opj_image_cmptparm_t& p : parameters)
                {
                    std::memset(&p, 0, sizeof(p));
                    p.dx = p.dy = 1;
                    p.w = static_cast<OPJ_UINT32>(source.Width());
                    p.h = static_cast<OPJ_UINT32>(source.Height());
                    p.prec = layout.significantBits;
                    p.sgnd = 0;
                }
                // One channel is declared grey, and three or four sRGB; with four, the last
                // component is flagged as alpha.
                OpjImage image(opj_image_create(
                    layout.channels, parameters.data(), layout.channels == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
                // A null image from OpenJPEG is treated as a failed allocation.
                if (!image)
                    throw std::bad_alloc();
                image->x0 = image->y0 = 0;
                image->x1 = static_cast<OPJ_UINT32>(source.Width());
                image->y1 = static_cast<OPJ_UINT32>(source.Height());
                if (layout.channels == 4)
                    image->comps[3].alpha = 1;
                const RowForm form; // red first, native byte order
                // Each row is converted into scratch, which holds one row of RowBytes, in
                // red-first native order. It is then split from interleaved samples into planes:
                // sample c of pixel x sits at x * channels + c.
                std::vector<uint8_t> scratch(source.RowBytes());
                // The largest value the declared precision holds, such as 4095 for 12 bits. 16-bit
                // words above it are clamped, so a 12-bit image holding 5000 writes 4095.
                const int max = (1 << layout.significantBits) - 1;
                for (size_t y = 0; y < source.Height(); ++y)
                {
                    const uint8_t* row = source.RowIn(y, form, scratch.data());
                    for (unsigned c = 0; c < layout.channels; ++c)
                    {
                        // Each plane holds width × height samples, with row y starting at y ×
                        // width.
                        OPJ_INT32* out = image->comps[c].data + y * source.Width();
                        if (layout.bytesPerSample == 1)
                            for (size_t x = 0; x < source.Width(); ++x)
                                out[x] = row[x * layout.channels + c];
                        else
                        {
                            const uint16_t* samples = reinterpret_cast<const uint16_t*>(row);
                            for (size_t x = 0; x < source.Width(); ++x)
                                out[x] = std::min<int>(samples[x * layout.channels + c], max);
                        }
                    }
                }
                return image;
            }

            /** Reads from the file's bytes in memory. */
            struct MemoryStream
            {
                const uint8_t* data;
                OPJ_UINT64 size;
                // The read, skip and seek functions keep this between 0 and size inclusive.
                OPJ_UINT64 position;
            };

            // At or past the end it returns (OPJ_SIZE_T)-1, which OpenJPEG takes as the end of the
            // stream. Otherwise it copies what is left, up to count: with size 100, position 90
            // and count 64, it copies 10 bytes.
            OPJ_SIZE_T ReadFromMemory(void* out, OPJ_SIZE_T count, void* user)
            {
                MemoryStream* m = static_cast<MemoryStream*>(user);
                if (m->position >= m->size)
                    return static_cast<OPJ_SIZE_T>(-1);
                const OPJ_SIZE_T n = static_cast<OPJ_SIZE_T>(std::min<OPJ_UINT64>(count, m->size - m->position));
                std::memcpy(out, m->data + m->position, n);
                m->position += n;
                return n;
            }

            // Moves by count, clamped to the buffer's ends, and returns the distance actually
            // moved: stepping back 50 from position 20 moves 20 and returns -20. The inner min
            // keeps size - position from wrapping.
            OPJ_OFF_T SkipInMemory(OPJ_OFF_T count, void* user)
            {
                MemoryStream* m = static_cast<MemoryStream*>(user);
                if (count < 0)
                {
                    const OPJ_UINT64 back = std::min<OPJ_UINT64>(static_cast<OPJ_UINT64>(-count), m->position);
                    m->position -= back;
                    return -static_cast<OPJ_OFF_T>(back);
                }
                const OPJ_UINT64 ahead = std::min<OPJ_UINT64>(static_cast<OPJ_UINT64>(count), m->size - std::min(m->position, m->size));
                m->position += ahead;
                return static_cast<OPJ_OFF_T>(ahead);
            }

            // Any offset from 0 to the size is accepted; the size itself is the end, where the
            // next read reports the end of the stream.
            OPJ_BOOL SeekInMemory(OPJ_OFF_T offset, void* user)
            {
                MemoryStream* m = static_cast<MemoryStream*>(user);
                if (offset < 0 || static_cast<OPJ_UINT64>(offset) > m->size)
                    return OPJ_FALSE;
                m->position = static_cast<OPJ_UINT64>(offset);
                return OPJ_TRUE;
            }

            /** The pixel-format depth that holds samples of a precision without loss. */
            unsigned DepthFor(unsigned precision)
            {
                // Rounds up to the next depth the pixel formats offer: 9 gives 10, and 13 gives
                // 14. Anything above 16 gives 0, which ReadJpeg2000 refuses.
                for (unsigned bits : {8u, 10u, 12u, 14u, 16u})
                    if (precision <= bits)
                        return bits;
                return 0;
            }

            // The first bytes of a JP2 file and of a bare codestream; ReadJpeg2000 chooses its
            // codec from them.
            const uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
            const uint8_t kCodestreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};
        } // namespace

        // The stream of file must hold nothing yet, because it is closed and OpenJPEG writes the
        // temporary file by name. The caller commits the file afterwards.
        void WriteJpeg2000(const IImage& image, const JPG2Option& option, bool codestream, AtomicFile& file)
        {
            if (option.quality < 1 || option.quality > 100)
                ThrowBadOption(
                    "JPG2Option", "quality", option.quality,
                    "1 to 99 (the file's size in percent of the image's bytes) or 100 (lossless)");
            const SourceImage source =
                PrepareSource(image, "JPEG 2000", "grey, RGB and RGBA images of 8 to 16 bits", IsAnyLayout);
            // Width and height must fit OpenJPEG's 32-bit fields.
            if (source.Width() > 0xFFFFFFFFu || source.Height() > 0xFFFFFFFFu)
                ThrowWriteFailed(file, "JPEG 2000", "the image is too large for JPEG 2000");
            OpjImage planes = ToPlanes(source);

            opj_cparameters_t parameters;
            opj_set_default_encoder_parameters(&parameters);
            parameters.tcp_numlayers = 1;
            // One quality layer, and cp_disto_alloc makes tcp_rates[0] a compression ratio.
            parameters.cp_disto_alloc = 1;
            if (option.quality == 100)
            {
                parameters.irreversible = 0;
                parameters.tcp_rates[0] = 0; // no rate: every bit plane is kept
            }
            else
            {
                parameters.irreversible = 1;
                // The ratio is 100 / quality: quality 25 gives 4, a file about a quarter of the
                // image's bytes, and quality 1 gives 100.
                parameters.tcp_rates[0] = 100.0f / static_cast<float>(option.quality);
            }
            // With three or more components the colour transform combines the first three; a grey
            // image has nothing to combine.
            parameters.tcp_mct = source.Layout().channels >= 3 ? 1 : 0;
            // Each level of the wavelet halves the image: small images get fewer levels.
            const size_t smaller = std::min(source.Width(), source.Height());
            // n resolutions need 2^(n-1) pixels on the smaller side. With n = 6, a 20 × 40 image
            // fails the test (32 > 20), so n drops to 5 (16 ≤ 20). A one-pixel side ends at 1.
            while (parameters.numresolution > 1 && (size_t(1) << (parameters.numresolution - 1)) > smaller)
                --parameters.numresolution;

            // J2K writes a bare codestream, and JP2 wraps it in the JP2 file format.
            Codec codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
            if (!codec)
                throw std::bad_alloc();
            ErrorTrap trap;
            Listen(codec.get(), trap);
            if (!opj_setup_encoder(codec.get(), &parameters, planes.get()))
                ThrowWriteFailed(file, "JPEG 2000", trap.message.empty() ? "the encoder refused its settings" : trap.message);
            // OpenJPEG opens the file by name and seeks in it: it writes the temporary file itself.
            file.CloseStream();
            // OPJ_FALSE opens the path for writing, so the temporary file that AtomicFile created
            // is written anew from its start.
            Stream stream(opj_stream_create_default_file_stream(file.TemporaryPath().c_str(), OPJ_FALSE));
            if (!stream)
                ThrowWriteFailed(file, "JPEG 2000", "the file cannot be opened");
            // The three calls run in order and stop at the first failure; the trapped message, if
            // there is one, names the cause.
            if (!opj_start_compress(codec.get(), planes.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
                !opj_end_compress(codec.get(), stream.get()))
                ThrowWriteFailed(file, "JPEG 2000", trap.message.empty() ? "encoding failed" : trap.message);
            // This must happen before returning, because Commit renames the file next and needs it
            // complete.
            stream.reset(); // flushes and closes the file
        }

        ImagePtr ReadJpeg2000(const FileBytes& file)
        {
            const std::vector<uint8_t>& bytes = file.bytes;
            OPJ_CODEC_FORMAT kind;
            // The bytes decide the codec, not the name or the Kind, since Sniff maps both
            // signatures to one kind and a name can be wrong.
            if (bytes.size() >= 12 && std::memcmp(bytes.data(), kJp2Signature, 12) == 0)
                kind = OPJ_CODEC_JP2;
            else if (bytes.size() >= 4 && std::memcmp(bytes.data(), kCodestreamSignature, 4) == 0)
                kind = OPJ_CODEC_J2K;
            else
                ThrowBadFile(file, "JPEG 2000", "it starts with neither the JP2 signature nor a JPEG 2000 codestream");

            Codec codec(opj_create_decompress(kind));
            if (!codec)
                throw std::bad_alloc();
            ErrorTrap trap;
            Listen(codec.get(), trap);
            opj_dparameters_t parameters;
            opj_set_default_decoder_parameters(&parameters);
            if (!opj_setup_decoder(codec.get(), &parameters))
                ThrowBadFile(file, "JPEG 2000", trap.message);
            // A truncated codestream is an error, not a blurred image.
            opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

            // memory must outlive stream; it is declared first, so it is destroyed last. No free
            // function is given, because it lives on the stack.
            MemoryStream memory{bytes.data(), bytes.size(), 0};
            // OPJ_TRUE makes an input stream that reads through the callbacks below in chunks of
            // 64 KiB. The declared length tells OpenJPEG where the data ends.
            Stream stream(opj_stream_create(1 << 16, OPJ_TRUE));
            if (!stream)
                throw std::bad_alloc();
            opj_stream_set_user_data(stream.get(), &memory, nullptr);
            opj_stream_set_user_data_length(stream.get(), bytes.size());
            opj_stream_set_read_function(stream.get(), ReadFromMemory);
            opj_stream_set_skip_function(stream.get(), SkipInMemory);
            opj_stream_set_seek_function(stream.get(), SeekInMemory);

            opj_image_t* header = nullptr;
            // On failure OpenJPEG may already have created a header image; no OpjImage owns it
            // yet, so it is destroyed here before throwing.
            if (!opj_read_header(stream.get(), codec.get(), &header))
            {
                opj_image_destroy(header);
                ThrowBadFile(file, "JPEG 2000", trap.message.empty() ? "its header cannot be read" : trap.message);
            }
            OpjImage decoded(header);
            // Each tile costs the decoder bookkeeping whether or not it holds data: a header of
            // millions of tiles is refused as the damage it is.
            if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get()))
            {
                // The 64-bit product cannot wrap, and info is freed before the check can throw.
                // More than 65536 tiles is refused: 300 × 300 = 90000 would be. When no info is
                // returned, the check is skipped.
                const uint64_t tiles = uint64_t(info->tw) * info->th;
                opj_destroy_cstr_info(&info);
                if (tiles > (1u << 16))
                    ThrowBadFile(file, "JPEG 2000", "it declares " + std::to_string(tiles) + " tiles, far more than any image needs");
            }
            // Only grey, RGB and RGBA are read; two components, grey with alpha, are refused.
            const unsigned components = decoded->numcomps;
            if (components != 1 && components != 3 && components != 4)
                ThrowUnsupportedFile(file, "JPEG 2000", "a JPEG 2000 file of " + std::to_string(components) + " components");
            // The differences are used only after the next check, which catches x1 ≤ x0, where the
            // unsigned subtraction would wrap.
            const OPJ_UINT32 width = decoded->x1 - decoded->x0, height = decoded->y1 - decoded->y0;
            if (decoded->x1 <= decoded->x0 || decoded->y1 <= decoded->y0)
                ThrowBadFile(file, "JPEG 2000", "its image area is empty");
            unsigned precision = 0;
            // The widest component sets the depth of every channel, so all channels share one
            // pixel format.
            for (unsigned c = 0; c < components; ++c)
            {
                const opj_image_comp_t& comp = decoded->comps[c];
                if (comp.dx != 1 || comp.dy != 1 || comp.sgnd)
                    ThrowUnsupportedFile(file, "JPEG 2000", "a JPEG 2000 file of sub-sampled or signed components");
                precision = std::max<unsigned>(precision, comp.prec);
            }
            const unsigned depth = DepthFor(precision);
            if (depth == 0)
                ThrowUnsupportedFile(file, "JPEG 2000", "a JPEG 2000 file of " + std::to_string(precision) + "-bit samples");
            // Colour spaces other than YCC and CMYK, including unspecified ones, are read as grey
            // or RGB by component count.
            if (decoded->color_space == OPJ_CLRSPC_SYCC || decoded->color_space == OPJ_CLRSPC_EYCC ||
                decoded->color_space == OPJ_CLRSPC_CMYK)
                ThrowUnsupportedFile(file, "JPEG 2000", "a JPEG 2000 file in YCC or CMYK colours");
            // Only the 8-bit depth fits in one byte; depths of 10 to 16 bits take two.
            const unsigned bytesPerSample = depth == 8 ? 1 : 2;
            // Empty code blocks cost next to nothing, so a flat image compresses far: a generous bound.
            CheckDeclaredSize(file, "JPEG 2000", width, height, components, bytesPerSample, 1u << 16);
            // The image is allocated only after every header check above, and before any pixel is
            // decoded.
            ImagePtr image = NewImage(width, height, PixelFormatOf(components, depth));

            // The same stream that read the header goes on with the pixels; strict mode makes a
            // truncated codestream fail here.
            if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get()))
                ThrowBadFile(file, "JPEG 2000", trap.message.empty() ? "its pixels cannot be decoded" : trap.message);
            // The copy below reads width × height samples from each plane, so a plane of another
            // size or without data is refused first.
            for (unsigned c = 0; c < components; ++c)
                if (decoded->comps[c].data == nullptr || decoded->comps[c].w != width || decoded->comps[c].h != height)
                    ThrowBadFile(file, "JPEG 2000", "a component was not decoded whole");
            // Values are clamped to the depth's range: at depth 10, max is 1023, so a decoded 1100
            // becomes 1023 and -3 becomes 0.
            const int max = (1 << depth) - 1;
            for (OPJ_UINT32 y = 0; y < height; ++y)
            {
                // The planes are interleaved again: component c of pixel x goes to position x *
                // components + c of the row.
                uint8_t* row = RowOf(image, y);
                for (unsigned c = 0; c < components; ++c)
                {
                    const OPJ_INT32* in = decoded->comps[c].data + size_t(y) * width;
                    if (bytesPerSample == 1)
                        for (OPJ_UINT32 x = 0; x < width; ++x)
                            row[x * components + c] = static_cast<uint8_t>(std::clamp<int>(in[x], 0, max));
                    else
                    {
                        uint16_t* samples = reinterpret_cast<uint16_t*>(row);
                        for (OPJ_UINT32 x = 0; x < width; ++x)
                            samples[x * components + c] = static_cast<uint16_t>(std::clamp<int>(in[x], 0, max));
                    }
                }
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
