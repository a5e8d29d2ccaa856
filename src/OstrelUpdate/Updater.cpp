/*
 * Installs a firmware file on a camera through GenICam file access and, unless told not to,
 * restarts the camera and checks the version it comes back with. RunCommandLine parses the
 * arguments and calls Update. Update checks the file, finds and opens the camera, compares the
 * model, writes the file in chunks through FileAccess, closes it so the camera checks it, and then
 * waits in VersionAfterRestart. Every failure inside is a thrown Stop carrying the exit result,
 * which RunCommandLine turns, like a library exception, into an error message and a result code.
 */
#include "Updater.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "Ostrel.h"
#include "WaitInterruption.h"
#include "core/FirmwareImage.h"

namespace OstrelUpdate
{
    namespace
    {
        using namespace Ostrel;
        using namespace Ostrel::GenApi;
        typedef std::chrono::steady_clock Clock;

        /** An update that cannot go on, with its result and why. */
        struct Stop
        {
            // This is the process result, one of the k constants that RunCommandLine returns.
            int result;
            std::string why;
        };

        // How often the waiting thread's interruption check runs while the updater works.
        constexpr auto kCheckInterval = std::chrono::milliseconds(WaitInterruption::IntervalMs);

        /** Throws Stop when the thread that runs the update was interrupted (Ctrl-C in Python). */
        class InterruptionCheck
        {
          public:
            // Reads the interruption flag at most once per kCheckInterval, so calling this on
            // every chunk or loop turn stays cheap.
            void operator()()
            {
                const Clock::time_point now = Clock::now();
                if (now - m_last < kCheckInterval)
                    return;
                m_last = now;
                if (WaitInterruption::Requested())
                    throw Stop{kCancelled, "the update was interrupted; the camera keeps the firmware it runs"};
            }

          private:
            // The clock starts at construction, so the first real check comes one interval after
            // the update began.
            Clock::time_point m_last = Clock::now();
        };

        std::vector<uint8_t> ReadFirmwareFile(const std::string& path)
        {
            struct stat info;
            // A missing or unreadable path stops with kBadFile and the system's reason.
            if (stat(path.c_str(), &info) != 0)
                throw Stop{kBadFile, "cannot read the firmware file '" + path + "': " + std::strerror(errno)};
            if (!S_ISREG(info.st_mode))
                throw Stop{kBadFile, "'" + path + "' is not a file"};
            // The limit is the header plus the largest payload, so an oversized file is refused
            // before a buffer of its size is allocated.
            if (uint64_t(info.st_size) > Firmware::kHeaderSize + Firmware::kMaxPayload)
                throw Stop{kBadFile, "'" + path + "' is " + std::to_string(info.st_size) + " bytes, larger than any firmware file"};
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> data(size_t(info.st_size));
            // Reading fails when fewer bytes can be read than stat reported, e.g. a file that
            // shrank in between.
            if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
                throw Stop{kBadFile, "cannot read the firmware file '" + path + "'"};
            return data;
        }

        // Any required feature that is missing means the camera cannot be updated this way, hence
        // kCameraFailed.
        template <class Ptr>
        Ptr Node(INodeMap& nodeMap, const char* name, const std::string& camera)
        {
            Ptr node = nodeMap.GetNode(name);
            if (!node.IsValid())
                throw Stop{kCameraFailed, "camera " + camera + " has no " + name + ": it cannot take firmware through file access"};
            return node;
        }

        /** The camera's file access, driven as the GenICam file access features describe it. */
        class FileAccess
        {
          public:
            // Every feature except FileOperationMessage is required. The selector is set to
            // Firmware here, once, so each later operation acts on the firmware file.
            FileAccess(INodeMap& nodeMap, const std::string& camera)
                : m_camera(camera),
                  m_selector(Node<CEnumerationPtr>(nodeMap, "FileSelector", camera)),
                  m_operation(Node<CEnumerationPtr>(nodeMap, "FileOperationSelector", camera)),
                  m_mode(Node<CEnumerationPtr>(nodeMap, "FileOpenMode", camera)),
                  m_buffer(Node<CRegisterPtr>(nodeMap, "FileAccessBuffer", camera)),
                  m_offset(Node<CIntegerPtr>(nodeMap, "FileAccessOffset", camera)),
                  m_length(Node<CIntegerPtr>(nodeMap, "FileAccessLength", camera)),
                  m_execute(Node<CCommandPtr>(nodeMap, "FileOperationExecute", camera)),
                  m_status(Node<CEnumerationPtr>(nodeMap, "FileOperationStatus", camera)),
                  m_result(Node<CIntegerPtr>(nodeMap, "FileOperationResult", camera)),
                  m_message(nodeMap.GetNode("FileOperationMessage"))
            {
                if (!m_selector->GetEntryByName("Firmware"))
                    throw Stop{kCameraFailed, "camera " + camera + " has no firmware file (FileSelector has no entry Firmware)"};
                m_selector->FromString("Firmware");
            }

            // A chunk must fit both the buffer register and the largest length the camera accepts;
            // e.g. a 1024-byte buffer with a maximum length of 512 gives 512.
            int64_t ChunkSize() { return std::min(m_buffer->GetLength(), m_length->GetMax()); }

