// ImageUtilityPolarization: quadrant, glare-reduced, Stokes, DoLP and AoLP images from the
// 2 x 2 polariser blocks of a polarised sensor (layout in ImageUtilityPolarization.h).

#include <cmath>

#include "ImageProcessor.h"
#include "ImageUtilityPolarization.h"
#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        // Where each angle sits in its block (column, row), by PolarizationQuadrant.
        constexpr size_t kColumn[4] = {1, 1, 0, 0}; // I0, I45, I90, I135
        // Indexed by PolarizationQuadrant value 0 to 3, so within each 2 x 2 block I90 sits
        // top-left, I45 top-right, I135 bottom-left and I0 bottom-right.
        constexpr size_t kRow[4] = {1, 0, 0, 1};

        constexpr double kRadiansToDegrees = 57.295779513082320876798154814105;

        /** A polarised source: its pixels, sample type, and what a block-sized image of it is. */
        struct PolarSource
        {
            ImagePixelView view;
            // Set from the polarised source format; its sample type picks the 8-bit or 16-bit
            // paths of the reading helpers.
            SampleLayout layout;
            // True for the Bayer polarised formats, whose float images go through demosaicing in
            // ColourFloatImage instead of PerBlock.
            bool colour = false;
            PixelFormatEnums quadrantFormat = UNKNOWN_PIXELFORMAT; // quadrant and glare-reduced images
            size_t width = 0;                                      // blocks across and down
            size_t height = 0;
        };

        // Accepts only the four polarised formats and gives the block grid. Integer halving drops
        // an odd last column or row, so a 5 x 3 image gives 2 x 1 blocks. Anything narrower or
        // shorter than one block is reported as an invalid parameter.
        PolarSource OpenSource(const ImagePtr& srcImage, const char* operation, const SourceLocation& where)
        {
            PolarSource source;
            source.view = SourceView(srcImage, "srcImage", where);
            switch (source.view.pixelFormat)
            {
            case PixelFormat_Polarized8:
                source.quadrantFormat = PixelFormat_Mono8;
                break;
            case PixelFormat_Polarized16:
                source.quadrantFormat = PixelFormat_Mono16;
                break;
            case PixelFormat_BayerRGPolarized8:
                source.quadrantFormat = PixelFormat_BayerRG8;
                source.colour = true;
                break;
            case PixelFormat_BayerRGPolarized16:
                source.quadrantFormat = PixelFormat_BayerRG16;
                source.colour = true;
                break;
            default:
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      std::string(operation) + " does not support " + FormatName(source.view.pixelFormat) +
                          ": it needs an image of a polarised sensor, Polarized8, Polarized16, BayerRGPolarized8 or "
                          "BayerRGPolarized16.",
                      where);
            }
            DescribeSamples(source.view.pixelFormat, source.layout);
            // One output pixel per 2 x 2 block; for a 640 x 480 source this is 320 x 240.
            source.width = source.view.width / 2;
            source.height = source.view.height / 2;
            if (source.width == 0 || source.height == 0)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      std::string(operation) + " needs an image of at least 2 x 2 pixels (one polariser block), not " +
                          std::to_string(source.view.width) + " x " + std::to_string(source.view.height) + ".",
                      where);
            return source;
        }

        /** The four intensities of the block at column bx, row by (I0, I45, I90, I135). */
        template <class T>
        inline void ReadBlock(const PolarSource& source, size_t bx, size_t by, double (&intensity)[4])
        {
            // Block (bx, by) covers pixels 2bx to 2bx+1 and 2by to 2by+1; for bx 3, by 1 and I45
            // this reads row 2, column 7. The byte offset is column times sizeof(T), which treats
            // every pixel as one sample.
            for (int angle = 0; angle < 4; ++angle)
            {
                const uint8_t* row = RowOf(source.view, 2 * by + kRow[angle]);
                intensity[angle] = LoadSample<T>(row + (2 * bx + kColumn[angle]) * sizeof(T));
            }
        }

        /** One result pixel per block, of a block-sized image in the given format. */
        template <class Out, class In, class Compute>
        ImagePtr PerBlock(const PolarSource& source, PixelFormatEnums format, Compute compute)
        {
            // The output format's layout supplies the range that ToSample clamps to, and for
            // integer outputs it also rounds.
            SampleLayout out;
            DescribeSamples(format, out);
            ImagePtr result = NewImage(source.width, source.height, format);
            uint8_t* pixels = Pixels(result);
            // Rows are addressed by the result's own stride, since it may be wider than width
            // times sizeof(Out).
            const size_t stride = result->GetStride();
            double intensity[4];
            for (size_t by = 0; by < source.height; ++by)
            {
                uint8_t* row = pixels + by * stride;
                for (size_t bx = 0; bx < source.width; ++bx)
                {
                    ReadBlock<In>(source, bx, by, intensity);
                    StoreSample<Out>(row + bx * sizeof(Out), ToSample<Out>(compute(intensity), out.absoluteMin, out.absoluteMax));
                }
            }
            return result;
        }

        template <class Compute>
        ImagePtr QuadrantSized(const PolarSource& source, Compute compute)
        {
            // The output keeps the source's sample size, so In and Out match. Only 8-bit and
            // 16-bit polarised formats get past OpenSource, so any type other than U8 is treated
            // as 16-bit.
            if (source.layout.type == SampleType::U8)
                return PerBlock<uint8_t, uint8_t>(source, source.quadrantFormat, compute);
            return PerBlock<uint16_t, uint16_t>(source, source.quadrantFormat, compute);
        }

        // Declared ahead because ColourFloatImage, above its definition, extracts the quadrants
        // through it.
        ImagePtr Quadrant(const ImagePtr& srcImage, PolarizationQuadrant desiredQuadrant);

        /**
         * A colour polarised sensor: each angle's quadrant is a Bayer mosaic, demosaiced with the
         * algorithm asked for (the processor's default for NONE); the result is RGB32f, one
         * pixel per block, each channel computed from that channel of the four angles.
         */
        template <class Compute>
        ImagePtr ColourFloatImage(const PolarSource& source, const ImagePtr& srcImage, ColorProcessingAlgorithm algorithm, Compute compute)
        {
            // A fresh processor keeps its default demosaicing unless an algorithm is asked for.
            ImageProcessor processor;
            if (algorithm != OSTREL_COLOR_PROCESSING_ALGORITHM_NONE)
                processor.SetColorProcessing(algorithm);
            const bool wide = source.layout.type != SampleType::U8;
            ImagePtr rgb[4];
            // Each angle's quadrant is a block-sized Bayer mosaic, converted to RGB at the
            // source's depth. Quadrant opens and checks the source again on each of the four
            // calls.
            for (int angle = 0; angle < 4; ++angle)
                rgb[angle] = processor.Convert(Quadrant(srcImage, static_cast<PolarizationQuadrant>(angle)),
                                               wide ? PixelFormat_RGB16 : PixelFormat_RGB8);
            ImagePtr result = NewImage(source.width, source.height, PixelFormat_RGB32f);
            uint8_t* pixels = Pixels(result);
            const size_t stride = result->GetStride();
            double intensity[4];
            for (size_t y = 0; y < source.height; ++y)
            {
                // The four RGB images share the block grid, so row y of each holds the same
                // blocks.
                const uint8_t* rows[4];
                for (int angle = 0; angle < 4; ++angle)
                    rows[angle] = static_cast<const uint8_t*>(rgb[angle]->GetData()) + y * rgb[angle]->GetStride();
                float* out = reinterpret_cast<float*>(pixels + y * stride);
                // Samples run interleaved R, G, B across the row, so sample 4 is the green of
                // block 1, computed from the green of block 1 in all four angles.
                for (size_t sample = 0; sample < 3 * source.width; ++sample)
                {
                    for (int angle = 0; angle < 4; ++angle)
                        intensity[angle] = wide ? LoadSample<uint16_t>(rows[angle] + 2 * sample) : rows[angle][sample];
                    // Stored as float without clamping, unlike PerBlock, so S1, S2 and the other
                    // results keep their sign and full range.
                    out[sample] = static_cast<float>(compute(intensity));
                }
            }
            return result;
        }

        template <class Compute>
        ImagePtr FloatImage(
            const ImagePtr& srcImage, ColorProcessingAlgorithm algorithm, const char* operation, Compute compute)
        {
            // The source is checked before the algorithm, so an unsupported image is reported even
            // when the algorithm is also bad.
            const PolarSource source = OpenSource(srcImage, operation, OSTREL_HERE);
            // The unsigned cast turns negative values into large ones, so they are rejected with
            // anything above the highest accepted constant.
            if (static_cast<unsigned>(algorithm) > static_cast<unsigned>(OSTREL_COLOR_PROCESSING_ALGORITHM_WEIGHTED_DIRECTIONAL_FILTER))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "Colour-processing algorithm " + std::to_string(static_cast<int>(algorithm)) +
                          " is unknown; use one of the OSTREL_COLOR_PROCESSING_ALGORITHM_ constants.",
                      OSTREL_HERE);
            // Mono sources give a Mono32f image per block and never use the algorithm; colour ones
            // give RGB32f.
            if (source.colour)
                return ColourFloatImage(source, srcImage, algorithm, compute);
            if (source.layout.type == SampleType::U8)
                return PerBlock<float, uint8_t>(source, PixelFormat_Mono32f, compute);
            return PerBlock<float, uint16_t>(source, PixelFormat_Mono32f, compute);
        }

        // Example intensities {100, 60, 20, 60}: S0 is 120, S1 is 80 and S2 is 0, so Linear is 80,
        // DoLP about 0.667, AoLP 0 and the glare-reduced value 20.
        inline double S0(const double (&i)[4])
        {
            return (i[0] + i[1] + i[2] + i[3]) / 2.0;
        }
        inline double S1(const double (&i)[4])
        {
            return i[0] - i[2];
        }
        inline double S2(const double (&i)[4])
        {
            return i[1] - i[3];
        }
        /** The intensity of the linearly polarised part. */
        inline double Linear(const double (&i)[4])
        {
            const double s1 = S1(i), s2 = S2(i);
            return std::sqrt(s1 * s1 + s2 * s2);
        }
        inline double Dolp(const double (&i)[4])
        {
            const double s0 = S0(i);
            // A dark or negative total gives 0 rather than dividing by zero or below it.
            if (s0 <= 0.0)
                return 0.0;
            const double dolp = Linear(i) / s0;
            // Noise can make Linear exceed S0: {0, 0, 10, 0} gives S0 5 and Linear 10, a ratio of
            // 2 that is clamped to 1.
            return dolp > 1.0 ? 1.0 : dolp;
        }
        inline double Aolp(const double (&i)[4])
        {
            // For S1 0 and S2 -10, atan2 gives -90 degrees and halving gives -45, which the shift
            // makes 135, the angle of the brighter I135 pixel.
            double degrees = 0.5 * std::atan2(S2(i), S1(i)) * kRadiansToDegrees; // -90 to 90
            if (degrees < 0.0)
                degrees += 180.0;
            // Rounding can push a tiny negative angle to exactly 180 after the shift; it is folded
            // to 0 so results stay in 0 to under 180.
            return degrees >= 180.0 ? 0.0 : degrees;
        }
        inline double GlareReduced(const double (&i)[4])
        {
            // S0 minus Linear is the unpolarised intensity; halving brings it to a single-angle
            // level. In the example above this is 20, the dimmest angle's reading.
            return (S0(i) - Linear(i)) / 2.0;
        }

        ImagePtr Quadrant(const ImagePtr& srcImage, PolarizationQuadrant desiredQuadrant)
        {
            // Checked before the source, so an unknown quadrant is reported first; the unsigned
            // cast also rejects negative values.
            if (static_cast<unsigned>(desiredQuadrant) > static_cast<unsigned>(OSTREL_POLARIZATION_QUADRANT_I135))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "Quadrant " + std::to_string(static_cast<int>(desiredQuadrant)) +
                          " is unknown; use OSTREL_POLARIZATION_QUADRANT_I0, _I45, _I90 or _I135 (0 to 3).",
                      OSTREL_HERE);
            const PolarSource source = OpenSource(srcImage, "Extracting a quadrant", OSTREL_HERE);
            const int angle = static_cast<int>(desiredQuadrant);
            // Copies one angle's intensity unchanged; the samples are already whole numbers within
            // the format's range.
            return QuadrantSized(source, [angle](const double (&i)[4]) { return i[angle]; });
        }

        ImagePtr Glare(const ImagePtr& srcImage)
        {
            // Same sample size and format as a quadrant, with the result clamped and rounded to
            // that format's range.
            return QuadrantSized(OpenSource(srcImage, "Reducing glare", OSTREL_HERE),
                                 [](const double(&i)[4]) { return GlareReduced(i); });
        }
    } // namespace

    ImagePtr ImageUtilityPolarization::ExtractPolarQuadrant(const ImagePtr& srcImage, PolarizationQuadrant desiredQuadrant)
    {
        return Quadrant(srcImage, desiredQuadrant);
    }

    void ImageUtilityPolarization::ExtractPolarQuadrant(
        const ImagePtr& srcImage, ImagePtr& destQuadImage, PolarizationQuadrant desiredQuadrant)
    {
        // The destination is checked before any image is computed.
        RequireDestination(destQuadImage, "destQuadImage", OSTREL_HERE);
        Deliver(Quadrant(srcImage, desiredQuadrant), destQuadImage, "destQuadImage", OSTREL_HERE);
    }

    ImagePtr ImageUtilityPolarization::CreateGlareReduced(const ImagePtr& srcImage)
    {
        return Glare(srcImage);
    }

    void ImageUtilityPolarization::CreateGlareReduced(const ImagePtr& srcImage, ImagePtr& destGlareReducedImage)
    {
        RequireDestination(destGlareReducedImage, "destGlareReducedImage", OSTREL_HERE);
        Deliver(Glare(srcImage), destGlareReducedImage, "destGlareReducedImage", OSTREL_HERE);
    }

