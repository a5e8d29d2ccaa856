/*
 * Converts one row of working samples between grey, RGB and YCbCr at any bit depth.
 * ConvertColourRow dispatches on the source model, then on the destination model. Depth changes go
 * through ScaleRow or ScaleSample, and YCbCr work goes through MatrixOf and Coding, which give the
 * luma weights and the code values of black, luma span, chroma centre and chroma span. RGB rows
 * carry four samples per pixel with alpha last, YCbCr rows three and grey rows one. Pairs with no
 * direct formula go one pixel at a time through an RGB intermediate.
 */
#include "image/convert/ColourStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            using Pixel::Model;
            using Pixel::YCbCrMatrix;

            // Luma weights of red and blue, with green taking the remainder, and whether codes
            // keep headroom and footroom.
            struct Matrix
            {
                double kr, kb;
                bool limited;
            };

            // Any matrix other than the two limited ones falls back to the full-range BT.601
            // weights.
            Matrix MatrixOf(YCbCrMatrix m)
            {
                switch (m)
                {
                case YCbCrMatrix::Limited709:
                    return {0.2126, 0.0722, true};
                case YCbCrMatrix::Limited601:
                    return {0.299, 0.114, true};
                default:
                    return {0.299, 0.114, false};
                }
            }

            /** Code values of a YCbCr encoding at a bit depth. */
            struct Coding
            {
                double black, lumaRange, centre, chromaRange;

                Coding(const Matrix& m, unsigned bits)
                {
                    const double max = double((1u << bits) - 1);
                    const double s = double(1u << bits) / 256.0;
                    // Limited codes scale the 8-bit values 16, 219, 128 and 224 by 2^bits/256. At
                    // 10 bits s is 4, which gives black 64, a luma span of 876, centre 512 and a
                    // chroma span of 896.
                    if (m.limited)
                    {
                        black = 16 * s;
                        lumaRange = 219 * s;
                        centre = 128 * s;
                        chromaRange = 224 * s;
                    }
                    else
                    {
                        // Full range spans every code: at 8 bits, black is 0, both spans are 255
                        // and the centre is 128.
                        black = 0;
                        lumaRange = max;
                        centre = double(1u << (bits - 1));
                        chromaRange = max;
                    }
                }
            };

            // Rounds half up and clamps to [0, max], so out-of-gamut values saturate instead of
            // wrapping: with max 255, 255.7 becomes 255 and -0.4 becomes 0.
            inline uint16_t Round(double v, double max)
            {
                v = std::floor(v + 0.5);
                return uint16_t(v < 0 ? 0 : v > max ? max : v);
            }

            // Shifts keep the most significant bits: 12 to 8 bits turns 0xABC into 0xAB, and 8 to
            // 16 bits turns 0xAB into 0xAB00. Each sample is read before it is written, so in and
            // out may be the same buffer.
            void ScaleRow(const uint16_t* in, uint16_t* out, size_t count, unsigned from, unsigned to)
            {
                if (from == to)
                {
                    // Equal depths need only a copy of count * 2 bytes, which is skipped in place
                    // because memcpy must not get overlapping buffers.
                    if (in != out)
                        std::memcpy(out, in, count * 2);
                }
                else if (to > from)
                    for (size_t i = 0; i < count; ++i)
                        out[i] = uint16_t(in[i] << (to - from));
                else
                    for (size_t i = 0; i < count; ++i)
                        out[i] = uint16_t(in[i] >> (from - to));
            }

            // Reads three samples per pixel and writes four, with alpha opaque. Luma is normalised
            // to 0..1 and chroma to -0.5..0.5; red and blue follow from Cr and Cb, and green is
            // solved from Y = kr R + kg G + kb B. At 8-bit limited range, Y 235 with Cb and Cr at
            // 128 gives y 1 and pb = pr = 0, so white is 255, 255, 255; Y 16 gives black.
            void YCbCrToRgb(const WorkFormat& from, const uint16_t* in, const WorkFormat& to, uint16_t* out, size_t width)
            {
                const Matrix m = MatrixOf(from.matrix);
                const Coding c(m, from.bits);
                const double outMax = double((1u << to.bits) - 1);
                const double kg = 1.0 - m.kr - m.kb;
                for (size_t x = 0; x < width; ++x)
                {
                    const uint16_t* p = in + x * 3;
                    const double y = (p[0] - c.black) / c.lumaRange;
                    const double pb = (p[1] - c.centre) / c.chromaRange;
                    const double pr = (p[2] - c.centre) / c.chromaRange;
                    const double r = y + 2 * (1 - m.kr) * pr;
                    const double b = y + 2 * (1 - m.kb) * pb;
                    const double g = (y - m.kr * r - m.kb * b) / kg;
                    uint16_t* q = out + x * 4;
                    q[0] = Round(r * outMax, outMax);
                    q[1] = Round(g * outMax, outMax);
                    q[2] = Round(b * outMax, outMax);
                    q[3] = uint16_t(outMax);
                }
            }

            // Reads four samples per pixel, ignoring alpha, and writes three. At 8 bits, white
            // becomes Y 255 with chroma 128 in full range, and Y 235 with chroma 128 in limited
            // range.
            void RgbToYCbCr(const WorkFormat& from, const uint16_t* in, const WorkFormat& to, uint16_t* out, size_t width)
            {
                const Matrix m = MatrixOf(to.matrix);
                const Coding c(m, to.bits);
                const double inMax = double((1u << from.bits) - 1);
                const double outMax = double((1u << to.bits) - 1);
                const double kg = 1.0 - m.kr - m.kb;
                for (size_t x = 0; x < width; ++x)
                {
                    const uint16_t* p = in + x * 4;
                    const double r = p[0] / inMax, g = p[1] / inMax, b = p[2] / inMax;
                    const double y = m.kr * r + kg * g + m.kb * b;
                    const double pb = (b - y) / (2 * (1 - m.kb));
                    const double pr = (r - y) / (2 * (1 - m.kr));
                    uint16_t* q = out + x * 3;
                    q[0] = Round(c.black + c.lumaRange * y, outMax);
                    q[1] = Round(c.centre + c.chromaRange * pb, outMax);
                    q[2] = Round(c.centre + c.chromaRange * pr, outMax);
                }
            }
        } // namespace

        // out must hold width pixels of the destination model: 1, 3 or 4 samples each.
        void ConvertColourRow(const WorkFormat& from, const uint16_t* in, const WorkFormat& to, uint16_t* out, size_t width)
        {
            const unsigned fb = from.bits, tb = to.bits;
            switch (from.model)
            {
            case Model::Mono:
                if (to.model == Model::Mono)
                    ScaleRow(in, out, width, fb, tb);
                else if (to.model == Model::Rgb)
                {
                    const uint16_t opaque = uint16_t((1u << tb) - 1);
                    for (size_t x = 0; x < width; ++x)
                    {
                        const uint16_t v = ScaleSample(in[x], fb, tb);
                        uint16_t* q = out + x * 4;
                        q[0] = q[1] = q[2] = v;
                        q[3] = opaque;
                    }
                }
                else if (!MatrixOf(to.matrix).limited)
                {
                    // Grey has no colour: full-range chroma sits at its centre.
                    const uint16_t centre = uint16_t(1u << (tb - 1));
                    for (size_t x = 0; x < width; ++x)
                    {
                        uint16_t* q = out + x * 3;
                        q[0] = ScaleSample(in[x], fb, tb);
                        q[1] = q[2] = centre;
                    }
                }
                else
                {
                    // Limited range: through RGB, one pixel at a time.
                    const WorkFormat rgb{Model::Rgb, fb, from.matrix};
                    // Each grey sample becomes an RGB pixel at the source depth with R = G = B.
                    // The fourth slot fills the alpha position, which RgbToYCbCr never reads. At 8
                    // bits, 255 becomes Y 235 with Cb and Cr at 128.
                    for (size_t x = 0; x < width; ++x)
                    {
                        const uint16_t px[4] = {in[x], in[x], in[x], 0};
                        RgbToYCbCr(rgb, px, to, out + x * 3, 1);
                    }
                }
                return;
            case Model::Rgb:
                // RGB to RGB scales alpha along with the colour samples, since width * 4 covers
                // it.
                if (to.model == Model::Rgb)
                    ScaleRow(in, out, width * 4, fb, tb);
                else if (to.model == Model::Mono && to.channel >= 0)
                    for (size_t x = 0; x < width; ++x)
                        out[x] = ScaleSample(in[x * 4 + to.channel], fb, tb);
                else if (to.model == Model::Mono)
                    for (size_t x = 0; x < width; ++x)
                    {
                        // Luma is taken at the source depth, then scaled. At 8 bits, pure red
                        // (255, 0, 0) gives (255 * 4899 + 8192) >> 14 = 76.
                        const uint16_t* p = in + x * 4;
                        out[x] = ScaleSample(Luma(p[0], p[1], p[2]), fb, tb);
                    }
                else
                    RgbToYCbCr(from, in, to, out, width);
                return;
            // Every source model other than grey and RGB is treated as YCbCr.
            default: // YCbCr
                if (to.model == Model::Rgb)
                    YCbCrToRgb(from, in, to, out, width);
                else if (to.model == Model::Mono && to.channel >= 0)
                    for (size_t x = 0; x < width; ++x)
                    {
                        // A single channel is decoded through RGB already at the destination
                        // depth, so the picked sample needs no further scaling.
                        uint16_t rgb[4];
                        const WorkFormat mid{Model::Rgb, tb, from.matrix};
                        YCbCrToRgb(from, in + x * 3, mid, rgb, 1);
                        out[x] = rgb[to.channel];
                    }
                else if (to.model == Model::Mono)
                {
                    // Full-range luma is the grey value itself. Limited luma is stretched from
                    // [black, black + lumaRange]: at 8 bits, Y 235 gives 255, Y 16 gives 0, and Y
                    // 240 clamps to 255.
                    const Matrix m = MatrixOf(from.matrix);
                    if (!m.limited)
                        for (size_t x = 0; x < width; ++x)
                            out[x] = ScaleSample(in[x * 3], fb, tb);
                    else
                    {
                        const Coding c(m, fb);
                        const double outMax = double((1u << tb) - 1);
                        for (size_t x = 0; x < width; ++x)
                            out[x] = Round((in[x * 3] - c.black) / c.lumaRange * outMax, outMax);
                    }
                }
                else if (to.matrix == from.matrix)
                    ScaleRow(in, out, width * 3, fb, tb);
                else
                    for (size_t x = 0; x < width; ++x)
                    {
                        uint16_t rgb[4];
                        // Between different matrices, each pixel is decoded to RGB at 16 bits, the
                        // most the samples hold, so the round trip loses as little as possible
                        // before re-encoding.
                        const WorkFormat mid{Model::Rgb, 16, from.matrix};
                        YCbCrToRgb(from, in + x * 3, mid, rgb, 1);
                        RgbToYCbCr(mid, rgb, to, out + x * 3, 1);
                    }
                return;
            }
        }
    } // namespace Convert
} // namespace Ostrel
