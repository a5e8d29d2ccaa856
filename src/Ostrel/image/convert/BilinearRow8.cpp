// Compiled once per target processor by Highway's foreach_target: everything between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE exists in one copy per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/convert/BilinearRow8.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "image/convert/BilinearRow8.h"

HWY_BEFORE_NAMESPACE();
namespace Ostrel
{
    namespace Convert
    {
        namespace HWY_NAMESPACE
        {
            namespace hn = hwy::HWY_NAMESPACE;

            /** The pixels the vectors leave at the end of a row, one at a time. */
            void ScalarPixels(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t begin, size_t width,
                              bool redRow, int greenParity, int step, bool blueFirst, uint8_t* out)
            {
                const int r = blueFirst ? 2 : 0, b = blueFirst ? 0 : 2;
                for (size_t x = begin; x < width; ++x)
                {
                    uint8_t* px = out + x * step;
                    const int c = mid[x];
                    if (int(x & 1) == greenParity)
                    {
                        const int beside = (mid[x - 1] + mid[x + 1] + 1) >> 1, above = (up[x] + down[x] + 1) >> 1;
                        px[r] = uint8_t(redRow ? beside : above);
                        px[1] = uint8_t(c);
                        px[b] = uint8_t(redRow ? above : beside);
                    }
                    else
                    {
                        const int cross = (up[x] + down[x] + mid[x - 1] + mid[x + 1] + 2) >> 2;
                        const int diagonal = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1] + 2) >> 2;
                        px[r] = uint8_t(redRow ? c : diagonal);
                        px[1] = uint8_t(cross);
                        px[b] = uint8_t(redRow ? diagonal : c);
                    }
                    if (step == 4)
                        px[3] = 255;
                }
            }

            void BilinearRow8(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t width, bool redRow,
                              int greenParity, int step, bool blueFirst, uint8_t* out)
            {
                // Sums of up to four samples need 16 bits; the vectors hold 16-bit lanes, loaded
                // from and stored to 8-bit halves.
                const hn::ScalableTag<uint16_t> d16;
                const hn::Rebind<uint8_t, decltype(d16)> d8;
                const hn::RebindToSigned<decltype(d16)> di16;
                const size_t lanes = hn::Lanes(d16);
                const auto one = hn::Set(d16, 1);
                const auto two = hn::Set(d16, 2);
                const auto opaque = hn::Set(d8, 255);
                const auto load = [&](const uint8_t* p) { return hn::PromoteTo(d16, hn::LoadU(d8, p)); };
                size_t x = 0;
                // lanes is even, so lane i is column x + i of the same parity as i.
                for (; x + lanes <= width; x += lanes)
                {
                    const auto c = load(mid + x);
                    const auto left = load(mid + x - 1), right = load(mid + x + 1);
                    const auto u = load(up + x), d = load(down + x);
                    const auto beside = hn::ShiftRight<1>(hn::Add(hn::Add(left, right), one));
                    const auto above = hn::ShiftRight<1>(hn::Add(hn::Add(u, d), one));
                    const auto cross = hn::ShiftRight<2>(hn::Add(hn::Add(hn::Add(u, d), hn::Add(left, right)), two));
                    const auto diagonal = hn::ShiftRight<2>(hn::Add(
                        hn::Add(hn::Add(load(up + x - 1), load(up + x + 1)), hn::Add(load(down + x - 1), load(down + x + 1))),
                        two));
                    // At green sites: R and B from beside and above; at the row's colour sites:
                    // the sample itself and the diagonal mean.
                    const auto greenR = redRow ? beside : above;
                    const auto greenB = redRow ? above : beside;
                    const auto colourR = redRow ? c : diagonal;
                    const auto colourB = redRow ? diagonal : c;
                    // OddEven(odd, even): odd lanes from the first argument.
                    const auto red = greenParity == 0 ? hn::OddEven(colourR, greenR) : hn::OddEven(greenR, colourR);
                    const auto green = greenParity == 0 ? hn::OddEven(cross, c) : hn::OddEven(c, cross);
                    const auto blue = greenParity == 0 ? hn::OddEven(colourB, greenB) : hn::OddEven(greenB, colourB);
                    // Every value is at most 255: narrowing through signed 16 bits loses nothing.
                    const auto r8 = hn::DemoteTo(d8, hn::BitCast(di16, red));
                    const auto g8 = hn::DemoteTo(d8, hn::BitCast(di16, green));
                    const auto b8 = hn::DemoteTo(d8, hn::BitCast(di16, blue));
                    uint8_t* px = out + x * step;
                    if (step == 3)
                        hn::StoreInterleaved3(blueFirst ? b8 : r8, g8, blueFirst ? r8 : b8, d8, px);
                    else
                        hn::StoreInterleaved4(blueFirst ? b8 : r8, g8, blueFirst ? r8 : b8, opaque, d8, px);
                }
                ScalarPixels(up, mid, down, x, width, redRow, greenParity, step, blueFirst, out);
            }
        } // namespace HWY_NAMESPACE
    } // namespace Convert
} // namespace Ostrel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Ostrel
{
    namespace Convert
    {
        HWY_EXPORT(BilinearRow8);

        void BilinearRow8(const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t width, bool redRow,
                          int greenParity, int step, bool blueFirst, uint8_t* out)
        {
            HWY_DYNAMIC_DISPATCH(BilinearRow8)(up, mid, down, width, redRow, greenParity, step, blueFirst, out);
        }
    } // namespace Convert
} // namespace Ostrel
#endif
