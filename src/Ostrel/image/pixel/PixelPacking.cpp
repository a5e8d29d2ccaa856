/*
 * Converts between a row's stored bytes and one uint16_t per sample, for three ways of storing. In
 * Lsb, samples follow each other in a bit stream with the first sample in the low bits of the
 * first byte. In Gev, two samples share three bytes, each with its high eight bits in a byte of
 * its own and its low bits in the middle byte. Otherwise each sample takes one or two whole bytes.
 * UnpackRow and PackRow dispatch on the packing, and PackedBytes gives the byte count each of them
 * reads or writes.
 */
#include "image/pixel/PixelPacking.h"

#include "image/pixel/UnpackLsb12Simd.h"

#include <cstring>

namespace Ostrel
{
    namespace Pixel
    {
        namespace
        {
            using PixelFormatTable::Packing;

            // 12 and 10 bits are what cameras send; they get loops over whole groups (two
            // samples in three bytes, four in five) that the compiler turns into straight
            // byte shuffles. Any other width walks the bit stream.
            void UnpackLsb12(const uint8_t* in, size_t count, uint16_t* out)
            {
                // Vectors of eight samples, then four samples from one 8-byte load (six bytes
                // used) while the load stays in the row, then pairs.
                const size_t bytes = (count * 12 + 7) / 8;
                // UnpackLsb12Vectors returns how many samples it has written, and the loops below
                // continue from there.
                size_t i = UnpackLsb12Vectors(in, count, out);
                // The byte guard keeps the 8-byte load inside the row. With 12 samples (18 bytes)
                // and none done by the vectors, the loads at bytes 0 and 6 pass, but one at 12
                // would reach byte 20, so samples 8 to 11 go to the pairs.
                for (; i + 4 <= count && i / 2 * 3 + 8 <= bytes; i += 4)
                {
                    uint64_t word;
                    std::memcpy(&word, in + i / 2 * 3, 8);
                    // The four samples lie in the low 48 bits of the word, 12 bits each, with the
                    // first sample lowest.
                    out[i] = uint16_t(word & 0xFFF);
                    out[i + 1] = uint16_t((word >> 12) & 0xFFF);
                    out[i + 2] = uint16_t((word >> 24) & 0xFFF);
                    out[i + 3] = uint16_t((word >> 36) & 0xFFF);
                }
                in += i / 2 * 3;
                // In each pair, the first sample is byte 0 plus the low nibble of byte 1, and the
                // second is the high nibble of byte 1 plus byte 2.
                for (; i + 2 <= count; i += 2, in += 3)
                {
                    out[i] = uint16_t(in[0] | ((in[1] & 0x0F) << 8));
                    out[i + 1] = uint16_t((in[1] >> 4) | (in[2] << 4));
                }
                // An odd last sample uses only two bytes, which the rounded-up byte count
                // includes.
                if (i < count)
                    out[i] = uint16_t(in[0] | ((in[1] & 0x0F) << 8));
            }

            // Takes groups of four samples in five bytes, then up to three remaining samples bit
            // by bit from the last group boundary.
            void UnpackLsb10(const uint8_t* in, size_t count, uint16_t* out)
            {
                size_t i = 0;
                for (; i + 4 <= count; i += 4, in += 5)
                {
                    out[i] = uint16_t(in[0] | ((in[1] & 0x03) << 8));
                    out[i + 1] = uint16_t((in[1] >> 2) | ((in[2] & 0x0F) << 6));
                    out[i + 2] = uint16_t((in[2] >> 4) | ((in[3] & 0x3F) << 4));
                    out[i + 3] = uint16_t((in[3] >> 6) | (in[4] << 2));
                }
                size_t bit = 0;
                for (; i < count; ++i, bit += 10)
                {
                    const uint8_t* at = in + bit / 8;
                    const unsigned shift = bit % 8;
                    // The sample's last byte is at + (shift + 9) / 8: never past the row.
                    uint32_t word = at[0];
                    // A sample starting at bit 20 gives at = in + 2 and shift 4, so its bits 4 to
                    // 13 span two bytes.
                    if (shift + 10 > 8)
                        word |= uint32_t(at[1]) << 8;
                    out[i] = uint16_t((word >> shift) & 0x3FF);
                }
            }

            void UnpackLsbAny(const uint8_t* in, size_t count, unsigned bits, uint16_t* out)
            {
                // Widths are at most 16, so the mask shift stays well inside 32 bits.
                const uint32_t mask = (1u << bits) - 1;
                size_t bit = 0;
                for (size_t i = 0; i < count; ++i, bit += bits)
                {
                    const uint8_t* at = in + bit / 8;
                    const unsigned shift = bit % 8;
                    // A sample of up to 16 bits spans at most three bytes; read only those it
                    // touches.
                    uint32_t word = at[0];
                    // With 14-bit samples, the second sample starts at bit 14: byte 1, shift 6,
                    // and 6 + 14 = 20 > 16, so it takes three bytes.
                    if (shift + bits > 8)
                        word |= uint32_t(at[1]) << 8;
                    if (shift + bits > 16)
                        word |= uint32_t(at[2]) << 16;
                    out[i] = uint16_t((word >> shift) & mask);
                }
            }

            // Uses the same byte arrangement as UnpackLsb12's pairs. Inputs are masked to 12 bits
            // so stray high bits cannot spill into the neighbouring sample.
            void PackLsb12(const uint16_t* samples, size_t count, uint8_t* out)
            {
                size_t i = 0;
                for (; i + 2 <= count; i += 2, out += 3)
                {
                    const unsigned a = samples[i] & 0xFFF, b = samples[i + 1] & 0xFFF;
                    out[0] = uint8_t(a);
                    out[1] = uint8_t((a >> 8) | (b << 4));
                    out[2] = uint8_t(b >> 4);
                }
                if (i < count)
                {
                    const unsigned a = samples[i] & 0xFFF;
                    out[0] = uint8_t(a);
                    // The upper nibble of this last byte stays 0.
                    out[1] = uint8_t(a >> 8);
                }
            }
        } // namespace

