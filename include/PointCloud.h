#ifndef OSTREL_POINTCLOUD_H
#define OSTREL_POINTCLOUD_H

#include <cstddef>
#include <memory>
#include <string>

#include "Interface/IPointCloud.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /**
     * The SDK's point cloud. Its operations reach the points through GetPointCloudData(), so
     * that a subclass that overrides it decides where they live.
     */
    class OSTREL_API PointCloud : public IPointCloud
    {
      public:
        /** An empty cloud. */
        PointCloud();

        /**
         * A copy of another cloud's points.
         *
         * @param other The cloud to copy.
         */
        PointCloud(const PointCloud& other);

#ifndef SWIG
        PointCloud(PointCloud&& other) noexcept;
        PointCloud& operator=(const PointCloud& other);
        PointCloud& operator=(PointCloud&& other) noexcept;
#endif

        ~PointCloud() override;

        // The operations of IPointCloud, documented there.
        void AddPoint(Stereo3DPoint point) override;
        Stereo3DPoint GetPoint(unsigned int index) override;
        size_t GetNumPoints() override;
        void SavePointCloudAsPly(const std::string& filename) override;
        void LoadPointCloudFromPly(const std::string& filename) override;
        void PrintPoints(unsigned int numPointsToPrint) override;

      protected:
        /**
         * The cloud's storage, for the SDK's own use.
         *
         * @return The storage; owned by the cloud.
         */
        PointCloudData* GetPointCloudData() override;

      private:
        std::unique_ptr<PointCloudData> m_pData;
    };
} // namespace Ostrel

#endif
