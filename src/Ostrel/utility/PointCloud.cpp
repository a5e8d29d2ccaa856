/*
 * PointCloud owns one PointCloudData through m_pData and keeps its points in that data's vector.
 * Copying gives the new cloud its own copy of the points. Moving hands the storage over and leaves
 * the source cloud without any. Every operation reaches the storage through DataOf, which raises
 * an invalid-handle error instead of using storage that is missing. Growth goes through
 * AppendPoint, so an allocation failure becomes an SDK error. Saving and loading pass the points
 * to WritePly and ReadPly.
 */
#include "PointCloud.h"

#include <cstdio>
#include <new>
#include <utility>

#include "utility/PointCloudData.h"

namespace Ostrel
{
    namespace
    {
        // Every public operation fetches storage through GetPointCloudData rather than m_pData,
        // and raises an error rather than dereference a null result.
        IPointCloud::PointCloudData& DataOf(IPointCloud& cloud)
        {
            IPointCloud::PointCloudData* data = cloud.GetPointCloudData();
            if (data == nullptr)
                Raise(OSTREL_ERR_INVALID_HANDLE,
                      "The point cloud has no storage: GetPointCloudData() returned none (a cloud that was moved "
                      "from, or an override that returns nothing).",
                      OSTREL_HERE);
            return *data;
        }
    } // namespace

    namespace UtilityInternal
    {
        // push_back leaves the vector unchanged when it throws, so points.size() in the message is
        // the index the new point would have had.
        void AppendPoint(std::vector<Stereo3DPoint>& points, const Stereo3DPoint& point)
        {
            try
            {
                points.push_back(point);
            }
            catch (const std::bad_alloc&)
            {
                Raise(OSTREL_ERR_STEREO_MALLOC,
                      "Unable to allocate memory for point " + std::to_string(points.size()) + " of the cloud.",
                      OSTREL_HERE);
            }
        }
    } // namespace UtilityInternal

    PointCloud::PointCloud() : m_pData(new PointCloudData) {}

    // A source without storage copies as an empty cloud rather than failing.
    PointCloud::PointCloud(const PointCloud& other)
        : m_pData(new PointCloudData(other.m_pData ? *other.m_pData : PointCloudData()))
    {
    }

    PointCloud::PointCloud(PointCloud&& other) noexcept : m_pData(std::move(other.m_pData)) {}

    PointCloud& PointCloud::operator=(const PointCloud& other)
    {
        if (this != &other)
            m_pData.reset(new PointCloudData(other.m_pData ? *other.m_pData : PointCloudData()));
        return *this;
    }

    PointCloud& PointCloud::operator=(PointCloud&& other) noexcept
    {
        m_pData = std::move(other.m_pData);
        return *this;
    }

    PointCloud::~PointCloud() = default;

    IPointCloud::PointCloudData* PointCloud::GetPointCloudData()
    {
        return m_pData.get();
    }

    void PointCloud::AddPoint(Stereo3DPoint point)
    {
        UtilityInternal::AppendPoint(DataOf(*this).points, point);
    }

    Stereo3DPoint PointCloud::GetPoint(unsigned int index)
    {
        const std::vector<Stereo3DPoint>& points = DataOf(*this).points;
        if (index >= points.size())
            Raise(OSTREL_ERR_INVALID_INDEX,
                  "Point " + std::to_string(index) + " does not exist: the cloud holds " +
                      std::to_string(points.size()) + " points.",
                  OSTREL_HERE);
        return points[index];
    }

    size_t PointCloud::GetNumPoints()
    {
        return DataOf(*this).points.size();
    }

    void PointCloud::SavePointCloudAsPly(const std::string& filename)
    {
        UtilityInternal::WritePly(filename, DataOf(*this).points);
    }

    void PointCloud::LoadPointCloudFromPly(const std::string& filename)
    {
        PointCloudData& data = DataOf(*this);
        // The file is read into a local vector and then swapped in, so a file that fails to parse
        // leaves the cloud's points as they were. DataOf runs before the read, so a cloud without
        // storage is refused before the file is opened.
        std::vector<Stereo3DPoint> points = UtilityInternal::ReadPly(filename);
        data.points.swap(points);
    }

    void PointCloud::PrintPoints(unsigned int numPointsToPrint)
    {
        const std::vector<Stereo3DPoint>& points = DataOf(*this).points;
        // Prints at most as many points as the cloud holds; an argument of 0 prints nothing.
        const size_t count = numPointsToPrint < points.size() ? numPointsToPrint : points.size();
        for (size_t i = 0; i < count; ++i)
        {
            const Stereo3DPoint& p = points[i];
            std::printf("Point %zu: x %g, y %g, z %g, colour (%u, %u, %u), pixel (%u, %u)\n", i, p.x, p.y, p.z,
                        static_cast<unsigned>(p.r), static_cast<unsigned>(p.g), static_cast<unsigned>(p.b),
                        static_cast<unsigned>(p.pixel.u), static_cast<unsigned>(p.pixel.v));
        }
        // Flushed so the printed lines appear at once even when stdout is buffered.
        std::fflush(stdout);
    }
} // namespace Ostrel
