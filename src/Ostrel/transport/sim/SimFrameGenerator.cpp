#include "transport/sim/SimFrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/pixel/PixelPacking.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            using Pixel::Component;
            using Pixel::Model;
            using PixelFormatTable::Packing;

            constexpr double kPi = 3.14159265358979323846;
            constexpr double kNominalExposureUs = 10000.0;
            constexpr size_t kSceneLevels = 1024;

            // Blob b of the scene has hue kHues[b % 6]; the largest channel of each is 1, so
            // that a blob is as bright as the grey scene was in its brightest channel.
            struct Hue
            {
                double r, g, b;
            };
            constexpr Hue kHues[] = {
                {1.0, 0.25, 0.2},  // red
                {1.0, 0.8, 0.1},   // yellow
                {0.2, 1.0, 0.3},   // green
                {0.15, 0.85, 1.0}, // cyan
                {0.3, 0.35, 1.0},  // blue
                {1.0, 0.3, 0.85},  // magenta
            };

            // BT.601 luma weights; with the full-range colour differences below, as JPEG has them.
            constexpr double kKr = 0.299, kKg = 0.587, kKb = 0.114;

            /** The colour-filter channel (0 R, 1 G, 2 B) at column x, row y of a Bayer phase. */
            int BayerChannel(Pixel::BayerPhase phase, size_t x, size_t y)
            {
                // The 2 x 2 cell, left to right and top to bottom, of each phase.
                static const int kCells[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
                return kCells[static_cast<int>(phase)][(y % 2) * 2 + x % 2];
            }

            uint16_t Clamp(double value, uint32_t max)
            {
                return uint16_t(std::lround(std::min(double(max), std::max(0.0, value))));
            }
        } // namespace

        bool SimSceneLighting::operator==(const SimSceneLighting& other) const
        {
            return exposureTimeUs == other.exposureTimeUs && gainDb == other.gainDb && gamma == other.gamma &&
                   blackLevelPercent == other.blackLevelPercent;
        }

        void SimFrameGenerator::Prepare(const SimFrameSetup& setup)
        {
            const bool same = m_prepared && setup.format == m_setup.format && setup.region == m_setup.region &&
                              setup.increment == m_setup.increment && (setup.increment || setup.lighting == m_setup.lighting);
            if (same)
                return;
            m_setup = setup;
            m_layout = &Pixel::LayoutOf(setup.format);
            m_rowBytes = m_layout->model == Model::Unsupported ? 0 : Pixel::RowBytes(*m_layout, setup.region.width);
            m_frameBytes = m_rowBytes * setup.region.height;
            m_lines.clear();
            m_scene.clear();
            if (m_rowBytes != 0)
            {
                if (setup.increment)
                    PrepareIncrement();
                else
                    PrepareScene();
            }
            m_prepared = true;
        }

        void SimFrameGenerator::PrepareIncrement()
        {
            const Pixel::Layout& layout = *m_layout;
            const size_t width = m_setup.region.width;
            if (layout.model == Model::Rgb || layout.model == Model::YCbCr)
            {
                // Counting bytes long enough for a row starting at any value; the colour formats
                // pick their components out of it.
                std::vector<uint8_t> line(width + 256);
                for (size_t k = 0; k < line.size(); ++k)
                    line[k] = uint8_t(k);
                m_lines.push_back(std::move(line));
                return;
            }
            // Mono, Bayer and polarised: one line of counting samples per phase of the packing
            // group (one phase for whole-byte samples), packed as the format packs its rows.
            const unsigned bits = layout.sampleBits;
            const size_t period = size_t(1) << bits;
            m_groupSamples = 1;
            while (Pixel::PackedBytes(layout.packing, m_groupSamples, layout.containerBits) * 8 != m_groupSamples * layout.containerBits &&
                   m_groupSamples < 8)
                ++m_groupSamples;
            if (layout.packing == Packing::Gev)
                m_groupSamples = 2;
            m_groupBytes = Pixel::PackedBytes(layout.packing, m_groupSamples, layout.containerBits);
            const size_t count = (width + period + m_groupSamples - 1) / m_groupSamples * m_groupSamples;
            std::vector<uint16_t> values(count);
            for (size_t phase = 0; phase < m_groupSamples; ++phase)
            {
                for (size_t k = 0; k < count; ++k)
                    values[k] = uint16_t((k + phase) & (period - 1));
                std::vector<uint8_t> line(Pixel::PackedBytes(layout.packing, count, layout.containerBits));
                Pixel::PackRow(layout.packing, values.data(), count, bits, line.data());
                m_lines.push_back(std::move(line));
            }
        }

        void SimFrameGenerator::PrepareScene()
        {
            const Pixel::Layout& layout = *m_layout;
            const SimSceneLighting& light = m_setup.lighting;
            const uint32_t maxValue = Pixel::MaxSample(layout);

            // The lighting as a table over the scene's base levels.
            std::vector<uint16_t> lut(kSceneLevels);
            const double scale = light.exposureTimeUs / kNominalExposureUs * std::pow(10.0, light.gainDb / 20.0);
            const double gamma = light.gamma > 0 ? light.gamma : 1.0;
            for (size_t i = 0; i < kSceneLevels; ++i)
            {
                double level = std::min(1.0, double(i) / (kSceneLevels - 1) * scale);
                level = std::pow(level, 1.0 / gamma) + light.blackLevelPercent / 100.0;
                lut[i] = uint16_t(std::lround(std::min(1.0, level) * maxValue));
            }
            auto lit = [&lut](double base) { return lut[size_t(std::min(1.0, std::max(0.0, base)) * (kSceneLevels - 1))]; };

            // The scene in sensor coordinates: soft blobs over a gentle left-to-right ramp. The
            // blobs are the lobes of a product of waves, 256 sensor columns wide and 192 rows
            // high; each tints the grey by its own hue (the dark ones by its complement).
            const size_t width = m_setup.region.width, height = m_setup.region.height;
            const double sensorWidth = std::max<uint32_t>(m_setup.sensorWidth, 1);
            std::vector<double> columnWave(width), columnRamp(width);
            std::vector<size_t> columnBlob(width);
            for (size_t x = 0; x < width; ++x)
            {
                const double xs = double((x + m_setup.region.offsetX) * m_setup.region.binningHorizontal);
                columnWave[x] = std::sin(xs * 2 * kPi / 512.0);
                columnRamp[x] = xs / sensorWidth - 0.5;
                columnBlob[x] = size_t(xs / 256.0);
            }

            std::vector<uint16_t> red(width), green(width), blue(width), samples(width / layout.groupPixels * layout.groupSamples);
            m_scene.resize(m_frameBytes);
            for (size_t y = 0; y < height; ++y)
            {
                const double ys = double((y + m_setup.region.offsetY) * m_setup.region.binningVertical);
                const double rowWave = std::cos(ys * 2 * kPi / 384.0);
                const size_t rowBlob = size_t((ys + 96.0) / 192.0);
                for (size_t x = 0; x < width; ++x)
                {
                    const double grey = 0.45 + 0.2 * columnRamp[x];
                    const double blob = 0.3 * columnWave[x] * rowWave;
                    const Hue& hue = kHues[(columnBlob[x] + 2 * rowBlob) % 6];
                    red[x] = lit(grey + blob * hue.r);
                    green[x] = lit(grey + blob * hue.g);
                    blue[x] = lit(grey + blob * hue.b);
                }
                // The row's samples in the format's order, then packed as the format packs them.
                size_t s = 0;
                for (size_t x0 = 0; x0 + layout.groupPixels <= width; x0 += layout.groupPixels)
                {
                    size_t luma = 0; // the Y samples of a group take its pixels in turn
                    for (unsigned k = 0; k < layout.groupSamples; ++k)
                    {
                        auto luminance = [&](size_t x) { return kKr * red[x] + kKg * green[x] + kKb * blue[x]; };
                        // Colour differences of the group's pixels, averaged.
                        auto difference = [&](double kRed, double kGreen, double kBlue) {
                            double sum = 0;
                            for (size_t x = x0; x < x0 + layout.groupPixels; ++x)
                                sum += kRed * red[x] + kGreen * green[x] + kBlue * blue[x];
                            return sum / layout.groupPixels + (maxValue + 1) / 2.0;
                        };
                        uint16_t value = 0;
                        switch (layout.components[k])
                        {
                        case Component::R:
                            value = red[x0];
                            break;
                        case Component::G:
                            value = green[x0];
                            break;
                        case Component::B:
                            value = blue[x0];
                            break;
                        case Component::Y:
                            value = Clamp(luminance(x0 + luma++), maxValue);
                            break;
                        case Component::Cb:
                            value = Clamp(difference(-kKr / (2 * (1 - kKb)), -kKg / (2 * (1 - kKb)), 0.5), maxValue);
                            break;
                        case Component::Cr:
                            value = Clamp(difference(0.5, -kKg / (2 * (1 - kKr)), -kKb / (2 * (1 - kKr))), maxValue);
                            break;
                        case Component::A:
                            value = uint16_t(maxValue);
                            break;
                        case Component::Grey:
                            if (layout.model == Model::Bayer)
                            {
                                const int channel = BayerChannel(layout.phase, x0, y);
                                value = channel == 0 ? red[x0] : channel == 1 ? green[x0] : blue[x0];
                            }
                            else
                                value = Clamp(luminance(x0), maxValue);
                            break;
                        }
                        samples[s++] = value;
                    }
                }
                Pixel::PackRow(layout.packing, samples.data(), s, layout.sampleBits, m_scene.data() + y * m_rowBytes);
            }
        }

        void SimFrameGenerator::FillColourIncrementRow(uint8_t* out, size_t y, uint64_t frameId) const
        {
            // RGB, BGR: R = x + OffsetX + n, G = y + OffsetY + n, B = x + OffsetX + y + OffsetY + n.
            // YCbCr: Y = x + OffsetX + y + OffsetY + n, Cb = x0 + OffsetX + n, Cr = y + OffsetY + n,
            // x0 the first column of the pixels sharing the chroma. All mod 256.
            const Pixel::Layout& layout = *m_layout;
            const size_t width = m_setup.region.width;
            const uint64_t ox = m_setup.region.offsetX, oy = m_setup.region.offsetY;
            const uint8_t* count = m_lines[0].data();
            const size_t column = size_t((ox + frameId) & 255);     // x + OffsetX + n, at x = 0
            const size_t diagonal = size_t((ox + y + oy + frameId) & 255); // x + OffsetX + y + OffsetY + n, at x = 0
            const uint8_t row = uint8_t(y + oy + frameId);
            const unsigned samples = layout.groupSamples, pixels = layout.groupPixels;
            const size_t groups = width / pixels;
            // One strided pass per component of the group: each is a run of counting values
            // (stepping by the pixels of a group) or a constant, so the passes stay branch-free.
            unsigned luma = 0;
            for (unsigned k = 0; k < samples; ++k)
            {
                const uint8_t* from = nullptr;
                uint8_t constant = 255;
                switch (layout.components[k])
                {
                case Component::R:
                case Component::Cb:
                    from = count + column;
                    break;
                case Component::G:
                case Component::Cr:
                    constant = row;
                    break;
                case Component::B:
                    from = count + diagonal;
                    break;
                case Component::Y:
                    from = count + diagonal + luma++;
                    break;
                default:
                    break;
                }
                uint8_t* to = out + k;
                if (from == nullptr)
                    for (size_t g = 0; g < groups; ++g)
                        to[g * samples] = constant;
                else
                    for (size_t g = 0; g < groups; ++g)
                        to[g * samples] = from[g * pixels];
            }
        }

        size_t SimFrameGenerator::FillIncrementRows(uint8_t* dst, size_t rows, uint64_t frameId) const
        {
            const Pixel::Layout& layout = *m_layout;
            const size_t period = size_t(1) << layout.sampleBits;
            const uint64_t ox = m_setup.region.offsetX, oy = m_setup.region.offsetY;
            // Every sample of the colour formats is a byte whose row-dependent parts count y
            // modulo 256, so row y repeats row y - 256: those rows are copied, not computed.
            const bool colour = layout.model == Model::Rgb || layout.model == Model::YCbCr;
            constexpr size_t kColourPeriod = 256;
            for (size_t y = 0; y < rows; ++y)
            {
                uint8_t* out = dst + y * m_rowBytes;
                if (colour)
                {
                    if (y >= kColourPeriod)
                        std::memcpy(out, out - kColourPeriod * m_rowBytes, m_rowBytes);
                    else
                        FillColourIncrementRow(out, y, frameId);
                    continue;
                }
                const size_t start = size_t((ox + y + oy + frameId) & (period - 1));
                const std::vector<uint8_t>& line = m_lines[start % m_groupSamples];
                std::memcpy(out, line.data() + start / m_groupSamples * m_groupBytes, m_rowBytes);
            }
            return rows * m_rowBytes;
        }

        size_t SimFrameGenerator::Fill(uint8_t* dst, size_t capacity, uint64_t frameId) const
        {
            if (!m_prepared || m_rowBytes == 0)
                return 0;
            if (!m_setup.increment)
            {
                const size_t bytes = std::min(capacity, m_frameBytes);
                std::memcpy(dst, m_scene.data(), bytes);
                return bytes;
            }
            const size_t rows = std::min<size_t>(m_setup.region.height, capacity / m_rowBytes);
            return FillIncrementRows(dst, rows, frameId);
        }
    } // namespace Transport
} // namespace Ostrel
