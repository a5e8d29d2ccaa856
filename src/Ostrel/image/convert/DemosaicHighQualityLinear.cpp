// High-quality linear interpolation of Malvar, He and Cutler (2004): bilinear interpolation
// corrected by the Laplacian of the site's own colour, as four fixed 5 x 5 filters. It
// keeps edges much sharper than bilinear at the cost of a few more additions.

#include "image/convert/Mosaic.h"

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            // The five rows around the one being made, restrict so that the compiler need not
            // check whether the output overlaps them before it vectorises.
#define OSTREL_HQ_ROWS                                                                                                          \
    const uint16_t *__restrict r2u, const uint16_t *__restrict r1u, const uint16_t *__restrict r0, const uint16_t *__restrict r1d, \
        const uint16_t *__restrict r2d

            // Every filter is given times 16 so that its half weights are whole numbers.

            template <bool RedRow>
            inline void GreenSite(OSTREL_HQ_ROWS, ptrdiff_t x, uint16_t* __restrict px, int max)
            {
                const int c = r0[x];
                const int diagonal = r1u[x - 1] + r1u[x + 1] + r1d[x - 1] + r1d[x + 1];
                const int farH = r0[x - 2] + r0[x + 2];
                const int farV = r2u[x] + r2d[x];
                // The colour beside the site (red in a red row) and the one above it.
                const int beside = RoundDiv(10 * c + 8 * (r0[x - 1] + r0[x + 1]) - 2 * diagonal - 2 * farH + farV, 16);
                const int above = RoundDiv(10 * c + 8 * (r1u[x] + r1d[x]) - 2 * diagonal - 2 * farV + farH, 16);
                StorePixel(px, RedRow ? beside : above, c, RedRow ? above : beside, max);
            }

            template <bool RedRow>
            inline void OtherSite(OSTREL_HQ_ROWS, ptrdiff_t x, uint16_t* __restrict px, int max)
            {
                const int c = r0[x];
                const int cross = r1u[x] + r1d[x] + r0[x - 1] + r0[x + 1];
                const int diagonal = r1u[x - 1] + r1u[x + 1] + r1d[x - 1] + r1d[x + 1];
                const int far = r0[x - 2] + r0[x + 2] + r2u[x] + r2d[x];
                const int green = RoundDiv(8 * c + 4 * cross - 2 * far, 16);
                const int other = RoundDiv(12 * c + 4 * diagonal - 3 * far, 16);
                StorePixel(px, RedRow ? c : other, green, RedRow ? other : c, max);
            }

            /**
             * A row in pairs of a green and a red or blue site, so that the loop has no
             * branch on the site's colour and the compiler can vectorise it.
             */
            template <bool RedRow>
            void MakeRow(OSTREL_HQ_ROWS, ptrdiff_t width, bool greenFirst, uint16_t* __restrict out, int max)
            {
                ptrdiff_t x = 0;
                if (!greenFirst && width > 0)
                    OtherSite<RedRow>(r2u, r1u, r0, r1d, r2d, x++, out, max);
                for (; x + 1 < width; x += 2)
                {
                    GreenSite<RedRow>(r2u, r1u, r0, r1d, r2d, x, out + x * 4, max);
                    OtherSite<RedRow>(r2u, r1u, r0, r1d, r2d, x + 1, out + (x + 1) * 4, max);
                }
                if (x < width)
                    GreenSite<RedRow>(r2u, r1u, r0, r1d, r2d, x, out + x * 4, max);
            }
        } // namespace
#undef OSTREL_HQ_ROWS

        void DemosaicHighQualityLinear(const Mosaic& m, size_t y, uint16_t* out)
        {
            const ptrdiff_t row = ptrdiff_t(y);
            const bool redRow = (row & 1) == m.redY;
            const ptrdiff_t greenParity = redRow ? 1 - m.redX : m.redX;
            const ptrdiff_t width = ptrdiff_t(m.width);
            const int max = int(m.max);
            auto make = redRow ? MakeRow<true> : MakeRow<false>;
            make(m.Row(row - 2), m.Row(row - 1), m.Row(row), m.Row(row + 1), m.Row(row + 2), width, greenParity == 0, out, max);
        }
    } // namespace Convert
} // namespace Ostrel
