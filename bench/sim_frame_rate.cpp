// How fast the simulated camera makes frames, so that it never limits a benchmark: the frame
// generator alone, against a plain memcpy of the same bytes, and the SDK's acquisition loop
// (GetNextImage + Release) on an unpaced simulated camera.
//
//   sim_frame_rate [seconds per figure, default 2]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Ostrel.h"
#include "transport/sim/SimFrameGenerator.h"
#include "transport/sim/SimPixelFormats.h"

using namespace Ostrel;
// A steady clock, so every rate is timed on a clock that never goes backwards, whatever happens to
// the wall clock.
typedef std::chrono::steady_clock Clock;

namespace
{
    // Seconds each figure runs. main sets it from the first argument before any measurement; 0 or
    // less, or text atof cannot read, makes every rate come out 0.
    double g_seconds = 2.0;

    double Elapsed(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Calls step with 0, 1, 2, ... until g_seconds have passed and returns calls per second,
    // reading the clock again after the last call. The clock is checked only between calls, so a
    // run ends at most one step late: 5000 steps in 2.001 s give about 2499 per second.
    template <class Step>
    double Rate(Step step)
    {
        const Clock::time_point start = Clock::now();
        uint64_t count = 0;
        while (Elapsed(start) < g_seconds)
            step(count++);
        return count / Elapsed(start);
    }

    void Generator(const char* format, uint32_t width, uint32_t height, bool increment)
    {
        Transport::SimFrameSetup setup;
        setup.format = Transport::FindSimPixelFormat(format);
        setup.region.width = width;
        setup.region.height = height;
        setup.sensorWidth = 2048;
        setup.sensorHeight = 1536;
        setup.increment = increment;
        Transport::SimFrameGenerator generator;
        generator.Prepare(setup);
        // Both buffers are FrameBytes() long, so the memcpy moves exactly as many bytes as one
        // Fill writes.
        std::vector<uint8_t> frame(generator.FrameBytes()), source(generator.FrameBytes(), 1);
        const double frames = Rate([&](uint64_t n) { generator.Fill(frame.data(), frame.size(), n); });
        const double copies = Rate([&](uint64_t n) {
            // Writing n into the first source byte gives every copy contents that differ from the
            // one before.
            source[0] = uint8_t(n);
            std::memcpy(frame.data(), source.data(), frame.size());
        });
        std::printf("generator %-10s %4ux%-4u %-9s %9.0f frames/s  %6.2f GB/s  (memcpy of the same bytes: %9.0f/s, ratio %.2f)\n", format, width,
                    height, increment ? "Increment" : "Off", frames, frames * frame.size() / 1e9, copies, frames / copies);
    }

    // Width, Height and TestPattern are set through the node map before BeginAcquisition, and each
    // image is released as soon as it arrives. The GB/s figure counts width times height bytes,
    // one per Mono8 pixel: 500 frames/s at 2048x1536 is about 1.57 GB/s.
    void Acquisition(CameraPtr& camera, int64_t width, int64_t height, const char* pattern)
    {
        GenApi::INodeMap& map = camera->GetNodeMap();
        dynamic_cast<GenApi::IInteger&>(*map.GetNode("Width")).SetValue(width);
        dynamic_cast<GenApi::IInteger&>(*map.GetNode("Height")).SetValue(height);
        dynamic_cast<GenApi::IEnumeration&>(*map.GetNode("TestPattern")).FromString(pattern);
        camera->BeginAcquisition();
        const double frames = Rate([&](uint64_t) { camera->GetNextImage(1000)->Release(); });
        camera->EndAcquisition();
        std::printf("SDK loop  Mono8      %4lldx%-4lld %-9s %9.0f frames/s  %6.2f GB/s  (GetNextImage + Release, unpaced)\n", (long long)width,
                    (long long)height, pattern, frames, frames * width * height / 1e9);
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_seconds = std::atof(argv[1]);
    Generator("Mono8", 2048, 1536, true);
    Generator("Mono8", 2048, 1536, false);
    Generator("Mono8", 640, 480, true);
    Generator("Mono12p", 2048, 1536, true);
    Generator("Mono16", 2048, 1536, true);
    Generator("RGB8", 2048, 1536, true);

    // Set before System::GetInstance, so it is in place when the system is first reached and lists
    // its cameras.
    setenv("OSTREL_SIM_CAMERAS", "1", 1);
    SystemPtr system = System::GetInstance();
    CameraList cameras = system->GetCameras();
    CameraPtr camera = cameras.GetByIndex(0);
    camera->Init();
    Acquisition(camera, 2048, 1536, "Increment");
    Acquisition(camera, 2048, 1536, "Off");
    Acquisition(camera, 640, 480, "Increment");
    // Teardown runs in reverse order: de-initialise the camera, then drop this handle and the
    // list's references, and only then release the system.
    camera->DeInit();
    camera = nullptr;
    cameras.Clear();
    system->ReleaseInstance();
    return 0;
}
