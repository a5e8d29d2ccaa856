// ImageUtilityStereo::ComputePointCloud: the points of a disparity image's region, within a
// box of the world, coloured from the rectified image.

#include <vector>

#include "ImageUtilityStereo.h"
#include "utility/PointCloudData.h"
#include "utility/Samples.h"
#include "utility/StereoGeometry.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        /** Where the colour of a pixel lies in a rectified image's pixel. */
        struct ColourSource
        {
            // False when no rectified image was given; colours are then never read.
            bool present = false;
            ImagePixelView view;
            // The distance in bytes between neighbouring pixels in a row: 1, 3 or 4.
            size_t bytesPerPixel = 0;
            // Byte offsets of the three channels within one pixel. With all three at 0, a Mono8
            // pixel gives the same grey to red, green and blue. For BGR layouts the offsets are 2,
            // 1 and 0. The fourth, alpha byte is never read.
            int red = 0, green = 0, blue = 0;
        };

        // Accepts only the 8-bit layouts whose channel offsets are set below. It also requires the
        // rectified image to be the same size as the disparity image, because colours are later
        // looked up at the same u and v.
        ColourSource OpenColours(const ImagePtr& rectifiedImage, const ImagePixelView& disparity)
        {
            ColourSource colours;
            if (!rectifiedImage.IsValid())
                return colours; // no colours wanted: black points
            colours.view = SourceView(rectifiedImage, "rectifiedImage", OSTREL_HERE);
            switch (colours.view.pixelFormat)
            {
            case PixelFormat_Mono8:
                colours.bytesPerPixel = 1;
                break;
            case PixelFormat_RGB8:
            case PixelFormat_RGBa8:
                colours.bytesPerPixel = colours.view.pixelFormat == PixelFormat_RGB8 ? 3 : 4;
                colours.green = 1;
                colours.blue = 2;
                break;
            case PixelFormat_BGR8:
            case PixelFormat_BGRa8:
                colours.bytesPerPixel = colours.view.pixelFormat == PixelFormat_BGR8 ? 3 : 4;
                colours.red = 2;
                colours.green = 1;
                break;
            default:
                Raise(OSTREL_ERR_STEREO_INVALID_PIXEL_FORMAT,
                      "A rectified image is Mono8, RGB8, BGR8, RGBa8 or BGRa8, not " +
                          FormatName(colours.view.pixelFormat) + ".",
                      OSTREL_HERE);
            }
            if (colours.view.width != disparity.width || colours.view.height != disparity.height)
                Raise(OSTREL_ERR_STEREO_RESOLUTION_MISMATCH,
                      "The rectified image is " + std::to_string(colours.view.width) + " x " +
                          std::to_string(colours.view.height) + ", the disparity image " +
                          std::to_string(disparity.width) + " x " + std::to_string(disparity.height) +
                          ": they must be of one size.",
                      OSTREL_HERE);
            colours.present = true;
            return colours;
        }

        std::vector<Stereo3DPoint> ComputePoints(const ImagePtr& disparityImage, const ImagePtr& rectifiedImage,
                                                 const PointCloudParameters& region,
                                                 const StereoCameraParameters& parameters)
        {
            // A step of 0 would never advance the loops below.
            if (region.decimationFactor == 0)
                Raise(OSTREL_ERR_INVALID_PARAMETER, "decimationFactor must be 1 or more (1 uses every pixel).",
                      OSTREL_HERE);
            const StereoGeometry geometry(parameters, OSTREL_HERE);
            const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
            const ColourSource colours = OpenColours(rectifiedImage, view);
            // The right and bottom edges are clamped to the image, so an ROIImageRight of 5000 on
            // a 1280-wide image stops at 1280. A left or top edge at or past these limits leaves
            // the loops empty.
            const size_t right = region.ROIImageRight < view.width ? region.ROIImageRight : view.width;
            const size_t bottom = region.ROIImageBottom < view.height ? region.ROIImageBottom : view.height;
            const size_t step = region.decimationFactor;
            std::vector<Stereo3DPoint> points;
            Point3 point;
            // With a step of 2 and a left edge of 10, u takes the values 10, 12, 14 and so on; v
            // steps the same way.
            for (size_t v = region.ROIImageTop; v < bottom; v += step)
                for (size_t u = region.ROIImageLeft; u < right; u += step)
                {
                    // Pixels for which PointOf yields no point are skipped.
                    if (!geometry.PointOf(DisparityAt(view, u, v), u, v, point))
                        continue;
                    // The world box is inclusive, so a point lying exactly on a bound is kept.
                    if (point.x < region.ROIWorldCoordinatesXMin || point.x > region.ROIWorldCoordinatesXMax ||
                        point.y < region.ROIWorldCoordinatesYMin || point.y > region.ROIWorldCoordinatesYMax ||
                        point.z < region.ROIWorldCoordinatesZMin || point.z > region.ROIWorldCoordinatesZMax)
                        continue;
                    Stereo3DPoint p;
                    p.x = static_cast<float>(point.x);
                    p.y = static_cast<float>(point.y);
                    p.z = static_cast<float>(point.z);
                    // The pixel recorded is the position in the full image, not the position in
                    // the decimated grid.
                    p.pixel.u = static_cast<uint32_t>(u);
                    p.pixel.v = static_cast<uint32_t>(v);
                    if (colours.present)
                    {
                        // RowOf gives the start of row v, u times bytesPerPixel moves to the
                        // pixel, and the channel offsets then pick the individual bytes.
                        const uint8_t* pixel = RowOf(colours.view, v) + u * colours.bytesPerPixel;
                        p.r = pixel[colours.red];
                        p.g = pixel[colours.green];
                        p.b = pixel[colours.blue];
                    }
                    AppendPoint(points, p);
                }
            return points;
        }
    } // namespace

    // Fills a new cloud by assigning the computed vector straight to its storage.
    PointCloud ImageUtilityStereo::ComputePointCloud(
        const ImagePtr& disparityImage, const ImagePtr& rectifiedImage, const PointCloudParameters& pointCloudParameters,
        const StereoCameraParameters& stereoCameraParameters)
    {
        PointCloud cloud;
        IPointCloud& target = cloud;
        target.GetPointCloudData()->points =
            ComputePoints(disparityImage, rectifiedImage, pointCloudParameters, stereoCameraParameters);
        return cloud;
    }

    void ImageUtilityStereo::ComputePointCloud(
        const ImagePtr& disparityImage, const ImagePtr& rectifiedImage, const PointCloudParameters& pointCloudParameters,
        const StereoCameraParameters& stereoCameraParameters, PointCloud& pointCloud)
    {
        // All points are computed before the given cloud is touched, so an error raised here
        // leaves its old points in place.
        std::vector<Stereo3DPoint> points =
            ComputePoints(disparityImage, rectifiedImage, pointCloudParameters, stereoCameraParameters);
        // Through the cloud's own operations, so that a subclass sees every point it is given.
        IPointCloud& target = pointCloud;
        IPointCloud::PointCloudData* data = target.GetPointCloudData();
        if (data == nullptr)
            Raise(OSTREL_ERR_INVALID_HANDLE, "The point cloud has no storage: GetPointCloudData() returned none.",
                  OSTREL_HERE);
        // The old points are dropped directly through the storage, then each new point goes
        // through AddPoint.
        data->points.clear();
        for (const Stereo3DPoint& point : points)
            target.AddPoint(point);
    }
} // namespace Ostrel
