// Point clouds as binary little-endian PLY: compact, exact, and read by every common tool.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "utility/PointCloudData.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        namespace
        {
            // Bytes per vertex record, in the order the header declares the properties. x, y and z
            // are 4-byte floats at offsets 0, 4 and 8. red, green and blue are bytes at 12 to 14.
            // pixel_u and pixel_v are 4-byte unsigned values at 15 and 19. That makes 23 in all,
            // and the record is filled byte by byte, so no padding enters it.
            constexpr size_t kRecordBytes = 3 * 4 + 3 + 2 * 4;

            // Writes the low byte first whatever the host's byte order, as the header's
            // binary_little_endian declares.
            void PutLittleEndian(uint8_t* out, uint32_t value)
            {
                for (int i = 0; i < 4; ++i)
                    out[i] = static_cast<uint8_t>(value >> (8 * i));
            }

            // Copies the float's bit pattern, so the stored value matches the float exactly.
            void PutFloat(uint8_t* out, float value)
            {
                uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                PutLittleEndian(out, bits);
            }

            // Lets the unique_ptr close the file if an exception leaves WritePly before the
            // explicit close.
            struct FileCloser
            {
                void operator()(std::FILE* file) const
                {
                    std::fclose(file);
                }
            };
        } // namespace

        void WritePly(const std::string& filename, const std::vector<Stereo3DPoint>& points)
        {
            if (filename.empty())
                Raise(OSTREL_ERR_STEREO_INVALID_FILENAME, "The PLY file name is empty.", OSTREL_HERE);
            std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "wb"));
            if (!file)
                Raise(OSTREL_ERR_STEREO_INVALID_FILENAME,
                      "Cannot create the PLY file \"" + filename + "\": " + std::strerror(errno) + ".", OSTREL_HERE);
            const std::string header = "ply\nformat binary_little_endian 1.0\ncomment written by the Ostrel SDK\n"
                                       "element vertex " +
                                       std::to_string(points.size()) +
                                       "\nproperty float x\nproperty float y\nproperty float z\n"
                                       "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                                       "property uint pixel_u\nproperty uint pixel_v\nend_header\n";
            // Each fwrite is compared against its full length, and the loop stops at the first
            // short write.
            bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
            uint8_t record[kRecordBytes];
            for (size_t i = 0; written && i < points.size(); ++i)
            {
                const Stereo3DPoint& p = points[i];
                PutFloat(record, p.x);
                PutFloat(record + 4, p.y);
                PutFloat(record + 8, p.z);
                record[12] = p.r;
                record[13] = p.g;
                record[14] = p.b;
                PutLittleEndian(record + 15, p.pixel.u);
                PutLittleEndian(record + 19, p.pixel.v);
                written = std::fwrite(record, 1, kRecordBytes, file.get()) == kRecordBytes;
            }
            // The pointer is released before closing, so the deleter does not close the file a
            // second time. fclose is checked because buffered data may fail to reach the file only
            // at this point.
            if (std::fclose(file.release()) != 0)
                written = false;
            if (!written)
                Raise(OSTREL_ERR_IO, "Writing the PLY file \"" + filename + "\" failed (is the disk full?).",
                      OSTREL_HERE);
        }
    } // namespace UtilityInternal
} // namespace Ostrel