            /** Runs an operation; with why it failed when it did. */
            bool Run(const char* operation, std::string& why)
            {
                m_operation->FromString(operation);
                m_execute->Execute();
                // Execute runs the selected operation and its outcome is read back from the status
                // feature; any status text other than Success fails.
                if (m_status->ToString() == "Success")
                    return true;
                why = std::string(operation) + " failed (" + m_status->ToString().c_str() + ")";
                if (m_message.IsValid() && !m_message->GetValue().empty())
                    why += ": " + std::string(m_message->GetValue().c_str());
                return false;
            }

            void Open()
            {
                m_mode->FromString("Write");
                std::string why;
                if (!Run("Open", why))
                    throw Stop{kCameraFailed, "camera " + m_camera + " did not open its firmware file: " + why};
            }

            void Write(const uint8_t* data, int64_t offset, int64_t length)
            {
                // The register is always written at its full length, padded with zeros past the
                // data. The length feature tells the camera how many of those bytes count.
                std::vector<uint8_t> block(size_t(m_buffer->GetLength()), 0);
                std::copy_n(data, length, block.begin());
                m_buffer->Set(block.data(), int64_t(block.size()));
                m_offset->SetValue(offset);
                m_length->SetValue(length);
                std::string why;
                // The camera must report exactly the length it was given, so a short write fails
                // even when the status is Success.
                if (!Run("Write", why) || m_result->GetValue() != length)
                    throw Stop{kCameraFailed, "camera " + m_camera + " did not take the firmware at byte " + std::to_string(offset) +
                                                  (why.empty() ? std::string() : ": " + why)};
            }

            /** Closes the file: the camera checks what it got. */
            bool Close(std::string& why) { return Run("Close", why); }

          private:
            std::string m_camera;
            CEnumerationPtr m_selector, m_operation, m_mode;
            CRegisterPtr m_buffer;
            CIntegerPtr m_offset, m_length;
            CCommandPtr m_execute;
            CEnumerationPtr m_status;
            CIntegerPtr m_result;
            CStringPtr m_message;
        };

        CameraPtr FindCamera(SystemPtr& system, const UpdateRequest& request)
        {
            CameraList cameras = system->GetCameras();
            // The parser lets only one of serial and device ID be set, so whichever is set chooses
            // the lookup.
            CameraPtr camera = request.serial.empty() ? cameras.GetByDeviceID(request.deviceId) : cameras.GetBySerial(request.serial);
            cameras.Clear();
            return camera;
        }

        std::string TextOf(INodeMap& nodeMap, const char* name)
        {
            CStringPtr node = nodeMap.GetNode(name);
            // A missing feature gives an empty text, which then fails the model comparison or
            // shows as an empty version.
            return node.IsValid() ? std::string(node->GetValue().c_str()) : std::string();
        }

