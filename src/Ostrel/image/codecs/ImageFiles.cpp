/*
 * Chooses an encoder or decoder for an image file and runs it over FileAccess. Save turns a format
 * code into a Kind, writes through an AtomicFile, and commits only after the encoder returns, so
 * an encoder that throws leaves the target as it was. The option-record Save picks the encoder
 * from the option's type instead. Load reads the file whole; for FROM_FILE_EXT, the file's first
 * bytes choose the decoder. SaveList and LoadList always use the SDK's own container, whatever the
 * name says.
 */
#include "image/codecs/ImageFiles.h"

#include <cctype>
#include <cstring>
#include <string>

#include "OstrelException.h"
#include "image/codecs/Codecs.h"
#include "image/codecs/ContainerFormat.h"
#include "image/codecs/FileAccess.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // The choice of codec used inside this file. It splits JPEG 2000 into a JP2 file and a
            // bare codestream, and adds Pnm for the .pnm name, which has no format code of its
            // own.
            enum class Kind
            {
                Unknown,
                Pgm,
                Ppm,
                Pnm, // PGM or PPM, whichever holds the image
                Bmp,
                Jpeg,
                Jpeg12,
                Jp2,
                J2k, // a bare JPEG 2000 codestream
                Tiff,
                Png,
                Raw,
                Container,
            };

            struct Extension
            {
                const char* suffix;
                Kind kind;
            };

            // Matched exactly against the lower-cased suffix from the last dot, so the order of
            // the entries does not matter.
            const Extension kExtensions[] = {
                {".png", Kind::Png},   {".jpg", Kind::Jpeg},  {".jpeg", Kind::Jpeg}, {".jpe", Kind::Jpeg},
                {".jfif", Kind::Jpeg}, {".jp2", Kind::Jp2},   {".j2k", Kind::J2k},   {".j2c", Kind::J2k},
                {".jpc", Kind::J2k},   {".tif", Kind::Tiff},  {".tiff", Kind::Tiff}, {".bmp", Kind::Bmp},
                {".dib", Kind::Bmp},   {".pgm", Kind::Pgm},   {".ppm", Kind::Ppm},   {".pnm", Kind::Pnm},
                {".raw", Kind::Raw},   {".bin", Kind::Raw},   {".osi", Kind::Container},
            };

            const char kKnownExtensions[] =
                ".png, .jpg, .jp2, .j2k, .tif, .bmp, .pgm, .ppm, .raw or .osi (the SDK's own file)";

            // Only a dot after the last slash starts a suffix: "dir.v2/file" is Unknown,
            // "Shot.PNG" is Png, and "a.tar.gz", with the suffix ".gz", is Unknown.
            Kind KindOfExtension(const std::string& path)
            {
                const size_t slash = path.find_last_of('/');
                const size_t dot = path.find_last_of('.');
                if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                    return Kind::Unknown;
                std::string suffix = path.substr(dot);
                for (char& c : suffix)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (const Extension& e : kExtensions)
                    if (suffix == e.suffix)
                        return e.kind;
                return Kind::Unknown;
            }

            // Only the save message also offers an option record, which load has no use for.
            [[noreturn]] void ThrowUnknownExtension(const char* path, const char* verb)
            {
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_PARAMETER,
                    (std::string("Cannot tell the file format of '") + path + "' from its name: end it in " + kKnownExtensions +
                     ", or " + verb + " with a format (OSTREL_IMAGE_FILE_FORMAT_...)" +
                     (std::strcmp(verb, "save") == 0 ? " or an option record." : "."))
                        .c_str());
            }

            // The verb only shapes the error messages. Only FROM_FILE_EXT needs a known suffix; an
            // explicit code ignores the name, except for JPEG 2000.
            Kind KindOfFormat(ImageFileFormat format, const char* path, const char* verb)
            {
                switch (format)
                {
                case OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT:
                {
                    const Kind kind = KindOfExtension(path);
                    if (kind == Kind::Unknown)
                        ThrowUnknownExtension(path, verb);
                    return kind;
                }
                case OSTREL_IMAGE_FILE_FORMAT_PGM:
                    return Kind::Pgm;
                case OSTREL_IMAGE_FILE_FORMAT_PPM:
                    return Kind::Ppm;
                case OSTREL_IMAGE_FILE_FORMAT_BMP:
                    return Kind::Bmp;
                case OSTREL_IMAGE_FILE_FORMAT_JPEG:
                    return Kind::Jpeg;
                case OSTREL_IMAGE_FILE_FORMAT_JPEG2000:
                    // The name says whether it is a JP2 file or a bare codestream.
                    return KindOfExtension(path) == Kind::J2k ? Kind::J2k : Kind::Jp2;
                case OSTREL_IMAGE_FILE_FORMAT_TIFF:
                    return Kind::Tiff;
                case OSTREL_IMAGE_FILE_FORMAT_PNG:
                    return Kind::Png;
                case OSTREL_IMAGE_FILE_FORMAT_RAW:
                    return Kind::Raw;
                case OSTREL_IMAGE_FILE_FORMAT_JPEG12_C:
                    return Kind::Jpeg12;
                // A value without a case is refused here, before any file is opened or created.
                default:
                    OSTREL_THROW(
                        OSTREL_ERR_INVALID_PARAMETER,
                        ("Image file format " + std::to_string(static_cast<long>(format)) +
                         " is none of the OSTREL_IMAGE_FILE_FORMAT_ constants (-1 to 8).")
                            .c_str());
                }
            }

            // Every entry point calls this first, so an empty or null name is refused before any
            // file is opened or created.
            void CheckPath(const char* path, const char* verb)
            {
                if (path == nullptr || *path == '\0')
                    OSTREL_THROW(
                        OSTREL_ERR_INVALID_PARAMETER,
                        (std::string("The file name is empty: name the image file to ") + verb + ".").c_str());
            }

            // Runs the encoder for a kind with its option record's defaults. The encoders write
            // through file, and the caller commits afterwards.
            void Encode(const IImage& image, Kind kind, AtomicFile& file)
            {
                switch (kind)
                {
                case Kind::Pgm:
                    return WritePgm(image, PGMOption(), file);
                case Kind::Ppm:
                    return WritePpm(image, PPMOption(), file);
                case Kind::Pnm:
                    // A .pnm name picks PGM for a one-channel image and PPM for any other channel
                    // count.
                    if (image.GetNumChannels() == 1)
                        return WritePgm(image, PGMOption(), file);
                    return WritePpm(image, PPMOption(), file);
                case Kind::Bmp:
                    return WriteBmp(image, BMPOption(), file);
                case Kind::Jpeg:
                    return WriteJpeg(image, JPEGOption(), file);
                case Kind::Jpeg12:
                    return WriteJpeg12(image, JPEGOption(), file);
                case Kind::Jp2:
                case Kind::J2k:
                    return WriteJpeg2000(image, JPG2Option(), kind == Kind::J2k, file);
                case Kind::Tiff:
                    return WriteTiff(image, TIFFOption(), file);
                case Kind::Png:
                    return WritePng(image, PNGOption(), file);
                case Kind::Raw:
                    return WriteRaw(image, file);
                case Kind::Container:
                    return WriteContainer(image, file);
                // Unknown leaves the switch and reaches the error below.
                case Kind::Unknown:
                    break;
                }
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "No image file format was chosen.");
            }

            /** The format a file's first bytes announce. */
            Kind Sniff(const std::vector<uint8_t>& b)
            {
                // True when b begins with the prefix; a shorter buffer never matches.
                auto starts = [&b](std::initializer_list<uint8_t> prefix) {
                    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
                };
                // No two of these signatures match the same bytes, so the order of the tests does
                // not change the result.
                if (b.size() >= 8 && std::memcmp(b.data(), Container::kMagic, 8) == 0)
                    return Kind::Container;
                if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
                    return Kind::Png;
                if (starts({0xFF, 0xD8, 0xFF}))
                    return Kind::Jpeg;
                // Both the JP2 signature and a bare codestream map to Jp2; ReadJpeg2000 looks at
                // the bytes again to choose its codec.
                if (starts({0, 0, 0, 0x0C, 'j', 'P', ' ', ' '}) || starts({0xFF, 0x4F, 0xFF, 0x51}))
                    return Kind::Jp2;
                // Little- and big-endian TIFF, with 42 for classic TIFF and 43 for BigTIFF.
                if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) ||
                    starts({'M', 'M', 0, 43}))
                    return Kind::Tiff;
                if (starts({'B', 'M'}))
                    return Kind::Bmp;
                // Any magic from P1 to P7 goes to ReadNetpbm; only these two bytes are checked
                // here.
                if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7')
                    return Kind::Pnm;
                return Kind::Unknown;
            }

            // Pgm, Ppm and Pnm all call ReadNetpbm, and Jpeg and Jpeg12 both call ReadJpeg, with
            // only the file, so the kind does not narrow what those readers get.
            ImagePtr Decode(const FileBytes& file, Kind kind)
            {
                switch (kind)
                {
                case Kind::Pgm:
                case Kind::Ppm:
                case Kind::Pnm:
                    return ReadNetpbm(file);
                case Kind::Bmp:
                    return ReadBmp(file);
                case Kind::Jpeg:
                case Kind::Jpeg12:
                    return ReadJpeg(file);
                case Kind::Jp2:
                case Kind::J2k:
                    return ReadJpeg2000(file);
                case Kind::Tiff:
                    return ReadTiff(file);
                case Kind::Png:
                    return ReadPng(file);
                case Kind::Container:
                {
                    std::vector<ImagePtr> images = ReadContainer(file);
                    // A file with zero images is refused as well as one with several; only exactly
                    // one image becomes Load's result.
                    if (images.size() != 1)
                        OSTREL_THROW(
                            OSTREL_ERR_INVALID_PARAMETER,
                            ("'" + file.path + "' holds " + std::to_string(images.size()) +
                             " images, not one: load it with ImageList.Load.")
                                .c_str());
                    return images.front();
                }
                // A raw file is only ever chosen by its name, never by sniffing, and cannot be
                // decoded; the message points to the alternatives.
                case Kind::Raw:
                    OSTREL_THROW(
                        OSTREL_ERR_NOT_IMPLEMENTED,
                        ("Cannot load '" + file.path +
                         "': a raw file does not say its size or pixel format. Read its bytes yourself and make the "
                         "image with Image.Create, or save images in the SDK's own file (.osi, SIOption), which loads "
                         "back whole.")
                            .c_str());
                case Kind::Unknown:
                    break;
                }
                OSTREL_THROW(
                    OSTREL_ERR_IM_NOT_SUPPORTED,
                    ("Cannot load '" + file.path +
                     "': it is no image file the SDK knows (PNG, JPEG, JPEG 2000, TIFF, BMP, PGM, PPM or the SDK's own).")
                        .c_str());
            }
        } // namespace

        // The format is worked out before the temporary file is created, so a bad code or an
        // unknown suffix leaves no file behind. If Encode throws, file's destructor removes the
        // temporary file and Commit never runs.
        void Save(const IImage& image, const char* path, ImageFileFormat format)
        {
            CheckPath(path, "save");
            const Kind kind = KindOfFormat(format, path, "save");
            AtomicFile file(path);
            Encode(image, kind, file);
            file.Commit();
        }

        namespace
        {
            // One overload per option record type, chosen by overload resolution in the template
            // Save below, so the record's own settings reach the encoder. The format comes from
            // the type, not the name: a PNGOption saved as "x.jpg" writes PNG.
            void Encode(const IImage& image, const PNGOption& option, AtomicFile& file)
            {
                WritePng(image, option, file);
            }
            void Encode(const IImage& image, const PPMOption& option, AtomicFile& file)
            {
                WritePpm(image, option, file);
            }
            void Encode(const IImage& image, const PGMOption& option, AtomicFile& file)
            {
                WritePgm(image, option, file);
            }
            void Encode(const IImage& image, const TIFFOption& option, AtomicFile& file)
            {
                WriteTiff(image, option, file);
            }
            void Encode(const IImage& image, const JPEGOption& option, AtomicFile& file)
            {
                WriteJpeg(image, option, file);
            }
            // A JPEG 2000 record still looks at the name asked for, not a link's resolved path, to
            // choose between a JP2 file and a bare codestream.
            void Encode(const IImage& image, const JPG2Option& option, AtomicFile& file)
            {
                WriteJpeg2000(image, option, KindOfExtension(file.TargetPath()) == Kind::J2k, file);
            }
            void Encode(const IImage& image, const BMPOption& option, AtomicFile& file)
            {
                WriteBmp(image, option, file);
            }
            void Encode(const IImage& image, const SIOption&, AtomicFile& file)
            {
                WriteContainer(image, file);
            }
        } // namespace

        // Needs an Encode overload for Option. The template is defined in this file, so only the
        // eight explicit instantiations below can be linked.
        template <class Option>
        void Save(const IImage& image, const char* path, const Option& option)
        {
            CheckPath(path, "save");
            AtomicFile file(path);
            Encode(image, option, file);
            file.Commit();
        }

        template void Save(const IImage&, const char*, const PNGOption&);
        template void Save(const IImage&, const char*, const PPMOption&);
        template void Save(const IImage&, const char*, const PGMOption&);
        template void Save(const IImage&, const char*, const TIFFOption&);
        template void Save(const IImage&, const char*, const JPEGOption&);
        template void Save(const IImage&, const char*, const JPG2Option&);
        template void Save(const IImage&, const char*, const BMPOption&);
        template void Save(const IImage&, const char*, const SIOption&);

        // An explicit code is worked out before the file is read, so an invalid code fails without
        // any I/O. That code then picks the decoder whatever the content is.
        ImagePtr Load(const char* path, ImageFileFormat format)
        {
            CheckPath(path, "load");
            Kind kind = format == OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT ? Kind::Unknown : KindOfFormat(format, path, "load");
            const FileBytes file = ReadWholeFile(path);
            if (kind == Kind::Unknown)
            {
                // The content decides, whatever the name says; a name alone tells only a raw file.
                kind = Sniff(file.bytes);
                // For example, a "dump.raw" with no known signature reaches Decode as Raw, which
                // throws its explanatory message, while a "dump.raw" holding PNG bytes loads as
                // PNG.
                if (kind == Kind::Unknown && KindOfExtension(path) == Kind::Raw)
                    kind = Kind::Raw;
            }
            return Decode(file, kind);
        }

        // Writes the SDK's container whatever the suffix of path is.
        void SaveList(const std::vector<ImagePtr>& images, const char* path)
        {
            CheckPath(path, "save");
            AtomicFile file(path);
            WriteContainer(images, file);
            file.Commit();
        }

        // No sniffing: the bytes go to ReadContainer whatever they hold.
        std::vector<ImagePtr> LoadList(const char* path)
        {
            CheckPath(path, "load");
            const FileBytes file = ReadWholeFile(path);
            return ReadContainer(file);
        }
    } // namespace ImageFiles
} // namespace Ostrel
