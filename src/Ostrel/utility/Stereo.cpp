// ImageUtilityStereo: single points, distances and depth images from disparity images, and
// whether a camera is a stereo camera.

#include <cmath>
#include <limits>
#include <vector>

#include "Camera.h"
#include "CameraPtr.h"
#include "ImageUtilityStereo.h"
#include "OstrelGenApi/GenApi.h"
#include "utility/Samples.h"
#include "utility/StereoGeometry.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        /** The point of a pixel of a disparity image; false when it has none. */
        bool PointOfPixel(const ImagePixelView& view, const StereoGeometry& geometry, const ImagePixel& pixel,
                          const char* what, Point3& point)
        {
            // Columns run from 0 to width-1 and rows from 0 to height-1, so a pixel at u == width
            // is already outside. The check must come first because DisparityAt reads without any
            // bounds check of its own.
            if (pixel.u >= view.width || pixel.v >= view.height)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      std::string(what) + " (" + std::to_string(pixel.u) + ", " + std::to_string(pixel.v) +
                          ") lies outside the " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                          " disparity image.",
                      OSTREL_HERE);
            // The pixel's own column and row are the u and v of the back-projection. False comes
            // from DepthOf: a zero or flagged sample, a disparity not above 0, or a depth beyond
            // the limit.
            return geometry.PointOf(DisparityAt(view, pixel.u, pixel.v), pixel.u, pixel.v, point);
        }

        // Converts every disparity sample to a Mono16 depth in millimetres through a lookup table,
        // and reports the smallest and largest depth among the pixels that got one.
        ImagePtr DepthImage(const ImagePtr& disparityImage, const StereoCameraParameters& parameters,
                            uint16_t invalidDepthVal, float& minDepthVal, float& maxDepthVal)
        {
            const StereoGeometry geometry(parameters, OSTREL_HERE);
            const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
            const double maxDepth = ImageUtilityStereo::maxDepthThresholdInMm;
            // The depth of a pixel depends on its sample alone: each of the 65536 samples is
            // worked out once (0 in valid marks a sample without depth).
            std::vector<uint16_t> depthOf(65536, invalidDepthVal);
            // Validity is kept apart from the depth because invalidDepthVal can equal a real
            // depth, e.g. 1500, and the min and max must not take a value they cannot tell from a
            // measured one.
            std::vector<uint8_t> valid(65536, 0);
            for (size_t sample = 0; sample < depthOf.size(); ++sample)
            {
                double z;
                if (!geometry.DepthOf(static_cast<uint16_t>(sample), z))
                    continue;
                // z is in metres, since DepthOf bounds it by maxDepthThresholdInMeter; e.g. 2.3456
                // m rounds to 2346 mm.
                const double millimetres = std::round(z * 1000.0);
                // A depth over the millimetre limit or over 65535 (e.g. 70 m, 70000 mm) cannot be
                // stored as a valid 16-bit value, so that sample keeps invalidDepthVal and stays
                // out of the min and max.
                if (millimetres <= maxDepth && millimetres <= 65535.0)
                {
                    depthOf[sample] = static_cast<uint16_t>(millimetres);
                    valid[sample] = 1;
                }
            }
            ImagePtr result = NewImage(view.width, view.height, PixelFormat_Mono16);
            uint8_t* pixels = Pixels(result);
            // Rows of the result are stepped by its own stride, which need not match the disparity
            // view's stride.
            const size_t stride = result->GetStride();
            // low starts at 65536, above every 16-bit depth, and high starts at 0. After the loop,
            // low <= high holds exactly when at least one pixel had a valid depth, even a depth of
            // 0.
            unsigned low = 65536, high = 0;
            for (size_t v = 0; v < view.height; ++v)
            {
                uint8_t* row = pixels + v * stride;
                for (size_t u = 0; u < view.width; ++u)
                {
                    const uint16_t sample = DisparityAt(view, u, v);
                    const uint16_t depth = depthOf[sample];
                    if (valid[sample])
                    {
                        low = depth < low ? depth : low;
                        high = depth > high ? depth : high;
                    }
                    // Every pixel is written, and those without a depth get invalidDepthVal, so
                    // the new image needs no clearing.
                    StoreSample<uint16_t>(row + u * sizeof(uint16_t), depth);
                }
            }
            // With no valid pixel, low stays 65536 and high stays 0, so both outputs are 0.
            const bool any = low <= high;
            minDepthVal = any ? static_cast<float>(low) : 0.0f;
            maxDepthVal = any ? static_cast<float>(high) : 0.0f;
            return result;
        }
    } // namespace

    // Raises for an empty handle or an uninitialised camera rather than answering false, because
    // the answer comes from the camera's node map.
    bool ImageUtilityStereo::IsStereoCamera(CameraPtr pCamera)
    {
        if (!pCamera.IsValid())
            Raise(OSTREL_ERR_INVALID_PARAMETER, "pCamera is an empty camera handle; pass a camera.", OSTREL_HERE);
        if (!pCamera->IsInitialized())
            Raise(OSTREL_ERR_NOT_INITIALIZED,
                  "Whether a camera is a stereo camera is known from its features: call Init() on it first.",
                  OSTREL_HERE);
        GenApi::INodeMap& nodeMap = pCamera->GetNodeMap();
        // Both features must exist and be implemented, and the first one that fails gives false.
        // Their values are not read.
        for (const char* name : {"Scan3dBaseline", "Scan3dFocalLength"})
        {
            GenApi::INode* node = nodeMap.GetNode(name);
            if (node == nullptr || !GenApi::IsImplemented(node->GetAccessMode()))
                return false;
        }
        return true;
    }

    // The pixel is read from stereo3DPoint itself and is not checked against any image. On false,
    // x, y and z keep what they held.
    bool ImageUtilityStereo::Compute3DPointFromPixel(
        uint16_t disparity, const StereoCameraParameters& stereoCameraParameters, Stereo3DPoint& stereo3DPoint)
    {
        const StereoGeometry geometry(stereoCameraParameters, OSTREL_HERE);
        Point3 point;
        if (!geometry.PointOf(disparity, stereo3DPoint.pixel.u, stereo3DPoint.pixel.v, point))
            return false;
        stereo3DPoint.x = static_cast<float>(point.x);
        stereo3DPoint.y = static_cast<float>(point.y);
        stereo3DPoint.z = static_cast<float>(point.z);
        return true;
    }

    bool ImageUtilityStereo::ComputeDistanceToPoint(
        const ImagePtr& disparityImage, const StereoCameraParameters& stereoParam, const ImagePixel& imagePixel,
        float& distance)
    {
        const StereoGeometry geometry(stereoParam, OSTREL_HERE);
        const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
        Point3 point;
        if (!PointOfPixel(view, geometry, imagePixel, "imagePixel", point))
            return false;
        // This is the distance from the camera's origin, the length of the point's vector; e.g.
        // (0.3, 0.4, 1.2) gives 1.3.
        distance = static_cast<float>(std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z));
        return true;
    }

    bool ImageUtilityStereo::ComputeDistanceBetweenPoints(
        const ImagePtr& disparityImage, const StereoCameraParameters& stereoParam, const ImagePixel& imagePixel1,
        const ImagePixel& ImagePixel2, float& distance)
    {
        const StereoGeometry geometry(stereoParam, OSTREL_HERE);
        const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
        Point3 first, second;
        // Both points are computed before either result is tested, so a second pixel outside the
        // image still raises when the first one has no point.
        const bool firstValid = PointOfPixel(view, geometry, imagePixel1, "imagePixel1", first);
        const bool secondValid = PointOfPixel(view, geometry, ImagePixel2, "ImagePixel2", second);
        if (!firstValid || !secondValid)
            return false;
        const double dx = first.x - second.x, dy = first.y - second.y, dz = first.z - second.z;
        distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        return true;
    }

    ImagePtr ImageUtilityStereo::CreateDepthImage(
        const ImagePtr& disparityImage, const StereoCameraParameters& stereoCameraParameters, uint16_t invalidDepthVal,
        float& minDepthVal, float& maxDepthVal)
    {
        return DepthImage(disparityImage, stereoCameraParameters, invalidDepthVal, minDepthVal, maxDepthVal);
    }

    void ImageUtilityStereo::CreateDepthImage(
        const ImagePtr& disparityImage, const StereoCameraParameters& stereoCameraParameters, uint16_t invalidDepthVal,
        ImagePtr& depthImage, float& minDepthVal, float& maxDepthVal)
    {
        // An empty destination is refused here, before the depth image is built, so no work is
        // wasted. Deliver checks it again before handing over the result.
        RequireDestination(depthImage, "depthImage", OSTREL_HERE);
        Deliver(DepthImage(disparityImage, stereoCameraParameters, invalidDepthVal, minDepthVal, maxDepthVal),
                depthImage, "depthImage", OSTREL_HERE);
    }
} // namespace Ostrel
