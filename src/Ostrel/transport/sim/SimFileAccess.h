#ifndef OSTREL_TRANSPORT_SIM_SIMFILEACCESS_H
#define OSTREL_TRANSPORT_SIM_SIMFILEACCESS_H

// The simulated camera's file access, as the GenICam file access features drive it
// (FileSelector, FileOperationSelector, FileOpenMode, FileAccessBuffer, FileAccessOffset,
// FileAccessLength, FileOperationExecute, FileOperationStatus, FileOperationResult, FileSize)
// with two files:
//   UserFile1  a file the camera keeps across being opened and closed (up to 64 KiB): read,
//              write (Write mode starts it empty, ReadWrite keeps it), delete
//   Firmware   written only: closing it after writing checks it as an Ostrel firmware file for
//              this camera's model; a good one is installed at the next DeviceReset, a bad one
//              is refused and the camera keeps its firmware
// One file is open at a time. FileOperationMessage tells why an operation failed.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transport/RegisterBank.h"

namespace Ostrel
{
    namespace Transport
    {
        struct SimCameraMemory;

        class SimFileAccess
        {
          public:
            /** The bytes one read or write moves at most: the length of FileAccessBuffer. */
            static constexpr unsigned kBufferLength = 1024;
            /** The largest user file. */
            static constexpr size_t kUserFileMax = size_t(64) << 10;

            /**
             * Adds the file access registers to a camera's bank.
             *
             * @param memory    Where the user file and the firmware to install are kept.
             * @param modelName The camera's model, which a firmware file must name.
             */
            SimFileAccess(RegisterBank& registers, std::shared_ptr<SimCameraMemory> memory, std::string modelName);

          private:
            enum File : uint32_t
            {
                kUserFile1 = 0,
                kFirmware = 1,
                kFileCount = 2,
            };
            enum Operation : uint32_t
            {
                kOpen = 0,
                kClose = 1,
                kRead = 2,
                kWrite = 3,
                kDelete = 4,
            };
            enum Mode : uint32_t
            {
                kModeRead = 0,
                kModeWrite = 1,
                kModeReadWrite = 2,
            };
            enum Status : uint32_t
            {
                kSuccess = 0,
                kFailure = 1,
                kOverflow = 2,
            };

            /** Runs the selected operation; with m_mutex held. */
            void Execute();
            void Open();
            void Close();
            void Read();
            void Write();
            void Delete();
            /** Ends the operation as failed with why; with m_mutex held. */
            void Fail(const std::string& why, Status status = kFailure);
            /** The bytes of the selected file (the user file, or the firmware written so far). */
            std::vector<uint8_t>& Contents();
            size_t Limit() const;
            static const char* Name(uint32_t file);

            const std::shared_ptr<SimCameraMemory> m_memory;
            const std::string m_modelName;

            std::mutex m_mutex;
            uint32_t m_selector = kUserFile1;
            uint32_t m_operation = kOpen;
            uint32_t m_openMode = kModeRead;
            uint64_t m_offset = 0;
            uint64_t m_length = 0;
            std::array<uint8_t, kBufferLength> m_buffer{};
            uint32_t m_status = kSuccess;
            uint64_t m_result = 0;
            std::string m_message;
            bool m_open = false;
            uint32_t m_openFile = kUserFile1;
            uint32_t m_openFileMode = kModeRead;
            std::vector<uint8_t> m_firmware; // what was written into the firmware file since it was opened
        };
    } // namespace Transport
} // namespace Ostrel

#endif
