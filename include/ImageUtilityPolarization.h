#ifndef OSTREL_IMAGE_UTILITY_POLARIZATION_H
#define OSTREL_IMAGE_UTILITY_POLARIZATION_H

#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * Images computed from polarised sensors: Polarized8, Polarized16 and their colour
     * variants BayerRGPolarized8 and BayerRGPolarized16.
     *
     * A polarised sensor repeats a block of 2 x 2 pixels behind polarisers at four angles:
     * 90 degrees top left, 45 top right, 135 bottom left and 0 bottom right. In the colour
     * variants each such block lies behind one colour filter, and the blocks form a Bayer
     * pattern of red, green / green, blue. Every result has one pixel per block, so half the
     * source's width and height (odd last columns and rows are left out).
     *
     * With I0, I45, I90 and I135 the four intensities of a block:
     * - S0 = (I0 + I45 + I90 + I135) / 2, the total intensity;
     * - S1 = I0 - I90 and S2 = I45 - I135;
     * - DoLP = sqrt(S1^2 + S2^2) / S0, the degree of linear polarisation, 0 to 1 (0 where S0
     *   is 0);
     * - AoLP = atan2(S2, S1) / 2, the angle of linear polarisation, in degrees from 0 to
     *   just below 180;
     * - glare reduced = (S0 - sqrt(S1^2 + S2^2)) / 2, the smallest intensity that any
     *   polariser angle lets through, which removes polarised reflections.
     *
     * Quadrant and glare-reduced images keep the source's sample type (Mono8 or Mono16 from a
     * mono sensor, BayerRG8 or BayerRG16 from a colour one); Stokes, DoLP and AoLP images are
     * Mono32f from a mono sensor and RGB32f from a colour one, whose four angle quadrants are
     * demosaiced with colorProcessingAlg (NONE: the image processor's default) and computed
     * channel by channel. The packed formats (Polarized10p, Polarized12p, ...) are refused.
     * All methods are static.
     */
    class OSTREL_API ImageUtilityPolarization
    {
      public:
        /**
         * The pixels behind one polariser angle.
         *
         * @param srcImage A polarised image.
         * @param desiredQuadrant The polariser angle.
         * @return An image of half the source's width and height.
         */
        static ImagePtr ExtractPolarQuadrant(const ImagePtr& srcImage, PolarizationQuadrant desiredQuadrant);

        /**
         * Makes the image of one polariser angle in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destQuadImage Receives the quadrant.
         * @param desiredQuadrant The polariser angle.
         */
        static void ExtractPolarQuadrant(
            const ImagePtr& srcImage, ImagePtr& destQuadImage, PolarizationQuadrant desiredQuadrant);

        /**
         * The image with polarised reflections taken out.
         *
         * @param srcImage A polarised image.
         * @return The glare-reduced image.
         */
        static ImagePtr CreateGlareReduced(const ImagePtr& srcImage);

        /**
         * Makes the image with polarised reflections taken out in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destGlareReducedImage Receives the glare-reduced image.
         */
        static void CreateGlareReduced(const ImagePtr& srcImage, ImagePtr& destGlareReducedImage);

        /**
         * The Stokes parameter S0 (total intensity), Mono32f.
         *
         * @param srcImage A polarised image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         * @return The S0 image.
         */
        static ImagePtr CreateStokesS0(
            const ImagePtr& srcImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * Makes the Stokes parameter S0 in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destStokesS0Image Receives the S0 image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         */
        static void CreateStokesS0(
            const ImagePtr& srcImage,
            ImagePtr& destStokesS0Image,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * The Stokes parameter S1 (I0 - I90), Mono32f.
         *
         * @param srcImage A polarised image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         * @return The S1 image.
         */
        static ImagePtr CreateStokesS1(
            const ImagePtr& srcImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * Makes the Stokes parameter S1 in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destStokesS1Image Receives the S1 image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         */
        static void CreateStokesS1(
            const ImagePtr& srcImage,
            ImagePtr& destStokesS1Image,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * The Stokes parameter S2 (I45 - I135), Mono32f.
         *
         * @param srcImage A polarised image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         * @return The S2 image.
         */
        static ImagePtr CreateStokesS2(
            const ImagePtr& srcImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * Makes the Stokes parameter S2 in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destStokesS2Image Receives the S2 image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         */
        static void CreateStokesS2(
            const ImagePtr& srcImage,
            ImagePtr& destStokesS2Image,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * The degree of linear polarisation, 0 to 1, Mono32f.
         *
         * @param srcImage A polarised image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         * @return The DoLP image.
         */
        static ImagePtr CreateDolp(
            const ImagePtr& srcImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * Makes the degree of linear polarisation in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destDolpImage Receives the DoLP image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         */
        static void CreateDolp(
            const ImagePtr& srcImage,
            ImagePtr& destDolpImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * The angle of linear polarisation in degrees, 0 to below 180, Mono32f.
         *
         * @param srcImage A polarised image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         * @return The AoLP image.
         */
        static ImagePtr CreateAolp(
            const ImagePtr& srcImage,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);

        /**
         * Makes the angle of linear polarisation in a destination image.
         *
         * @param srcImage A polarised image.
         * @param destAolpImg Receives the AoLP image.
         * @param colorProcessingAlg How a colour source is demosaiced.
         */
        static void CreateAolp(
            const ImagePtr& srcImage,
            ImagePtr& destAolpImg,
            ColorProcessingAlgorithm colorProcessingAlg = OSTREL_COLOR_PROCESSING_ALGORITHM_NEAREST_NEIGHBOR);
    };
} // namespace Ostrel

#endif
