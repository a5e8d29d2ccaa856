#ifndef OSTREL_IMAGE_UTILITY_STEREO_H
#define OSTREL_IMAGE_UTILITY_STEREO_H

#include <cstdint>

#include "CameraPtr.h"
#include "ImagePixel.h"
#include "ImagePtr.h"
#include "Interface/IPointCloud.h"
#include "OstrelPlatform.h"
#include "PointCloud.h"

namespace Ostrel
{
    /**
     * What turns a disparity into a 3-D point: the rectified stereo pair's geometry and how
     * disparities are stored. The defaults fit a 2048 x 1536 pair with a 24 cm baseline.
     */
    struct OSTREL_API StereoCameraParameters
    {
        StereoCameraParameters()
            : coordinateOffset(0.0f),
              baseline(0.24f),
              focalLength(1300.0f),
              principalPointU(1024.0f),
              principalPointV(768.0f),
              disparityScaleFactor(0.015625f),
              invalidDataValue(0.0f),
              invalidDataFlag(true)
        {
        }

        /**
         * Added to every disparity, in pixels: the right image's principal point column minus
         * the left one's, where rectification left them apart.
         */
        float coordinateOffset;
        /** The distance between the two cameras; 3-D points come in its unit (metres by default). */
        float baseline;
        /** The rectified focal length, in pixels. */
        float focalLength;
        /** The column of the principal point, in pixels. */
        float principalPointU;
        /** The row of the principal point, in pixels. */
        float principalPointV;
        /** Pixels of disparity per unit of a disparity image's samples (1/64 for sub-pixel disparities). */
        float disparityScaleFactor;
        /** The sample value that marks a pixel without disparity, when invalidDataFlag is set. */
        float invalidDataValue;
        /** Whether samples equal to invalidDataValue are invalid. */
        bool invalidDataFlag;
    };

    /** Which pixels and which points go into a point cloud. */
    struct OSTREL_API PointCloudParameters
    {
        PointCloudParameters()
            : decimationFactor(1),
              ROIImageLeft(0),
              ROIImageTop(0),
              ROIImageRight(2048),
              ROIImageBottom(1536),
              ROIWorldCoordinatesXMin(-500.0f),
              ROIWorldCoordinatesXMax(500.0f),
              ROIWorldCoordinatesYMin(-500.0f),
              ROIWorldCoordinatesYMax(500.0f),
              ROIWorldCoordinatesZMin(0.0f),
              ROIWorldCoordinatesZMax(500.0f)
        {
        }

        /** Every how many columns and rows a pixel is used (1 for all); not 0. */
        unsigned int decimationFactor;
        /** The first column used. */
        unsigned int ROIImageLeft;
        /** The first row used. */
        unsigned int ROIImageTop;
        /** The column after the last one used (cut to the image's width). */
        unsigned int ROIImageRight;
        /** The row after the last one used (cut to the image's height). */
        unsigned int ROIImageBottom;
        /** The smallest x a point may have, in the unit of the baseline. */
        float ROIWorldCoordinatesXMin;
        /** The largest x a point may have. */
        float ROIWorldCoordinatesXMax;
        /** The smallest y a point may have. */
        float ROIWorldCoordinatesYMin;
        /** The largest y a point may have. */
        float ROIWorldCoordinatesYMax;
        /** The smallest z (depth) a point may have. */
        float ROIWorldCoordinatesZMin;
        /** The largest z (depth) a point may have. */
        float ROIWorldCoordinatesZMax;
    };

    /**
     * Stereo processing: 3-D points, distances, depth images, speckle filtering and point
     * clouds from disparity images.
     *
     * Disparity images are Mono16 or Coord3D_C16: each sample times disparityScaleFactor,
     * plus coordinateOffset, is the disparity d in pixels. A pixel at column u, row v then lies
     * at z = focalLength * baseline / d, x = (u - principalPointU) * z / focalLength and
     * y = (v - principalPointV) * z / focalLength, in the unit of the baseline. A pixel has no
     * point when its sample is 0, or equals invalidDataValue while invalidDataFlag is set,
     * when d is not above 0, or when z lies beyond maxDepthThresholdInMeter. All methods are
     * static.
     */
    class OSTREL_API ImageUtilityStereo
    {
      public:
        /** Depths beyond this many millimetres are invalid in depth images. */
        static uint16_t maxDepthThresholdInMm;

        /** Depths beyond this many metres (units of the baseline) give no 3-D point. */
        static uint16_t maxDepthThresholdInMeter;

        /**
         * Whether a camera is a stereo camera: whether its node map has the 3-D scan features
         * Scan3dBaseline and Scan3dFocalLength.
         *
         * @param pCamera An initialised camera.
         * @return Whether it is a stereo camera.
         */
        static bool IsStereoCamera(CameraPtr pCamera);

        /**
         * A copy of a disparity image with its speckles made invalid: a speckle is a connected
         * patch (left, right, up and down) of valid pixels whose neighbours differ by at most
         * speckleThreshold pixels of disparity, and that has at most maxSpeckleSize pixels.
         * Pixels equal to invalidDataValue belong to no patch.
         *
         * @param disparityImage A disparity image.
         * @param maxSpeckleSize The largest patch, in pixels, that is a speckle.
         * @param speckleThreshold The largest difference of disparity, in pixels, within a patch.
         * @param disparityScaleFactor Pixels of disparity per unit of a sample.
         * @param invalidDataValue The sample value of invalid pixels, which speckles get.
         * @return The filtered disparity image.
         */
        static ImagePtr FilterSpeckles(
            const ImagePtr& disparityImage,
            int maxSpeckleSize,
            int speckleThreshold,
            float disparityScaleFactor,
            float invalidDataValue);

