#ifndef OSTREL_INTERFACE_IPOINTCLOUD_H
#define OSTREL_INTERFACE_IPOINTCLOUD_H

#include <cstddef>
#include <string>

#include "ImagePixel.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** One point of a point cloud: where it is, its colour, and the pixel it comes from. */
    struct OSTREL_API Stereo3DPoint
    {
        /** The origin, black, from pixel (0, 0). */
        Stereo3DPoint() : x(0.0f), y(0.0f), z(0.0f), r(0), g(0), b(0), pixel() {}

        /** To the right of the camera, in the unit of the stereo baseline. */
        float x;
        /** Below the camera, in the unit of the stereo baseline. */
        float y;
        /** In front of the camera (the depth), in the unit of the stereo baseline. */
        float z;
        /** Red. */
        unsigned char r;
        /** Green. */
        unsigned char g;
        /** Blue. */
        unsigned char b;
        /** The pixel of the disparity image the point was computed from. */
        ImagePixel pixel;
    };

    /**
     * A list of 3-D points that can be saved to and loaded from PLY files. Not safe for use
     * from several threads at once.
     */
    class OSTREL_API IPointCloud
    {
      public:
        /** Where a point cloud keeps its points; known only to the SDK. */
        struct PointCloudData;

        virtual ~IPointCloud() = default;

        /**
         * The cloud's storage, for the SDK's own use.
         *
         * @return The storage; owned by the cloud.
         */
        virtual PointCloudData* GetPointCloudData() = 0;

        /**
         * Appends a point.
         *
         * @param point The point.
         */
        virtual void AddPoint(Stereo3DPoint point) = 0;

        /**
         * A copy of a point.
         *
         * @param index The point's position, from 0.
         * @return The point.
         * @throws Exception OSTREL_ERR_INVALID_INDEX for an index past the end.
         */
        virtual Stereo3DPoint GetPoint(unsigned int index) = 0;

        /** How many points the cloud holds. */
        virtual size_t GetNumPoints() = 0;

        /**
         * Writes the cloud to a PLY file (binary, little-endian): per vertex x, y, z as float,
         * red, green, blue as uchar, and the source pixel as uint pixel_u and pixel_v.
         *
         * @param filename The file; created or replaced.
         */
        virtual void SavePointCloudAsPly(const std::string& filename) = 0;

        /**
         * Replaces the cloud's points with those of a PLY file (ASCII, binary little-endian or
         * binary big-endian). The vertices need x, y and z; red, green, blue, pixel_u and
         * pixel_v are read when present (float colours as 0 to 1), other elements and
         * properties are skipped. A file that cannot be read leaves the cloud as it was.
         *
         * @param filename The file.
         */
        virtual void LoadPointCloudFromPly(const std::string& filename) = 0;

        /**
         * Prints the first points to standard output, one line each.
         *
         * @param numPointsToPrint How many (at most the cloud's size).
         */
        virtual void PrintPoints(unsigned int numPointsToPrint) = 0;
    };
} // namespace Ostrel

#endif
