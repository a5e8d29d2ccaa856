/*
 * Serves the camera's file access registers. Settings select a file, an operation, a mode, an
 * offset and a length. A write to FileOperationExecute runs the selected operation against the
 * data buffer, and the status, result, message and size registers report the outcome. One file is
 * open at a time. The user file lives in the shared SimCameraMemory and so outlasts the model,
 * while a firmware image is gathered in m_firmware and is only checked and recorded as pending
 * when it is closed. Every register callback holds m_mutex, so operations run one at a time.
 */
#include "transport/sim/SimFileAccess.h"

#include <algorithm>
#include <cstring>

#include "OstrelException.h"
#include "core/FirmwareImage.h"
#include "transport/sim/SimCameraModel.h"
#include "transport/sim/SimRegisters.h"

namespace Ostrel
{
    namespace Transport
    {
        // These out-of-class definitions give the constexpr members storage, which pre-C++17 rules
        // need when the members are odr-used.
        constexpr unsigned SimFileAccess::kBufferLength;
        constexpr size_t SimFileAccess::kUserFileMax;

        namespace R = SimRegister;

        SimFileAccess::SimFileAccess(RegisterBank& r, std::shared_ptr<SimCameraMemory> memory, std::string modelName)
            : m_memory(std::move(memory)), m_modelName(std::move(modelName))
        {
            // A setting that takes any value below its bound; the camera's description bounds them too.
            auto setting = [this, &r](uint64_t address, auto* field, uint64_t bound, const char* feature) {
                r.AddInteger(
                    address, 4,
                    [this, field] {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        return int64_t(*field);
                    },
                    [this, field, bound, feature](int64_t v) {
                        // Rejects a value outside [0, bound) before taking the lock and leaves the
                        // setting unchanged. FileAccessLength takes at most kBufferLength, so one
                        // operation moves at most one buffer.
                        if (v < 0 || uint64_t(v) >= bound)
                            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER,
                                         (std::string(feature) + ": " + std::to_string(v) + " is not below " + std::to_string(bound)).c_str());
                        std::lock_guard<std::mutex> lock(m_mutex);
                        *field = static_cast<std::remove_pointer_t<decltype(field)> >(v);
                    });
            };
            setting(R::FileSelector, &m_selector, kFileCount, "FileSelector");
            setting(R::FileOperationSelector, &m_operation, kDelete + 1, "FileOperationSelector");
            setting(R::FileOpenMode, &m_openMode, kModeReadWrite + 1, "FileOpenMode");
            // Offsets reach up to UINT32_MAX, the range of the 4-byte register.
            setting(R::FileAccessOffset, &m_offset, uint64_t(UINT32_MAX) + 1, "FileAccessOffset");
            setting(R::FileAccessLength, &m_length, kBufferLength + 1, "FileAccessLength");
            // Reads as 0. Any value written runs the selected operation under the same lock as the
            // settings, so no setting can change midway.
            r.AddInteger(R::FileOperationExecute, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                Execute();
            });
            // These registers get only a getter.
            auto status = [this, &r](uint64_t address, auto get) {
                r.AddInteger(address, 4, [this, get] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(get());
                });
            };
            status(R::FileOperationStatus, [this] { return m_status; });
            status(R::FileOperationResult, [this] { return m_result; });
            // The size of the selected file, which need not be the open one.
            status(R::FileSize, [this] { return Contents().size(); });
            r.AddString(R::FileOperationMessage, R::FileOperationMessageLength, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_message;
            });
            // The buffer is copied whole in both directions; FileAccessLength decides how much of
            // it an operation uses.
            r.AddBytes(
                R::FileAccessBuffer, kBufferLength,
                [this](uint8_t* bytes) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    std::memcpy(bytes, m_buffer.data(), kBufferLength);
                },
                [this](const uint8_t* bytes) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    std::memcpy(m_buffer.data(), bytes, kBufferLength);
                });
        }

        const char* SimFileAccess::Name(uint32_t file)
        {
            // Any file other than the firmware is named UserFile1.
            return file == kFirmware ? "Firmware" : "UserFile1";
        }

        std::vector<uint8_t>& SimFileAccess::Contents()
        {
            // The firmware image stays in the model until Close checks it; the user file is the
            // one kept in memory across openings.
            return m_selector == kFirmware ? m_firmware : m_memory->userFile;
        }

        size_t SimFileAccess::Limit() const
        {
            // The firmware file may hold a header plus the largest payload.
            return m_selector == kFirmware ? Firmware::kHeaderSize + Firmware::kMaxPayload : kUserFileMax;
        }

        void SimFileAccess::Fail(const std::string& why, Status status)
        {
            // m_result keeps the 0 that Execute set.
            m_status = status;
            m_message = why;
        }

        void SimFileAccess::Execute()
        {
            // The outcome is cleared first, so the registers reflect only the last operation.
            m_status = kSuccess;
            m_result = 0;
            m_message.clear();
            switch (m_operation)
            {
            case kOpen:
                Open();
                break;
            case kClose:
                Close();
                break;
            case kRead:
                Read();
                break;
            case kWrite:
                Write();
                break;
            case kDelete:
                Delete();
                break;
            }
        }

        void SimFileAccess::Open()
        {
            // Only one file may be open. The message names the open file, not the selected one.
            if (m_open)
                return Fail(std::string(Name(m_openFile)) + " is open; close it first");
            if (m_selector == kFirmware && m_openMode != kModeWrite)
                return Fail("the firmware file can only be opened for writing");
            m_open = true;
            m_openFile = m_selector;
            m_openFileMode = m_openMode;
            // Opening the firmware always starts a new image. The user file is emptied only for
            // Write, so ReadWrite keeps its contents.
            if (m_selector == kFirmware)
                m_firmware.clear();
            else if (m_openMode == kModeWrite)
                m_memory->userFile.clear();
        }

        void SimFileAccess::Close()
        {
            // Close must name the file that is open.
            if (!m_open || m_openFile != m_selector)
                return Fail(std::string(Name(m_selector)) + " is not open");
            m_open = false;
            if (m_openFile != kFirmware)
                return;
            // The camera checks the firmware before it takes it; a bad file changes nothing.
            std::vector<uint8_t> written;
            // Swapping empties m_firmware whether the image is accepted or refused, so the next
            // Open starts from nothing and a refused image is dropped.
            written.swap(m_firmware);
            Firmware::Header header;
            std::string problem;
            if (!Firmware::Check(written.data(), written.size(), header, problem))
                return Fail("refused: " + problem);
            // The image must be for the model name given at construction.
            if (header.model != m_modelName)
                return Fail("refused: the firmware is for the model '" + header.model + "', not '" + m_modelName + "'");
            // Only the pending version changes, under the memory's own lock; the running
            // firmwareVersion stays as it is until DeviceReset.
            std::lock_guard<std::mutex> lock(m_memory->mutex);
            m_memory->pendingFirmwareVersion = header.version;
            m_result = written.size();
            m_message = "firmware " + header.version + " checked; it runs after DeviceReset";
        }

        void SimFileAccess::Read()
        {
            if (!m_open || m_openFile != m_selector || m_openFileMode == kModeWrite)
                return Fail(std::string(Name(m_selector)) + " is not open for reading");
            const std::vector<uint8_t>& contents = Contents();
            // An offset equal to the size is allowed and reads 0 bytes.
            if (m_offset > contents.size())
                return Fail("the offset " + std::to_string(m_offset) + " lies beyond the end of the file (" +
                            std::to_string(contents.size()) + " bytes)");
            // For a 100-byte file with offset 90 and length 32, 10 bytes are copied and the rest
            // of the buffer keeps what it held.
            const size_t count = std::min<size_t>(m_length, contents.size() - m_offset);
            std::copy_n(contents.begin() + std::ptrdiff_t(m_offset), count, m_buffer.begin());
            m_result = count;
        }

        void SimFileAccess::Write()
        {
            if (!m_open || m_openFile != m_selector || m_openFileMode == kModeRead)
                return Fail(std::string(Name(m_selector)) + " is not open for writing");
            std::vector<uint8_t>& contents = Contents();
            // A write may start at the end to append but not past it, so the file never has gaps.
            if (m_offset > contents.size())
                return Fail("the offset " + std::to_string(m_offset) + " would leave a gap after the end of the file (" +
                            std::to_string(contents.size()) + " bytes)");
            // Reported as kOverflow rather than the default status.
            if (m_offset + m_length > Limit())
                return Fail(std::string(Name(m_selector)) + " holds at most " + std::to_string(Limit()) + " bytes", kOverflow);
            // A 100-byte file written at offset 100 with length 16 grows to 116 bytes before the
            // copy.
            if (contents.size() < m_offset + m_length)
                contents.resize(m_offset + m_length);
            std::copy_n(m_buffer.begin(), m_length, contents.begin() + std::ptrdiff_t(m_offset));
            m_result = m_length;
        }

        void SimFileAccess::Delete()
        {
            // Only the user file can be deleted, and only while no file is open.
            if (m_selector == kFirmware)
                return Fail("the firmware file cannot be deleted");
            if (m_open)
                return Fail(std::string(Name(m_openFile)) + " is open; close it first");
            m_memory->userFile.clear();
        }
    } // namespace Transport
} // namespace Ostrel