        // 12 and 10 bits take the grouped loops above; every other width, 16 included, goes bit by
        // bit.
        void UnpackLsb(const uint8_t* in, size_t count, unsigned bits, uint16_t* out)
        {
            if (bits == 12)
                UnpackLsb12(in, count, out);
            else if (bits == 10)
                UnpackLsb10(in, count, out);
            else
                UnpackLsbAny(in, count, bits, out);
        }

        void PackLsb(const uint16_t* samples, size_t count, unsigned bits, uint8_t* out)
        {
            if (bits == 12)
            {
                PackLsb12(samples, count, out);
                return;
            }
            // Samples are ORed into place, so the bytes must start at zero. The size cleared is
            // the rounded-up count PackedBytes gives for Lsb.
            std::memset(out, 0, (count * bits + 7) / 8);
            const uint32_t mask = (1u << bits) - 1;
            size_t bit = 0;
            for (size_t i = 0; i < count; ++i, bit += bits)
            {
                // A sample of up to 16 bits shifted by up to 7 fits in 23 bits, so at most three
                // bytes are touched.
                const uint32_t shifted = (samples[i] & mask) << (bit % 8);
                uint8_t* at = out + bit / 8;
                at[0] |= uint8_t(shifted);
                if (bit % 8 + bits > 8)
                    at[1] |= uint8_t(shifted >> 8);
                if (bit % 8 + bits > 16)
                    at[2] |= uint8_t(shifted >> 16);
            }
        }

        // Assumes 10- or 12-bit samples, the only widths layouts accept for Gev.
        void UnpackGev(const uint8_t* in, size_t count, unsigned bits, uint16_t* out)
        {
            // The low bits of each sample: 4 of them for 12-bit samples, 2 for 10-bit ones,
            // the second sample's starting at bit 4 of the middle byte either way.
            const unsigned low = bits - 8;
            const unsigned lowMask = (1u << low) - 1;
            size_t i = 0;
            for (; i + 2 <= count; i += 2, in += 3)
            {
                // With 12-bit samples and bytes AB 5C DE in hex, the first sample is AB << 4 | C =
                // ABC and the second is DE << 4 | 5 = DE5.
                out[i] = uint16_t((in[0] << low) | (in[1] & lowMask));
                out[i + 1] = uint16_t((in[2] << low) | ((in[1] >> 4) & lowMask));
            }
            // An odd last sample takes two bytes: its high byte, then a middle byte holding only
            // its low bits.
            if (i < count)
                out[i] = uint16_t((in[0] << low) | (in[1] & lowMask));
        }

        void PackGev(const uint16_t* samples, size_t count, unsigned bits, uint8_t* out)
        {
            const unsigned low = bits - 8;
            const unsigned lowMask = (1u << low) - 1;
            size_t i = 0;
            for (; i + 2 <= count; i += 2, out += 3)
            {
                const unsigned a = samples[i], b = samples[i + 1];
                out[0] = uint8_t(a >> low);
                // The first sample's low bits fill the lower nibble of the middle byte and the
                // second's start at bit 4. For 10-bit samples the unused bits stay 0.
                out[1] = uint8_t((a & lowMask) | ((b & lowMask) << 4));
                out[2] = uint8_t(b >> low);
            }
            if (i < count)
            {
                out[0] = uint8_t(samples[i] >> low);
                out[1] = uint8_t(samples[i] & lowMask);
            }
        }

        // 5 Gev samples take 2 * 3 + 2 = 8 bytes, matching the two-byte tail above. 5 Lsb samples
        // of 10 bits take (50 + 7) / 8 = 7 bytes.
        size_t PackedBytes(Packing packing, size_t count, unsigned bits)
        {
            switch (packing)
            {
            case Packing::Lsb:
                return (count * bits + 7) / 8;
            case Packing::Gev:
                return count / 2 * 3 + (count % 2) * 2;
            default:
                return count * (bits <= 8 ? 1 : 2);
            }
        }

        void UnpackRow(Packing packing, const uint8_t* in, size_t count, unsigned bits, uint16_t* out)
        {
            switch (packing)
            {
            case Packing::Lsb:
                UnpackLsb(in, count, bits, out);
                return;
            case Packing::Gev:
                UnpackGev(in, count, bits, out);
                return;
            default:
                // Samples of up to 8 bits are widened one byte each; wider ones are copied as
                // 16-bit values in host byte order.
                if (bits <= 8)
                    for (size_t i = 0; i < count; ++i)
                        out[i] = in[i];
                else
                    std::memcpy(out, in, count * 2);
                return;
            }
        }

        void PackRow(Packing packing, const uint16_t* samples, size_t count, unsigned bits, uint8_t* out)
        {
            switch (packing)
            {
            case Packing::Lsb:
                PackLsb(samples, count, bits, out);
                return;
            case Packing::Gev:
                PackGev(samples, count, bits, out);
                return;
            default:
                // Narrowing to one byte keeps the low eight bits, so these samples must already be
                // at most 8 bits wide.
                if (bits <= 8)
                    for (size_t i = 0; i < count; ++i)
                        out[i] = uint8_t(samples[i]);
                else
                    std::memcpy(out, samples, count * 2);
                return;
            }
        }
    } // namespace Pixel
} // namespace Ostrel
