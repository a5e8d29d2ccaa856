#ifndef OSTREL_TRANSPORT_SIM_SIMFRAMEGENERATOR_H
#define OSTREL_TRANSPORT_SIM_SIMFRAMEGENERATOR_H

// Makes the simulated camera's frames cheaply: everything that does not depend on the frame is
// computed once per acquisition (or when the scene's lighting changes), and a frame is then
// mostly copies of precomputed rows.
//
// TestPattern Increment. For the mono, Bayer and polarised formats the sample at column x,
// row y of frame n is (x + OffsetX + y + OffsetY + n) mod 2^bits, x and y counted in the
// delivered (binned) image. Each row is therefore a run of consecutive values starting at
// (OffsetX + y + OffsetY + n) mod 2^bits: one copy out of a precomputed line of counting
// values (for the packed formats one line per phase of the packing). The colour formats:
//   RGB8, BGR8   R = (x + OffsetX + n), G = (y + OffsetY + n), B = (x + OffsetX + y + OffsetY + n),
//                each mod 256, stored R,G,B or B,G,R
//   YCbCr422_8   Y = (x + OffsetX + y + OffsetY + n) for each pixel, Cb = (x0 + OffsetX + n) and
//                Cr = (y + OffsetY + n) for the pair of pixels starting at the even column x0,
//                each mod 256, stored Y0 Cb Y1 Cr
//
// TestPattern Off: a smooth scene of soft blobs over a gentle ramp, each blob of its own hue,
// lit by ExposureTime (10 ms is nominal), Gain, Gamma and BlackLevel, computed once and copied
// into each frame. The colour formats show it in colour: RGB and BGR as they are, each Bayer
// sample its colour filter's channel, YCbCr by the BT.601 full-range matrix (chroma averaged
// over the pixels sharing it); mono and polarised formats show its luma.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/sim/SimChunks.h"
#include "transport/sim/SimPixelFormats.h"
#include "transport/sim/SimSettings.h"

namespace Ostrel
{
    namespace Transport
    {
        /** How the scene of TestPattern Off is lit. */
        struct SimSceneLighting
        {
            double exposureTimeUs = 10000.0;
            double gainDb = 0.0;
            double gamma = 1.0;
            double blackLevelPercent = 0.0;

            bool operator==(const SimSceneLighting& other) const;
        };

        /** What a frame shows. */
        struct SimFrameSetup
        {
            PixelFormatEnums format = UNKNOWN_PIXELFORMAT;
            SimRegion region;
            uint32_t sensorWidth = 0;
            uint32_t sensorHeight = 0;
            bool increment = false;
            SimSceneLighting lighting;
            uint32_t chunks = 0; // the chunks appended to the frame (SimChunks.h), 0 without chunk mode
            SimChunkValues chunkValues;
        };

        class SimFrameGenerator
        {
          public:
            /** Precomputes what frames of a setup need; cheap when nothing changed. */
            void Prepare(const SimFrameSetup& setup);

            /** The bytes of one frame. */
            size_t FrameBytes() const { return m_frameBytes; }

            /**
             * Writes frame frameId into dst, as far as capacity allows.
             *
             * @return The bytes written (less than FrameBytes() when the buffer is too small).
             */
            size_t Fill(uint8_t* dst, size_t capacity, uint64_t frameId) const;

          private:
            void PrepareIncrement();
            void PrepareScene();
            size_t FillIncrementRows(uint8_t* dst, size_t rows, uint64_t frameId) const;
            void FillColourIncrementRow(uint8_t* out, size_t y, uint64_t frameId) const;

            SimFrameSetup m_setup;
            const Pixel::Layout* m_layout = nullptr;
            // Packed mono formats: samples and bytes of one packing group (a row starting at
            // value s copies from the counting line of phase s mod groupSamples).
            size_t m_groupSamples = 1;
            size_t m_groupBytes = 1;
            bool m_prepared = false;
            size_t m_frameBytes = 0;
            size_t m_rowBytes = 0;
            // Increment: counting lines (one per packing phase); Off: the whole scene frame.
            std::vector<std::vector<uint8_t> > m_lines;
            std::vector<uint8_t> m_scene;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
