#ifndef OSTREL_IMAGE_PIXEL_PIXELPACKING_H
#define OSTREL_IMAGE_PIXEL_PIXELPACKING_H

// How samples lie in the bytes of one row, both ways. Everything in the SDK that reads or
// writes packed pixels (the converter, the statistics, the simulated camera) goes through
// these functions, so that a packing is defined in one place.
//
// Samples are handed over as uint16_t, least significant bits used, whatever the packing.
// The row functions read and write exactly the bytes that count samples occupy and never
// touch a byte past them.

#include <cstddef>
#include <cstdint>

#include "PixelFormatTable.h"

namespace Ostrel
{
    namespace Pixel
    {
        /**
         * PFNC "p" packing (Mono10p, Mono12p, BayerRG12p, RGB10p, ...): the samples form one
         * little-endian bit stream, each sample's least significant bit first.
         */
        void UnpackLsb(const uint8_t* in, size_t count, unsigned bits, uint16_t* out);
        /** The inverse of UnpackLsb; bits above `bits` in a sample are dropped. */
        void PackLsb(const uint16_t* samples, size_t count, unsigned bits, uint8_t* out);

        /**
         * GigE Vision "Packed" layout (Mono10Packed, Mono12Packed, BayerRG12Packed, ...): two
         * samples in three bytes. Bytes 0 and 2 hold the high eight bits of the first and the
         * second sample; byte 1 holds their low bits, the first sample's in its low nibble and
         * the second's in its high nibble (for 10 bits: bits 0-1 and 4-5). An odd last sample
         * takes two bytes.
         */
        void UnpackGev(const uint8_t* in, size_t count, unsigned bits, uint16_t* out);
        /** The inverse of UnpackGev. */
        void PackGev(const uint16_t* samples, size_t count, unsigned bits, uint8_t* out);

        /** Bytes that count samples of a packing take (whole bytes for Packing::None). */
        size_t PackedBytes(PixelFormatTable::Packing packing, size_t count, unsigned bits);

        /**
         * Reads count samples of `bits` bits from a row in the given packing: None reads whole
         * 8- or 16-bit containers (bits <= 8 or <= 16), Lsb and Gev as above. Planar and
         * Compressed are not row layouts and are refused by the caller.
         */
        void UnpackRow(PixelFormatTable::Packing packing, const uint8_t* in, size_t count, unsigned bits, uint16_t* out);
        /** Writes count samples into a row in the given packing; the inverse of UnpackRow. */
        void PackRow(PixelFormatTable::Packing packing, const uint16_t* samples, size_t count, unsigned bits, uint8_t* out);
    } // namespace Pixel
} // namespace Ostrel

#endif
