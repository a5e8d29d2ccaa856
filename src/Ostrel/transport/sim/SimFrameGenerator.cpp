#include "transport/sim/SimFrameGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            constexpr double kPi = 3.14159265358979323846;
            constexpr double kNominalExposureUs = 10000.0;
            constexpr size_t kSceneLevels = 1024;

            /** Samples per packing group and bytes per group. */
            void PackingOf(SimLayout layout, size_t& samples, size_t& bytes)
            {
                samples = layout == SimLayout::Packed10 ? 4 : 2;
                bytes = layout == SimLayout::Packed10 ? 5 : 3;
            }
        } // namespace

        bool SimSceneLighting::operator==(const SimSceneLighting& other) const
        {
            return exposureTimeUs == other.exposureTimeUs && gainDb == other.gainDb && gamma == other.gamma &&
                   blackLevelPercent == other.blackLevelPercent;
        }

        void PackSamples(const uint16_t* samples, size_t count, unsigned bits, uint8_t* out)
        {
            const size_t bytes = (count * bits + 7) / 8;
            std::memset(out, 0, bytes);
            size_t bit = 0;
            for (size_t i = 0; i < count; ++i, bit += bits)
            {
                const uint32_t value = samples[i] & ((1u << bits) - 1);
                // A sample spans at most three bytes.
                const uint32_t shifted = value << (bit % 8);
                uint8_t* at = out + bit / 8;
                at[0] |= uint8_t(shifted);
                if (bit % 8 + bits > 8)
                    at[1] |= uint8_t(shifted >> 8);
                if (bit % 8 + bits > 16)
                    at[2] |= uint8_t(shifted >> 16);
            }
        }

        void SimFrameGenerator::Prepare(const SimFrameSetup& setup)
        {
            const bool same = m_prepared && setup.format == m_setup.format && setup.region == m_setup.region &&
                              setup.increment == m_setup.increment && (setup.increment || setup.lighting == m_setup.lighting);
            if (same)
                return;
            m_setup = setup;
            m_frameBytes = SimFrameBytes(*setup.format, setup.region.width, setup.region.height);
            m_rowBytes = setup.region.height == 0 ? 0 : m_frameBytes / setup.region.height;
            m_lines.clear();
            m_scene.clear();
            if (setup.increment)
                PrepareIncrement();
            else
                PrepareScene();
            m_prepared = true;
        }

        void SimFrameGenerator::PrepareIncrement()
        {
            const SimPixelFormat& format = *m_setup.format;
            const size_t period = size_t(1) << format.bits;
            const size_t width = m_setup.region.width;
            switch (format.layout)
            {
            case SimLayout::Bits8:
            case SimLayout::RGB8:
            case SimLayout::BGR8:
            case SimLayout::YCbCr422:
            {
                // Counting bytes long enough for a row starting at any value; the colour formats
                // pick their components out of it.
                std::vector<uint8_t> line(width + 256);
                for (size_t k = 0; k < line.size(); ++k)
                    line[k] = uint8_t(k);
                m_lines.push_back(std::move(line));
                break;
            }
            case SimLayout::Bits16:
            {
                std::vector<uint8_t> line((width + period) * 2);
                for (size_t k = 0; k < width + period; ++k)
                {
                    const uint16_t value = uint16_t(k & (period - 1));
                    line[2 * k] = uint8_t(value);
                    line[2 * k + 1] = uint8_t(value >> 8);
                }
                m_lines.push_back(std::move(line));
                break;
            }
            case SimLayout::Packed10:
            case SimLayout::Packed12:
            {
                // One packed line per phase: a row starting at value s copies from the line of
                // phase s mod groupSamples, at the group holding s.
                size_t groupSamples, groupBytes;
                PackingOf(format.layout, groupSamples, groupBytes);
                const size_t count = width + period;
                std::vector<uint16_t> values(count);
                for (size_t phase = 0; phase < groupSamples; ++phase)
                {
                    for (size_t k = 0; k < count; ++k)
                        values[k] = uint16_t((k + phase) & (period - 1));
                    std::vector<uint8_t> line(count / groupSamples * groupBytes + groupBytes);
                    PackSamples(values.data(), count, format.bits, line.data());
                    m_lines.push_back(std::move(line));
                }
                break;
            }
            }
        }

        void SimFrameGenerator::PrepareScene()
        {
            const SimPixelFormat& format = *m_setup.format;
            const SimSceneLighting& light = m_setup.lighting;
            const uint32_t maxValue = (1u << format.bits) - 1;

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

            // The scene in sensor coordinates: soft blobs over a gentle left-to-right ramp.
            const size_t width = m_setup.region.width, height = m_setup.region.height;
            const double sensorWidth = std::max<uint32_t>(m_setup.sensorWidth, 1);
            std::vector<double> columnWave(width), columnRamp(width), rowWave(height);
            for (size_t x = 0; x < width; ++x)
            {
                const double xs = double((x + m_setup.region.offsetX) * m_setup.region.binningHorizontal);
                columnWave[x] = std::sin(xs * 2 * kPi / 512.0);
                columnRamp[x] = xs / sensorWidth - 0.5;
            }
            for (size_t y = 0; y < height; ++y)
                rowWave[y] = std::cos(double((y + m_setup.region.offsetY) * m_setup.region.binningVertical) * 2 * kPi / 384.0);

            std::vector<uint16_t> row(width);
            std::vector<uint8_t> packedRow(m_rowBytes + 8);
            m_scene.resize(m_frameBytes);
            for (size_t y = 0; y < height; ++y)
            {
                for (size_t x = 0; x < width; ++x)
                {
                    const double base = std::min(1.0, std::max(0.0, 0.45 + 0.3 * columnWave[x] * rowWave[y] + 0.2 * columnRamp[x]));
                    row[x] = lut[size_t(base * (kSceneLevels - 1))];
                }
                uint8_t* out = m_scene.data() + y * m_rowBytes;
                switch (format.layout)
                {
                case SimLayout::Bits8:
                    for (size_t x = 0; x < width; ++x)
                        out[x] = uint8_t(row[x]);
                    break;
                case SimLayout::Bits16:
                    for (size_t x = 0; x < width; ++x)
                    {
                        out[2 * x] = uint8_t(row[x]);
                        out[2 * x + 1] = uint8_t(row[x] >> 8);
                    }
                    break;
                case SimLayout::Packed10:
                case SimLayout::Packed12:
                    PackSamples(row.data(), width, format.bits, packedRow.data());
                    std::memcpy(out, packedRow.data(), m_rowBytes);
                    break;
                case SimLayout::RGB8:
                case SimLayout::BGR8:
                    for (size_t x = 0; x < width; ++x)
                        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = uint8_t(row[x]);
                    break;
                case SimLayout::YCbCr422:
                    for (size_t x = 0; x < width; ++x)
                    {
                        out[2 * x] = uint8_t(row[x]);
                        out[2 * x + 1] = 128; // no colour
                    }
                    break;
                }
            }
        }

        size_t SimFrameGenerator::FillIncrementRows(uint8_t* dst, size_t rows, uint64_t frameId) const
        {
            const SimPixelFormat& format = *m_setup.format;
            const size_t period = size_t(1) << format.bits;
            const size_t width = m_setup.region.width;
            const uint64_t ox = m_setup.region.offsetX, oy = m_setup.region.offsetY;
            // Every sample of the colour formats is a byte whose row-dependent parts count y
            // modulo 256, so row y repeats row y - 256: those rows are copied, not computed.
            const bool colour = format.layout == SimLayout::RGB8 || format.layout == SimLayout::BGR8 ||
                                format.layout == SimLayout::YCbCr422;
            constexpr size_t kColourPeriod = 256;
            for (size_t y = 0; y < rows; ++y)
            {
                uint8_t* out = dst + y * m_rowBytes;
                if (colour && y >= kColourPeriod)
                {
                    std::memcpy(out, out - kColourPeriod * m_rowBytes, m_rowBytes);
                    continue;
                }
                const size_t start = size_t((ox + y + oy + frameId) & (period - 1));
                switch (format.layout)
                {
                case SimLayout::Bits8:
                    std::memcpy(out, m_lines[0].data() + start, width);
                    break;
                case SimLayout::Bits16:
                    std::memcpy(out, m_lines[0].data() + 2 * start, 2 * width);
                    break;
                case SimLayout::Packed10:
                case SimLayout::Packed12:
                {
                    size_t groupSamples, groupBytes;
                    PackingOf(format.layout, groupSamples, groupBytes);
                    const std::vector<uint8_t>& line = m_lines[start % groupSamples];
                    std::memcpy(out, line.data() + start / groupSamples * groupBytes, m_rowBytes);
                    break;
                }
                case SimLayout::RGB8:
                case SimLayout::BGR8:
                {
                    const uint8_t* count = m_lines[0].data();
                    const size_t red = size_t((ox + frameId) & 255), blue = start;
                    const uint8_t green = uint8_t(y + oy + frameId);
                    const bool rgb = format.layout == SimLayout::RGB8;
                    for (size_t x = 0; x < width; ++x)
                    {
                        out[3 * x + (rgb ? 0 : 2)] = count[red + x];
                        out[3 * x + 1] = green;
                        out[3 * x + (rgb ? 2 : 0)] = count[blue + x];
                    }
                    break;
                }
                case SimLayout::YCbCr422:
                {
                    const uint8_t* count = m_lines[0].data();
                    const size_t cb = size_t((ox + frameId) & 255);
                    const uint8_t cr = uint8_t(y + oy + frameId);
                    for (size_t x = 0; x + 1 < width; x += 2)
                    {
                        out[2 * x] = count[start + x];
                        out[2 * x + 1] = count[cb + x];
                        out[2 * x + 2] = count[start + x + 1];
                        out[2 * x + 3] = cr;
                    }
                    break;
                }
                }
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
