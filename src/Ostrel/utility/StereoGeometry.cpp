/*
 * Turns a 16-bit disparity sample into a depth and a 3-D point, after checking the camera
 * parameters once in the constructor, and gives a checked view and per-pixel reads of a disparity
 * image. DepthOf is the single place where a sample is judged to have a depth, and PointOf builds
 * on it, so both apply the same rules.
 */
#include "utility/StereoGeometry.h"

#include <cmath>
#include <string>

#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        StereoGeometry::StereoGeometry(const StereoCameraParameters& parameters, const SourceLocation& where)
            : m_parameters(parameters), m_maxDepth(ImageUtilityStereo::maxDepthThresholdInMeter)
        {
            // NaN fails both tests and infinity fails the first, so only finite values above 0
            // pass.
            const auto positive = [](float value) { return std::isfinite(value) && value > 0.0f; };
            if (!positive(parameters.focalLength) || !positive(parameters.baseline) ||
                !positive(parameters.disparityScaleFactor))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "The stereo camera's focalLength, baseline and disparityScaleFactor must be numbers above 0 "
                      "(they are " + std::to_string(parameters.focalLength) + ", " + std::to_string(parameters.baseline) +
                          " and " + std::to_string(parameters.disparityScaleFactor) + ").",
                      where);
            if (!std::isfinite(parameters.coordinateOffset) || !std::isfinite(parameters.principalPointU) ||
                !std::isfinite(parameters.principalPointV))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "The stereo camera's coordinateOffset and principal point must be finite numbers.", where);
        }

        bool StereoGeometry::DepthOf(uint16_t sample, double& z) const
        {
            if (sample == 0)
                return false;
            // The flagged value is compared as a float, so only a sample exactly equal to it is
            // skipped.
            if (m_parameters.invalidDataFlag && static_cast<float>(sample) == m_parameters.invalidDataValue)
                return false;
            // E.g. sample 800 with scale 0.0625 and offset 0 gives disparity 50; focal length 1000
            // and baseline 0.1 then give z = 2.
            const double disparity =
                sample * static_cast<double>(m_parameters.disparityScaleFactor) + m_parameters.coordinateOffset;
            // A negative offset can bring the disparity to 0 or below, which would divide by zero
            // or give a depth behind the camera.
            if (!(disparity > 0.0))
                return false;
            z = static_cast<double>(m_parameters.focalLength) * m_parameters.baseline / disparity;
            // z is written even when it exceeds the limit and false is returned.
            return z <= m_maxDepth;
        }

        bool StereoGeometry::PointOf(uint16_t sample, double u, double v, Point3& point) const
        {
            double z;
            if (!DepthOf(sample, z))
                return false;
            const double f = m_parameters.focalLength;
            // This is a pinhole back-projection: the offset from the principal point is scaled by
            // z over f. E.g. u 740, principal point 640, z 2 and f 1000 give x = 0.2.
            point.x = (u - m_parameters.principalPointU) * z / f;
            point.y = (v - m_parameters.principalPointV) * z / f;
            point.z = z;
            return true;
        }

        ImagePixelView DisparityView(const ImagePtr& disparityImage, const SourceLocation& where)
        {
            ImagePixelView view = SourceView(disparityImage, "disparityImage", where);
            if (view.pixelFormat != PixelFormat_Mono16 && view.pixelFormat != PixelFormat_Coord3D_C16)
                Raise(OSTREL_ERR_STEREO_INVALID_PIXEL_FORMAT,
                      "A disparity image is Mono16 or Coord3D_C16, not " + FormatName(view.pixelFormat) + ".", where);
            return view;
        }

        uint16_t DisparityAt(const ImagePixelView& view, size_t u, size_t v)
        {
            return LoadSample<uint16_t>(RowOf(view, v) + u * sizeof(uint16_t));
        }
    } // namespace UtilityInternal
} // namespace Ostrel
