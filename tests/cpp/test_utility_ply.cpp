// PLY files are outside input: every cut and every damaged byte of a valid file gives either
// points or the SDK's "invalid PLY file" error, never a crash, a hang or a huge allocation.
// (Runs under the sanitizers with make asan.)

#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PointCloud.h"
#include "test_support.h"
#include "utility/PointCloudData.h"

using namespace Ostrel;

namespace
{
    // One file per test and process: ctest runs the tests of this file side by side.
    std::string TempPath(const char* name)
    {
        return testing::TempDir() + "ostrel_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid()) + "_" + name;
    }

    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string ValidBinaryFile()
    {
        PointCloud cloud;
        for (unsigned i = 0; i < 4; ++i)
        {
            Stereo3DPoint point;
            point.x = static_cast<float>(i);
            point.r = static_cast<unsigned char>(10 * i);
            point.pixel.u = i;
            cloud.AddPoint(point);
        }
        const std::string path = TempPath("valid.ply");
        cloud.SavePointCloudAsPly(path);
        const std::string bytes = ReadFile(path);
        std::remove(path.c_str());
        return bytes;
    }

    const std::string kAsciiFile = "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
                                   "element vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
                                   "property uchar red\nend_header\n3 0 1 0\n1 2 3 4\n5 6 7 8\n";

    // Reads bytes as a PLY file: points, or the invalid-file error; anything else fails.
    void ExpectPointsOrInvalidFile(const std::string& bytes, const std::string& what)
    {
        const std::string path = TempPath("damaged.ply");
        WriteFile(path, bytes);
        try
        {
            const std::vector<Stereo3DPoint> points = UtilityInternal::ReadPly(path);
            EXPECT_LE(points.size() * 11, bytes.size()) << what; // never more points than the bytes hold
        }
        catch (const Exception& e)
        {
            EXPECT_EQ(e.GetError(), OSTREL_ERR_STEREO_INVALID_PLY_FILE) << what << ": " << e.GetErrorMessage();
        }
        std::remove(path.c_str());
    }
} // namespace

TEST(PlyFiles, EveryCutOfAValidFile)
{
    for (const std::string& file : {ValidBinaryFile(), kAsciiFile})
        for (size_t length = 0; length < file.size(); ++length)
            ExpectPointsOrInvalidFile(file.substr(0, length), "cut at " + std::to_string(length));
}

TEST(PlyFiles, DamagedBytes)
{
    std::mt19937 random(20261216);
    for (const std::string& file : {ValidBinaryFile(), kAsciiFile})
        for (int trial = 0; trial < 400; ++trial)
        {
            std::string damaged = file;
            const int changes = 1 + trial % 4;
            for (int i = 0; i < changes; ++i)
            {
                const size_t at = random() % damaged.size();
                // Digits and separators reach the counts and the structure, not only the values.
                static const char kBytes[] = "0123456789 \n-\xff\x7f";
                damaged[at] = kBytes[random() % (sizeof kBytes - 1)];
            }
            ExpectPointsOrInvalidFile(damaged, "trial " + std::to_string(trial));
        }
}

TEST(PlyFiles, ReadsWhatItWrites)
{
    const std::string path = TempPath("round.ply");
    WriteFile(path, ValidBinaryFile());
    const std::vector<Stereo3DPoint> points = UtilityInternal::ReadPly(path);
    std::remove(path.c_str());
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[3].x, 3.0f);
    EXPECT_EQ(points[3].r, 30);
    EXPECT_EQ(points[3].pixel.u, 3u);
}

TEST(PlyFiles, AsciiWithAnElementBeforeTheVertices)
{
    const std::string path = TempPath("ascii.ply");
    WriteFile(path, kAsciiFile);
    const std::vector<Stereo3DPoint> points = UtilityInternal::ReadPly(path);
    std::remove(path.c_str());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].z, 7.0f);
    EXPECT_EQ(points[1].r, 8);
}
