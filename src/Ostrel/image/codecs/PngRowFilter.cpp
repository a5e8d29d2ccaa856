/*
 * Filters one PNG row by trying all five filter types and keeping the one whose output bytes, read
 * as signed values, have the smallest sum of magnitudes. The output is the filter-type byte
 * followed by the filtered row. One object serves any number of rows of one width and reuses its
 * candidate buffer between calls, so each thread needs its own.
 */
#include "image/codecs/PngRowFilter.h"

#include <cstdlib>
#include <cstring>

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // A byte's distance from zero when read as a signed value: 5 costs 5, 250 costs 6 and
            // 128 costs 128.
            inline uint32_t Cost(uint8_t v)
            {
                return v < 128 ? v : 256u - v;
            }
        } // namespace

        // m_candidates holds four rows side by side (sub, up, average, paeth), and m_zeros stands
        // in for the row above the first.
        PngRowFilter::PngRowFilter(size_t rowBytes, unsigned bytesPerPixel)
            : m_rowBytes(rowBytes), m_bpp(bytesPerPixel), m_candidates(4 * rowBytes), m_zeros(rowBytes, 0)
        {
        }

        void PngRowFilter::Filter(const uint8_t* row, const uint8_t* previous, uint8_t* out)
        {
            const size_t n = m_rowBytes;
            const size_t bpp = m_bpp;
            const uint8_t* up = previous != nullptr ? previous : m_zeros.data();
            uint8_t* sub = m_candidates.data();
            uint8_t* vertical = sub + n;
            uint8_t* average = vertical + n;
            uint8_t* paeth = average + n;
            // Each sum adds at most 128 per byte, so 64 bits cannot overflow for any row length.
            uint64_t costs[5] = {0, 0, 0, 0, 0};

            // The first pixel has no left neighbour (counted as 0).
            for (size_t i = 0; i < bpp && i < n; ++i)
            {
                sub[i] = row[i];
                vertical[i] = static_cast<uint8_t>(row[i] - up[i]);
                average[i] = static_cast<uint8_t>(row[i] - (up[i] >> 1));
                paeth[i] = static_cast<uint8_t>(row[i] - up[i]); // the predictor is b when a = c = 0
            }
            // On ties Paeth picks a, then b, then c, in the order PNG requires.
            for (size_t i = bpp; i < n; ++i)
            {
                const int a = row[i - bpp], b = up[i], c = up[i - bpp];
                sub[i] = static_cast<uint8_t>(row[i] - a);
                vertical[i] = static_cast<uint8_t>(row[i] - b);
                average[i] = static_cast<uint8_t>(row[i] - ((a + b) >> 1));
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                paeth[i] = static_cast<uint8_t>(row[i] - predictor);
            }
            for (size_t i = 0; i < n; ++i)
            {
                costs[0] += Cost(row[i]);
                costs[1] += Cost(sub[i]);
                costs[2] += Cost(vertical[i]);
                costs[3] += Cost(average[i]);
                costs[4] += Cost(paeth[i]);
            }
            // Strict < keeps the lowest filter type on a tie, so a row that filters equally well
            // every way stays unfiltered.
            unsigned best = 0;
            for (unsigned f = 1; f < 5; ++f)
                if (costs[f] < costs[best])
                    best = f;
            out[0] = static_cast<uint8_t>(best);
            // Candidate f (1 to 4) starts at (f - 1) * n in m_candidates.
            std::memcpy(out + 1, best == 0 ? row : m_candidates.data() + (best - 1) * n, n);
        }
    } // namespace ImageFiles
} // namespace Ostrel
