// Compiled once per target processor by Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/pixel/UnpackLsb12Simd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "image/pixel/UnpackLsb12Simd.h"

HWY_BEFORE_NAMESPACE();
namespace Ostrel
{
    namespace Pixel
    {
        namespace HWY_NAMESPACE
        {
            namespace hn = hwy::HWY_NAMESPACE;

            size_t UnpackLsb12Vectors(const uint8_t* in, size_t count, uint16_t* out)
            {
#if HWY_TARGET == HWY_SCALAR
                // No byte shuffles without vectors: the scalar loops do it all.
                (void)in, (void)count, (void)out;
                return 0;
#else
                // One 128-bit block on every target: the shuffle moves bytes only within it.
                const hn::FixedTag<uint8_t, 16> d8;
                const hn::Repartition<uint16_t, decltype(d8)> d16;
                // Sample 2k lies in bytes 3k and 3k + 1 (low 12 bits), sample 2k + 1 in bytes
                // 3k + 1 and 3k + 2 (high 12 bits).
                alignas(16) static constexpr uint8_t kPairs[16] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11};
                const auto pairs = hn::Load(d8, kPairs);
                const auto low12 = hn::Set(d16, 0x0FFF);
                const size_t bytes = (count * 12 + 7) / 8;
                size_t i = 0;
                // Each step reads 16 bytes and uses 12: it stops while the 16 are in the row.
                for (; i + 8 <= count && i / 2 * 3 + 16 <= bytes; i += 8)
                {
                    const auto words = hn::BitCast(d16, hn::TableLookupBytes(hn::LoadU(d8, in + i / 2 * 3), pairs));
                    hn::StoreU(hn::OddEven(hn::ShiftRight<4>(words), hn::And(words, low12)), d16, out + i);
                }
                return i;
#endif
            }
        } // namespace HWY_NAMESPACE
    } // namespace Pixel
} // namespace Ostrel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Ostrel
{
    namespace Pixel
    {
        HWY_EXPORT(UnpackLsb12Vectors);

        size_t UnpackLsb12Vectors(const uint8_t* in, size_t count, uint16_t* out)
        {
            return HWY_DYNAMIC_DISPATCH(UnpackLsb12Vectors)(in, count, out);
        }
    } // namespace Pixel
} // namespace Ostrel
#endif
