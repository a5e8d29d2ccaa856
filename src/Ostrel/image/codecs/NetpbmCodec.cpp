// PGM and PPM: the grey and colour members of the Netpbm family, one header of text and the
// samples after it, as bytes (P5, P6) or decimal text (P2, P3). The largest sample value in the
// header tells the range, so Mono10, Mono12 and Mono14 are written as they are, with 1023, 4095
// and 16383, and load back as the same formats.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/codecs/Codecs.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // Predicate for PrepareSource when writing PGM: it accepts one channel at any sample
            // depth, so Mono8 through Mono16 all pass.
            bool IsGrey(const SampleLayout& layout)
            {
                return layout.channels == 1;
            }

            // Predicate for PPM: three channels at any depth; the channel order is left to the
            // RowForm each writer asks for.
            bool IsColour(const SampleLayout& layout)
            {
                return layout.channels == 3;
            }

            /** Samples as decimal text, lines kept short as the format asks. */
            void WriteText(const SourceImage& source, unsigned maxValue, AtomicFile& file)
            {
                const RowForm form; // red first, native byte order: samples are read as numbers
                // Samples per row count every channel, so an RGB row of width 100 holds 300
                // numbers.
                const size_t samples = source.Width() * source.Layout().channels;
                // RowIn may convert a row into this buffer, so it must hold a full row.
                std::vector<uint8_t> scratch(source.RowBytes());
                std::string line;
                std::string text;
                for (size_t y = 0; y < source.Height(); ++y)
                {
                    const uint8_t* row = source.RowIn(y, form, scratch.data());
                    text.clear();
                    line.clear();
                    for (size_t i = 0; i < samples; ++i)
                    {
                        // The form keeps native byte order, so a two-byte sample is read as a
                        // plain uint16_t.
                        unsigned value = source.Layout().bytesPerSample == 1
                                             ? row[i]
                                             : reinterpret_cast<const uint16_t*>(row)[i];
                        // Clamped to the header's largest value, so a sample with bits above
                        // significantBits cannot produce a number the header forbids.
                        const std::string number = std::to_string(std::min(value, maxValue));
                        // A number goes onto a new line when the current line, a space and the
                        // number would pass 70 characters: a 68-character line and "123" give 72,
                        // so the line is flushed first.
                        if (!line.empty() && line.size() + 1 + number.size() > 70)
                        {
                            text += line;
                            text += '\n';
                            line.clear();
                        }
                        if (!line.empty())
                            line += ' ';
                        line += number;
                    }
                    // Each image row ends its own line, so the text for one row never runs into
                    // the next row.
                    text += line;
                    text += '\n';
                    file.Write(text.data(), text.size());
                }
            }

            void WriteBinary(const SourceImage& source, unsigned maxValue, AtomicFile& file)
            {
                RowForm form;
                // Binary Netpbm stores two-byte samples with the most significant byte first.
                form.bigEndian = true;
                std::vector<uint8_t> scratch(source.RowBytes());
                // Clamping is needed only for two-byte samples whose header range is below 16
                // bits, such as Mono12 with 4095.
                const bool clamp = source.Layout().bytesPerSample == 2 && maxValue < 65535;
                for (size_t y = 0; y < source.Height(); ++y)
                {
                    const uint8_t* row = source.RowIn(y, form, scratch.data());
                    if (clamp)
                    {
                        // A sample above the header's largest value would make the file invalid.
                        if (row != scratch.data())
                            std::memcpy(scratch.data(), row, source.RowBytes());
                        // Each big-endian pair is decoded and capped: for Mono12, 5000 becomes
                        // 0x0F 0xFF, which is 4095.
                        for (size_t i = 0; i < source.RowBytes(); i += 2)
                        {
                            const unsigned value = (unsigned(scratch[i]) << 8) | scratch[i + 1];
                            if (value > maxValue)
                            {
                                scratch[i] = static_cast<uint8_t>(maxValue >> 8);
                                scratch[i + 1] = static_cast<uint8_t>(maxValue & 0xFF);
                            }
                        }
                        // The clamped copy replaces the row, whether RowIn returned the source's
                        // own memory or the scratch buffer.
                        row = scratch.data();
                    }
                    file.Write(row, source.RowBytes());
                }
            }

            void WriteNetpbm(const SourceImage& source, bool binary, AtomicFile& file)
            {
                const bool grey = source.Layout().channels == 1;
                // The header's range comes from the significant bits: 8 gives 255, 12 gives 4095
                // and 16 gives 65535.
                const unsigned maxValue = (1u << source.Layout().significantBits) - 1;
                const char* magic = grey ? (binary ? "P5" : "P2") : (binary ? "P6" : "P3");
                // The header ends in one newline, which is the single white-space character that
                // EndOfHeader expects when the file is read back.
                const std::string header = std::string(magic) + "\n" + std::to_string(source.Width()) + " " +
                                           std::to_string(source.Height()) + "\n" + std::to_string(maxValue) + "\n";
                file.Write(header.data(), header.size());
                if (binary)
                    WriteBinary(source, maxValue, file);
                else
                    WriteText(source, maxValue, file);
            }

            /** Reads the header's numbers and comments. */
            class HeaderReader
            {
              public:
                // Reading starts after the magic "P" and its digit, which ReadNetpbm has already
                // checked.
                explicit HeaderReader(const FileBytes& file) : m_file(file), m_position(2) {}

                // Skips white space and comments, then reads a run of digits. It throws if the run
                // is empty, or once the value passes 0xFFFFFFFF, so the 64-bit total cannot
                // overflow.
                uint64_t Number(const char* what)
                {
                    SkipSpaceAndComments();
                    const std::vector<uint8_t>& bytes = m_file.bytes;
                    if (m_position >= bytes.size() || bytes[m_position] < '0' || bytes[m_position] > '9')
                        ThrowBadFile(m_file, Name(), std::string("the header has no ") + what);
                    uint64_t value = 0;
                    while (m_position < bytes.size() && bytes[m_position] >= '0' && bytes[m_position] <= '9')
                    {
                        value = value * 10 + (bytes[m_position++] - '0');
                        if (value > 0xFFFFFFFFull)
                            ThrowBadFile(m_file, Name(), std::string("its ") + what + " is too large");
                    }
                    return value;
                }

                /** After the largest value: exactly one white-space character, then the samples. */
                size_t EndOfHeader()
                {
                    // Comments are not skipped here: the byte right after the last number must be
                    // white space.
                    if (m_position >= m_file.bytes.size() || !IsSpace(m_file.bytes[m_position]))
                        ThrowBadFile(m_file, Name(), "the header does not end with white space");
                    // Samples start just past that one character, and since m_position is below
                    // the size, start never passes the end of the data.
                    return m_position + 1;
                }

                // Kinds 2 and 5 are PGM; every other kind is named PPM.
                const char* Name() const { return m_file.bytes[1] == '2' || m_file.bytes[1] == '5' ? "PGM" : "PPM"; }

              private:
                // The six white-space characters of the C locale.
                static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

                // A comment runs to a line end, and that line end is then skipped as white space
                // on the next pass.
                void SkipSpaceAndComments()
                {
                    const std::vector<uint8_t>& bytes = m_file.bytes;
                    while (m_position < bytes.size())
                    {
                        if (IsSpace(bytes[m_position]))
                            ++m_position;
                        else if (bytes[m_position] == '#')
                            while (m_position < bytes.size() && bytes[m_position] != '\n' && bytes[m_position] != '\r')
                                ++m_position;
                        else
                            break;
                    }
                }

                // A reference only, so the reader must not outlive the FileBytes it was given.
                const FileBytes& m_file;
                size_t m_position;
            };

            /** The range a file's samples are kept in: its own when it is a whole number of bits. */
            unsigned SignificantBits(unsigned maxValue)
            {
                // A largest value that is all ones at 8, 10, 12, 14 or 16 bits keeps that range;
                // 4095 gives 12. Any other value falls to 8 bits below 256 and to 16 bits
                // otherwise, so 100 gives 8 and 1000 gives 16.
                for (unsigned bits : {8u, 10u, 12u, 14u, 16u})
                    if (maxValue == (1u << bits) - 1)
                        return bits;
                return maxValue < 256 ? 8 : 16;
            }
        } // namespace

        void WritePgm(const IImage& image, const PGMOption& option, AtomicFile& file)
        {
            const SourceImage source = PrepareSource(image, "PGM", "grey images (Mono8 to Mono16)", IsGrey);
            WriteNetpbm(source, option.binaryFile, file);
        }

        void WritePpm(const IImage& image, const PPMOption& option, AtomicFile& file)
        {
            const SourceImage source =
                PrepareSource(image, "PPM", "colour images without alpha (RGB8 to RGB16, BGR8 to BGR16)", IsColour);
            WriteNetpbm(source, option.binaryFile, file);
        }

        ImagePtr ReadNetpbm(const FileBytes& file)
        {
            const std::vector<uint8_t>& bytes = file.bytes;
            // Digits 1 to 7 pass here so that PBM and PAM files get their own "unsupported"
            // message instead of a generic one.
            if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '7')
                ThrowBadFile(file, "PGM or PPM", "it does not start with P2, P3, P5 or P6");
            const char kind = static_cast<char>(bytes[1]);
            if (kind == '1' || kind == '4')
                ThrowUnsupportedFile(file, "PGM", "a black-and-white PBM file");
            if (kind == '7')
                ThrowUnsupportedFile(file, "PGM or PPM", "a PAM file");
            HeaderReader header(file);
            const char* name = header.Name();
            const uint64_t width = header.Number("width");
            const uint64_t height = header.Number("height");
            const uint64_t maxValue = header.Number("largest sample value");
            // A zero would divide by zero in the rescale below; values above 65535 fit in no
            // sample size.
            if (maxValue == 0 || maxValue > 65535)
                ThrowBadFile(file, name, "its largest sample value " + std::to_string(maxValue) + " is not 1 to 65535");
            const size_t start = header.EndOfHeader();
            const bool binary = kind == '5' || kind == '6';
            const unsigned channels = kind == '2' || kind == '5' ? 1 : 3;
            // The file's sample size follows the format: one byte below 256, otherwise two.
            const unsigned fileBytesPerSample = maxValue < 256 ? 1 : 2;
            const unsigned bits = SignificantBits(static_cast<unsigned>(maxValue));
            // The image's sample size follows the chosen range, so a file with 1000 as its largest
            // value fills a 16-bit image.
            const unsigned bytesPerSample = bits == 8 ? 1 : 2;
            // Binary samples take their bytes exactly; a sample as text at least one digit and
            // one separator.
            CheckDeclaredSize(file, name, width, height, channels, fileBytesPerSample, 1);
            const uint64_t samples = width * height * channels;
            const size_t available = bytes.size() - start;
            // As text, each sample takes at least a digit and a separator, and the last may lack
            // its separator: "1 2 3" is 5 bytes, and 5 / 2 + 1 = 3 samples.
            if (binary ? samples * fileBytesPerSample > available : samples > available / 2 + 1)
                ThrowBadFile(file, name, "it is truncated: the samples end before the image does");

            ImagePtr image = NewImage(width, height, PixelFormatOf(channels, bits));
            // Rescaling applies only when the file's range is not the full scale of the chosen
            // bits.
            const bool rescale = maxValue != (1u << bits) - 1;
            const unsigned fullScale = (1u << bits) - 1;
            size_t position = start;
            auto nextSample = [&]() -> unsigned {
                unsigned value = 0;
                if (binary)
                {
                    // Two-byte binary samples are big-endian.
                    value = fileBytesPerSample == 1 ? bytes[position] : (unsigned(bytes[position]) << 8) | bytes[position + 1];
                    position += fileBytesPerSample;
                }
                else
                {
                    // Between text samples, white space and comments are skipped; in this loop a
                    // comment ends only at '\n'.
                    while (position < bytes.size() && (bytes[position] == ' ' || bytes[position] == '\n' ||
                                                      bytes[position] == '\r' || bytes[position] == '\t' ||
                                                      bytes[position] == '\v' || bytes[position] == '\f' ||
                                                      bytes[position] == '#'))
                    {
                        if (bytes[position] == '#')
                            while (position < bytes.size() && bytes[position] != '\n')
                                ++position;
                        else
                            ++position;
                    }
                    if (position >= bytes.size() || bytes[position] < '0' || bytes[position] > '9')
                        ThrowBadFile(file, name, "it is truncated or holds something other than numbers");
                    while (position < bytes.size() && bytes[position] >= '0' && bytes[position] <= '9')
                    {
                        value = value * 10 + (bytes[position++] - '0');
                        // Reading stops once the value passes 65535, so the value cannot overflow;
                        // the check below then rejects it, because maxValue is at most 65535.
                        if (value > 65535)
                            break;
                    }
                }
                if (value > maxValue)
                    ThrowBadFile(file, name, "a sample is larger than the header's largest value " + std::to_string(maxValue));
                // Rounds to the nearest value: with 1000 as the largest value and 16 bits, 500
                // gives (32767500 + 500) / 1000 = 32768.
                return rescale ? static_cast<unsigned>((uint64_t(value) * fullScale + maxValue / 2) / maxValue) : value;
            };
            const size_t rowSamples = width * channels;
            for (size_t y = 0; y < height; ++y)
            {
                uint8_t* row = RowOf(image, y);
                // This path is taken only for binary files whose largest value is exactly 255.
                // Every byte then fits, so the row is copied whole without per-sample checks.
                if (binary && !rescale && fileBytesPerSample == bytesPerSample && bytesPerSample == 1)
                {
                    std::memcpy(row, bytes.data() + position, rowSamples);
                    position += rowSamples;
                    continue;
                }
                for (size_t i = 0; i < rowSamples; ++i)
                {
                    const unsigned value = nextSample();
                    // Two-byte samples are stored as uint16_t in native order, the same form that
                    // WriteText reads them in.
                    if (bytesPerSample == 1)
                        row[i] = static_cast<uint8_t>(value);
                    else
                        reinterpret_cast<uint16_t*>(row)[i] = static_cast<uint16_t>(value);
                }
            }
            return image;
        }
    } // namespace ImageFiles
} // namespace Ostrel
