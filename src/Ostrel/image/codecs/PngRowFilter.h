#ifndef OSTREL_IMAGE_CODECS_PNGROWFILTER_H
#define OSTREL_IMAGE_CODECS_PNGROWFILTER_H

// PNG's row filters with the choice libpng makes by default: of None, Sub, Up, Average and
// Paeth, the one whose output has the smallest sum of absolute values (bytes read as signed),
// which is what deflate compresses best, row by row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel
{
    namespace ImageFiles
    {
        class PngRowFilter
        {
          public:
            /** A filter for rows of rowBytes bytes of bytesPerPixel bytes each pixel. */
            PngRowFilter(size_t rowBytes, unsigned bytesPerPixel);

            /**
             * Writes the filtered row to out (rowBytes + 1 bytes: the filter type, then the
             * bytes). previous is the row above, or a null pointer for the first row.
             */
            void Filter(const uint8_t* row, const uint8_t* previous, uint8_t* out);

          private:
            size_t m_rowBytes;
            unsigned m_bpp;
            std::vector<uint8_t> m_candidates; // Sub, Up, Average and Paeth outputs
            std::vector<uint8_t> m_zeros;      // the row above the first
        };
    } // namespace ImageFiles
} // namespace Ostrel

#endif