        /**
         * Makes the speckles of a disparity image invalid in place, as FilterSpeckles does.
         *
         * @param disparityImage A disparity image, changed in place.
         * @param maxSpeckleSize The largest patch, in pixels, that is a speckle.
         * @param speckleThreshold The largest difference of disparity, in pixels, within a patch.
         * @param disparityScaleFactor Pixels of disparity per unit of a sample.
         * @param invalidDataValue The sample value of invalid pixels, which speckles get.
         */
        static void FilterSpecklesFromImage(
            ImagePtr& disparityImage,
            int maxSpeckleSize,
            int speckleThreshold,
            float disparityScaleFactor,
            float invalidDataValue);

        /**
         * The 3-D point of one disparity sample.
         *
         * @param disparity The disparity image's sample.
         * @param stereoCameraParameters The geometry.
         * @param stereo3DPoint Its pixel says where the sample is; receives x, y and z.
         * @return Whether the sample gives a point (else the point is left alone).
         */
        static bool Compute3DPointFromPixel(
            uint16_t disparity, const StereoCameraParameters& stereoCameraParameters, Stereo3DPoint& stereo3DPoint);

        /**
         * The point cloud of a disparity image, coloured from the rectified image.
         *
         * @param disparityImage A disparity image.
         * @param rectifiedImage The rectified image the disparities belong to, of the same size
         *     (Mono8, RGB8, BGR8, RGBa8 or BGRa8), or an empty handle for black points.
         * @param pointCloudParameters Which pixels and points.
         * @param stereoCameraParameters The geometry.
         * @return The cloud.
         */
        static PointCloud ComputePointCloud(
            const ImagePtr& disparityImage,
            const ImagePtr& rectifiedImage,
            const PointCloudParameters& pointCloudParameters,
            const StereoCameraParameters& stereoCameraParameters);

        /**
         * Replaces the points of a cloud with those of a disparity image, added one by one
         * with its AddPoint.
         *
         * @param disparityImage A disparity image.
         * @param rectifiedImage The rectified image, or an empty handle.
         * @param pointCloudParameters Which pixels and points.
         * @param stereoCameraParameters The geometry.
         * @param pointCloud Receives the points.
         */
        static void ComputePointCloud(
            const ImagePtr& disparityImage,
            const ImagePtr& rectifiedImage,
            const PointCloudParameters& pointCloudParameters,
            const StereoCameraParameters& stereoCameraParameters,
            PointCloud& pointCloud);

        /**
         * The distance from the camera to the point of a pixel.
         *
         * @param disparityImage A disparity image.
         * @param stereoParam The geometry.
         * @param imagePixel The pixel; inside the image.
         * @param distance Receives the distance, in the unit of the baseline.
         * @return Whether the pixel has a point.
         */
        static bool ComputeDistanceToPoint(
            const ImagePtr& disparityImage,
            const StereoCameraParameters& stereoParam,
            const ImagePixel& imagePixel,
            float& distance);

        /**
         * The distance between the points of two pixels.
         *
         * @param disparityImage A disparity image.
         * @param stereoParam The geometry.
         * @param imagePixel1 The first pixel; inside the image.
         * @param ImagePixel2 The second pixel; inside the image.
         * @param distance Receives the distance, in the unit of the baseline.
         * @return Whether both pixels have points.
         */
        static bool ComputeDistanceBetweenPoints(
            const ImagePtr& disparityImage,
            const StereoCameraParameters& stereoParam,
            const ImagePixel& imagePixel1,
            const ImagePixel& ImagePixel2,
            float& distance);

        /**
         * The depth image of a disparity image: Mono16, the depth z of each pixel in
         * millimetres (taking the baseline in metres); pixels without a point, or deeper than
         * maxDepthThresholdInMm, get invalidDepthVal.
         *
         * @param disparityImage A disparity image.
         * @param stereoCameraParameters The geometry.
         * @param invalidDepthVal The value of pixels without depth.
         * @param minDepthVal Receives the smallest depth, in millimetres (0 when none).
         * @param maxDepthVal Receives the largest depth, in millimetres (0 when none).
         * @return The depth image.
         */
        static ImagePtr CreateDepthImage(
            const ImagePtr& disparityImage,
            const StereoCameraParameters& stereoCameraParameters,
            uint16_t invalidDepthVal,
            float& minDepthVal,
            float& maxDepthVal);

        /**
         * Makes the depth image of a disparity image in a destination image.
         *
         * @param disparityImage A disparity image.
         * @param stereoCameraParameters The geometry.
         * @param invalidDepthVal The value of pixels without depth.
         * @param depthImage Receives the depth image.
         * @param minDepthVal Receives the smallest depth, in millimetres (0 when none).
         * @param maxDepthVal Receives the largest depth, in millimetres (0 when none).
         */
        static void CreateDepthImage(
            const ImagePtr& disparityImage,
            const StereoCameraParameters& stereoCameraParameters,
            uint16_t invalidDepthVal,
            ImagePtr& depthImage,
            float& minDepthVal,
            float& maxDepthVal);
    };
} // namespace Ostrel

#endif
