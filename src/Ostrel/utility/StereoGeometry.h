#ifndef OSTREL_UTILITY_STEREOGEOMETRY_H
#define OSTREL_UTILITY_STEREOGEOMETRY_H

// From a disparity sample to a 3-D point (the formulas are in ImageUtilityStereo.h), and the
// checks every stereo operation makes of its disparity image.

#include <cstdint>

#include "ImageUtilityStereo.h"
#include "Interface/IImage.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        struct Point3
        {
            double x, y, z;
        };

        /** The geometry of a call, checked once. */
        class StereoGeometry
        {
          public:
            /** @throws Exception OSTREL_ERR_INVALID_PARAMETER for a focal length, baseline or scale that is not a positive number. */
            StereoGeometry(const StereoCameraParameters& parameters, const SourceLocation& where);

            /** The depth z of a sample; false when the sample gives no point. */
            bool DepthOf(uint16_t sample, double& z) const;

            /** The point of a sample at column u, row v; false when the sample gives none. */
            bool PointOf(uint16_t sample, double u, double v, Point3& point) const;

          private:
            StereoCameraParameters m_parameters;
            double m_maxDepth;
        };

        /**
         * The pixels of a disparity image, held for the call.
         *
         * @throws Exception OSTREL_ERR_STEREO_INVALID_PIXEL_FORMAT unless it is Mono16 or Coord3D_C16.
         */
        ImagePixelView DisparityView(const ImagePtr& disparityImage, const SourceLocation& where);

        /** The sample at column u, row v of a disparity view. */
        uint16_t DisparityAt(const ImagePixelView& view, size_t u, size_t v);
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
