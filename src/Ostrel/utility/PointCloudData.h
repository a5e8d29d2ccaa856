#ifndef OSTREL_UTILITY_POINTCLOUDDATA_H
#define OSTREL_UTILITY_POINTCLOUDDATA_H

#include <string>
#include <vector>

#include "Interface/IPointCloud.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    /** The points of a cloud, in the order they were added. */
    struct IPointCloud::PointCloudData
    {
        std::vector<Stereo3DPoint> points;
    };

    namespace UtilityInternal
    {
        /**
         * Writes points to a binary little-endian PLY file.
         *
         * @throws Exception OSTREL_ERR_STEREO_INVALID_FILENAME when the file cannot be made,
         *     OSTREL_ERR_IO when writing fails.
         */
        void WritePly(const std::string& filename, const std::vector<Stereo3DPoint>& points);

        /**
         * The points of a PLY file.
         *
         * @throws Exception OSTREL_ERR_STEREO_INVALID_FILENAME when the file cannot be opened,
         *     OSTREL_ERR_STEREO_INVALID_PLY_FILE when it is no PLY file of vertices or is cut short.
         */
        std::vector<Stereo3DPoint> ReadPly(const std::string& filename);

        /** Appends a point, translating exhausted memory into the SDK's error. */
        void AppendPoint(std::vector<Stereo3DPoint>& points, const Stereo3DPoint& point);
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