// The five float images share their two forms.
#define OSTREL_POLAR_FLOAT_IMAGE(Method, Compute, Operation, Dest)                                          \
    ImagePtr ImageUtilityPolarization::Method(const ImagePtr& srcImage, ColorProcessingAlgorithm colorProcessingAlg) \
    {                                                                                                         \
        return FloatImage(srcImage, colorProcessingAlg, Operation, [](const double(&i)[4]) { return Compute(i); }); \
    }                                                                                                         \
    void ImageUtilityPolarization::Method(                                                                    \
        const ImagePtr& srcImage, ImagePtr& Dest, ColorProcessingAlgorithm colorProcessingAlg)                \
    {                                                                                                         \
        RequireDestination(Dest, #Dest, OSTREL_HERE);                                                         \
        Deliver(FloatImage(srcImage, colorProcessingAlg, Operation, [](const double(&i)[4]) { return Compute(i); }), \
                Dest, #Dest, OSTREL_HERE);                                                                    \
    }

    // Each line defines both overloads of one method. The Operation text begins any
    // unsupported-format message, and the Dest name is passed as the argument name.
    OSTREL_POLAR_FLOAT_IMAGE(CreateStokesS0, S0, "Stokes S0", destStokesS0Image)
    OSTREL_POLAR_FLOAT_IMAGE(CreateStokesS1, S1, "Stokes S1", destStokesS1Image)
    OSTREL_POLAR_FLOAT_IMAGE(CreateStokesS2, S2, "Stokes S2", destStokesS2Image)
    OSTREL_POLAR_FLOAT_IMAGE(CreateDolp, Dolp, "The degree of linear polarisation", destDolpImage)
    OSTREL_POLAR_FLOAT_IMAGE(CreateAolp, Aolp, "The angle of linear polarisation", destAolpImg)
#undef OSTREL_POLAR_FLOAT_IMAGE
} // namespace Ostrel