        /** Opens the camera again after its restart and reads its firmware version. */
        std::string VersionAfterRestart(SystemPtr& system, const UpdateRequest& request, CameraPtr& old, const Reporter& report,
                                        InterruptionCheck& interrupted)
        {
            // Polls every 20 ms until the camera is back or the timeout passes. The progress
            // percent is the share of the timeout used, e.g. 2.5 s of 10 s gives 25, capped at 99.
            const Clock::time_point start = Clock::now();
            const auto timeout = std::chrono::duration<double>(request.timeoutSeconds);
            bool gone = false;
            for (;;)
            {
                const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                // The message truncates the timeout, so 2.5 s reads as 2 s.
                if (elapsed > request.timeoutSeconds)
                    throw Stop{kNotBack, "the camera did not come back within " + std::to_string(int(request.timeoutSeconds)) +
                                             " s of its restart"};
                if (!report.Progress("Restarting", uint32_t(std::min(99.0, 100.0 * elapsed / timeout.count()))))
                    throw Stop{kCancelled, "cancelled while the camera restarts; it may already run the new firmware"};
                interrupted();
                // The camera first goes away, then comes back as a new device.
                if (!gone)
                    gone = !old->IsValid();
                if (gone)
                {
                    CameraPtr camera = FindCamera(system, request);
                    // Both the handle and the camera must be valid; otherwise the loop waits and
                    // looks again.
                    if (camera.IsValid() && camera->IsValid())
                    {
                        // The camera is opened only long enough to read its version, and is closed
                        // again before returning.
                        camera->Init();
                        const std::string version = TextOf(camera->GetNodeMap(), "DeviceFirmwareVersion");
                        camera->DeInit();
                        return version;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }

        int Update(const UpdateRequest& request, const Reporter& report)
        {
            InterruptionCheck interrupted;
            // The file is read and checked before any camera is touched, so a bad file fails
            // without opening one.
            const std::vector<uint8_t> file = ReadFirmwareFile(request.file);
            Firmware::Header header;
            std::string problem;
            if (!Firmware::Check(file.data(), file.size(), header, problem))
                throw Stop{kBadFile, "'" + request.file + "': " + problem};
            if (!report.Progress("Checking", 0))
                throw Stop{kCancelled, "cancelled; the camera keeps its firmware"};

            SystemPtr system = System::GetInstance();
            CameraPtr camera = FindCamera(system, request);
            const std::string name = request.serial.empty() ? request.deviceId : request.serial;
            if (!camera.IsValid())
                throw Stop{kNoCamera, "no camera " + name + " is connected"};
            if (camera->IsStreaming())
                throw Stop{kCameraFailed, "camera " + name + " is acquiring; end its acquisition first"};
            // On the normal paths, only a camera initialised here is de-initialised; one the
            // program had initialised stays initialised.
            const bool initialisedHere = !camera->IsInitialized();
            if (initialisedHere)
                camera->Init();
            INodeMap& nodeMap = camera->GetNodeMap();
            const std::string model = TextOf(nodeMap, "DeviceModelName");
            const std::string running = TextOf(nodeMap, "DeviceFirmwareVersion");
            // The header's model must equal the camera's DeviceModelName exactly. A camera without
            // that feature reads as empty and never matches a non-empty model.
            if (model != header.model)
                throw Stop{kBadFile, "'" + request.file + "' is firmware for the model '" + header.model + "'; camera " + name + " is a '" +
                                         model + "'"};
            report.Message("camera " + name + " (" + model + ") runs firmware " + running + "; the file holds firmware " + header.version);
            // A check-only run ends here, after the model comparison, with nothing written.
            if (request.checkOnly)
            {
                if (initialisedHere)
                    camera->DeInit();
                report.Progress("Checking", 100);
                return kDone;
            }

            FileAccess access(nodeMap, name);
            access.Open();
            const int64_t chunk = access.ChunkSize();
            std::string why;
            try
            {
                for (int64_t offset = 0; offset < int64_t(file.size()); offset += chunk)
                {
                    interrupted();
                    // The last chunk is whatever is left; e.g. a 1000-byte file with 384-byte
                    // chunks is written as 384, 384 and 232 bytes.
                    const int64_t length = std::min<int64_t>(chunk, int64_t(file.size()) - offset);
                    access.Write(file.data() + offset, offset, length);
                    // This is the percent of bytes written so far; after the second chunk above,
                    // 100 * 768 / 1000 = 76.
                    if (!report.Progress("Writing", uint32_t(100 * (offset + length) / int64_t(file.size())), uint64_t(offset + length), file.size()))
                        throw Stop{kCancelled, "cancelled while writing; the camera keeps its firmware"};
                }
            }
            catch (...)
            {
                // Closing a part of a file makes the camera refuse it: nothing is installed.
                access.Close(why);
                throw;
            }
            // A failed close here stops with kCameraFailed and the camera's reason, after the
            // whole file was sent.
            if (!access.Close(why))
                throw Stop{kCameraFailed, "camera " + name + " refused the firmware: " + why};
            report.Message("camera " + name + " checked and took firmware " + header.version);
            if (!request.reset)
            {
                if (initialisedHere)
                    camera->DeInit();
                report.Message("camera " + name + " runs it after its next restart (DeviceReset)");
                return kDone;
            }

            // Without DeviceReset the firmware is already taken but cannot be started from here.
            CCommandPtr reset = nodeMap.GetNode("DeviceReset");
            if (!reset.IsValid())
                throw Stop{kCameraFailed, "camera " + name + " cannot restart (no DeviceReset); restart it by hand to run the new firmware"};
            report.Message("restarting camera " + name);
            reset->Execute();
            // Waits for the camera to drop off and come back, then returns the version it reports.
            const std::string version = VersionAfterRestart(system, request, camera, report, interrupted);
            // The old connection died with the restart; its resources go now.
            camera->DeInit();
            // The version the camera reports must equal the header's version text exactly.
            if (version != header.version)
                throw Stop{kNotBack, "camera " + name + " came back with firmware " + version + ", not " + header.version};
            report.Progress("Verifying", 100);
            report.Message("camera " + name + " now runs firmware " + version);
            return kDone;
        }
    } // namespace

    // Turns the arguments into a result code: a parse error gives kBadCommandLine, and help gives
    // kDone without touching any camera.
    int RunCommandLine(const std::vector<std::string>& items, const Reporter& report)
    {
        UpdateRequest request;
        std::string error;
        if (!ParseCommandLine(items, request, error))
        {
            report.Error("ostrel-update: " + error + " (--help tells how to use it)");
            return kBadCommandLine;
        }
        if (request.help)
        {
            for (const std::string& line : UsageLines())
                report.Message(line);
            return kDone;
        }
        try
        {
            // Stop is caught first for its own result. Library and standard exceptions map to
            // kCameraFailed, and any other exception leaves this function.
            return Update(request, report);
        }
        catch (const Stop& stop)
        {
            report.Error("ostrel-update: " + stop.why);
            return stop.result;
        }
        catch (const Ostrel::Exception& e)
        {
            report.Error(std::string("ostrel-update: ") + e.GetErrorMessage());
            return kCameraFailed;
        }
        catch (const std::exception& e)
        {
            report.Error(std::string("ostrel-update: ") + e.what());
            return kCameraFailed;
        }
    }
} // namespace OstrelUpdate
