/*
 * Simulates the device side of a camera. The constructor loads the power-up settings from memory
 * shared through a shared_ptr, then registers read and write hooks on a register bank for
 * identity, image format, acquisition, user sets, events and chunks; setters check their value and
 * throw through Refuse. The stream side calls WaitForFrame, which blocks on m_wake until a
 * trigger, the frame pacing, a stop or a loss decides. FrameWithoutBuffer or BeginFrame then
 * counts the frame, and BeginFrame also fills its setup and FrameInfo. m_generation tags each
 * acquisition so orders left from an earlier one are ignored, and events go to m_eventSink only
 * after m_mutex is released.
 */
#include "transport/sim/SimCameraModel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "OstrelException.h"
#include "transport/sim/SimPixelFormats.h"
#include "transport/sim/SimRegisters.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            namespace R = SimRegister;

            // Region rules shared by the region registers and SetBinning: a width of at least 16
            // in steps of 4, and a height of at least 8 in steps of 2.
            constexpr int64_t kMinWidth = 16, kWidthInc = 4, kMinHeight = 8, kHeightInc = 2;
            // Returned by three read-only registers at DeviceSFNCVersionMajor, +4 and +8.
            constexpr uint32_t kSfncVersion[3] = {2, 7, 0};

            // Throws an invalid-parameter error whose message is "feature: why"; being noreturn,
            // callers need no code after it.
            [[noreturn]] void Refuse(const char* feature, const std::string& why)
            {
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, (std::string(feature) + ": " + why).c_str());
            }

            // Inclusive on both ends: for example, 0 to 1 accepts 0 and 1 and refuses 2 or -1.
            void CheckRange(const char* feature, int64_t value, int64_t min, int64_t max)
            {
                if (value < min || value > max)
                    Refuse(feature, std::to_string(value) + " is outside " + std::to_string(min) + " to " + std::to_string(max));
            }

            void CheckRange(const char* feature, double value, double min, double max)
            {
                // Written as a negated conjunction so that NaN, which fails every comparison, is
                // refused instead of passing.
                if (!(value >= min && value <= max))
                    Refuse(feature, std::to_string(value) + " is outside " + std::to_string(min) + " to " + std::to_string(max));
            }

            int64_t RoundDown(int64_t value, int64_t increment)
            {
                // Integer division truncates toward zero, so non-negative values round down: 37
                // with increment 4 gives 36. A negative value rounds up toward zero, so -3 gives
                // 0.
                return value / increment * increment;
            }
        } // namespace

        // ---------------------------------------------------------------------------------------

        SimCameraModel::SimCameraModel(SimCameraIdentity identity, std::shared_ptr<SimCameraMemory> memory)
            : m_identity(std::move(identity)),
              m_memory(std::move(memory)),
              m_registers("Simulated camera " + m_identity.serialNumber),
              m_files(m_registers, m_memory, m_identity.modelName),
              m_openedAt(Clock::now()),
              m_clockOrigin(m_openedAt)
        {
            // Power-up: the user set chosen by UserSetDefault.
            {
                // The memory's own mutex guards it, because the memory is shared through a
                // shared_ptr and is not covered by m_mutex.
                std::lock_guard<std::mutex> lock(m_memory->mutex);
                const uint32_t set = m_memory->userSetDefault;
                // A userSetDefault of 0 means the factory settings for this sensor size; 1 and 2
                // pick userSets[0] and userSets[1].
                m_settings = set == 0 ? SimSettings::Factory(m_identity.sensorWidth, m_identity.sensorHeight) : m_memory->userSets[set - 1];
            }
            AddRegisters();
            AddImageFormatRegisters();
            AddAcquisitionRegisters();
            AddUserSetRegisters();
            AddEventRegisters();
            AddChunkRegisters();
        }

        // Nanoseconds since m_clockOrigin, which TimestampReset moves, so the caller must hold
        // m_mutex, as Now does.
        uint64_t SimCameraModel::DeviceClock() const
        {
            return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_clockOrigin).count());
        }

        void SimCameraModel::RefuseWhileAcquiring(const char* feature) const
        {
            // TLParamsLocked, once set by the host, refuses changes even while no acquisition
            // runs.
            if (m_acquiring || m_tlParamsLocked != 0)
                OSTREL_THROW(OSTREL_ERR_BUSY, (std::string(feature) + " cannot change while the camera acquires").c_str());
        }

        // ---------------------------------------------------------------------------------------
        // Registers. Every hook runs with m_mutex held.

        void SimCameraModel::AddRegisters()
        {
            RegisterBank& r = m_registers;
            const SimCameraIdentity& id = m_identity;
            // Each identity string is copied into its getter and has no setter, so these registers
            // are read-only and fixed at construction.
            auto text = [this](uint64_t address, std::string value) {
                m_registers.AddString(address, R::TextLength, [value] { return value; });
            };
            text(R::DeviceVendorName, id.vendorName);
            text(R::DeviceModelName, id.modelName);
            text(R::DeviceVersion, id.version);
            text(R::DeviceFirmwareVersion, id.firmwareVersion);
            text(R::DeviceSerialNumber, id.serialNumber);
            // The user ID lives in the shared memory, not in the model, so its hooks capture the
            // memory and lock memory->mutex instead of m_mutex.
            std::shared_ptr<SimCameraMemory> memory = m_memory;
            r.AddString(
                R::DeviceUserID, R::TextLength,
                [memory] {
                    std::lock_guard<std::mutex> lock(memory->mutex);
                    return memory->userId;
                },
                [memory](const std::string& value) {
                    std::lock_guard<std::mutex> lock(memory->mutex);
                    memory->userId = value;
                });
            // i = 0, 1, 2 map to consecutive 4-byte registers holding 2, 7 and 0.
            for (int i = 0; i < 3; ++i)
                r.AddInteger(R::DeviceSFNCVersionMajor + 4 * i, 4, [i] { return int64_t(kSfncVersion[i]); });
            r.AddFloat(R::DeviceTemperature, [this] {
                // Warms up over the first minutes after power-up, and a little more while acquiring.
                std::lock_guard<std::mutex> lock(m_mutex);
                const double uptime = std::chrono::duration<double>(Clock::now() - m_openedAt).count();
                // At power-up this gives 38.0; after 300 s, 38 + 6 × (1 − e⁻¹) ≈ 41.8; it tends to
                // 44, or 45.5 while acquiring.
                return 38.0 + 6.0 * (1.0 - std::exp(-uptime / 300.0)) + (m_acquiring ? 1.5 : 0.0);
            });
            // A command register: reads give 0, and any write stores the current device clock for
            // TimestampLatchValue to return.
            r.AddInteger(R::TimestampLatch, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_latchedTimestamp = DeviceClock();
            });
            r.AddInteger(R::TimestampReset, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Later DeviceClock readings, and with them frame, chunk and event timestamps,
                // restart from zero.
                m_clockOrigin = Clock::now();
            });
            r.AddInteger(R::TimestampLatchValue, 8, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return int64_t(m_latchedTimestamp);
            });
            r.AddInteger(R::DeviceReset, 4, [] { return int64_t(0); }, [this](int64_t) {
                // The handler is copied under the lock and called after the lock is released, so
                // it runs without m_mutex held and may call back into the model.
                std::function<void()> reset;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    reset = m_resetHandler;
                }
                // Without a handler set through SetResetHandler, the write fails with
                // NOT_AVAILABLE.
                if (!reset)
                    OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, "DeviceReset: this camera cannot restart");
                reset();
            });
        }

        // Caller holds m_mutex. Example, horizontal, sensor 1920, width 800 and offset 400 at
        // binning 2, changed to 4: max = 480, the size becomes 800 × 2 / 4 = 400, and the offset
        // becomes 400 × 2 / 4 = 200. The offset is then clamped to RoundDown(480 − 400, 4) = 80.
        void SimCameraModel::SetBinning(bool horizontal, int64_t value)
        {
            const char* feature = horizontal ? "BinningHorizontal" : "BinningVertical";
            RefuseWhileAcquiring(feature);
            // Any other value is refused before any field changes, so a refused write leaves the
            // region untouched.
            if (value != 1 && value != 2 && value != 4)
                Refuse(feature, "the camera bins 1, 2 or 4 pixels, not " + std::to_string(value));
            uint32_t& binning = horizontal ? m_settings.region.binningHorizontal : m_settings.region.binningVertical;
            uint32_t& size = horizontal ? m_settings.region.width : m_settings.region.height;
            uint32_t& offset = horizontal ? m_settings.region.offsetX : m_settings.region.offsetY;
            const int64_t sensor = horizontal ? m_identity.sensorWidth : m_identity.sensorHeight;
            const int64_t minimum = horizontal ? kMinWidth : kMinHeight;
            const int64_t increment = horizontal ? kWidthInc : kHeightInc;
            // The region keeps its place on the sensor: size and offset scale with the binning.
            const int64_t max = sensor / value;
            int64_t newSize = RoundDown(int64_t(size) * binning / value, increment);
            newSize = std::min(max, std::max(minimum, newSize));
            int64_t newOffset = RoundDown(int64_t(offset) * binning / value, increment);
            // Clamping against max − newSize keeps offset + size within the binned sensor, and
            // newSize was already clamped to max.
            newOffset = std::min(RoundDown(max - newSize, increment), std::max<int64_t>(0, newOffset));
            // The old binning is written only now, because the scaling above still needs it.
            binning = uint32_t(value);
            size = uint32_t(newSize);
            offset = uint32_t(newOffset);
        }

        void SimCameraModel::AddImageFormatRegisters()
        {
            RegisterBank& r = m_registers;
            SimSettings& s = m_settings;
            // Wraps a getter so it reads m_settings under m_mutex and returns an int64_t.
            auto locked = [this](auto get) {
                return [this, get] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(get());
                };
            };
            // Sensor sizes come from the fixed identity, so their getters take no lock.
            r.AddInteger(R::SensorWidth, 4, [this] { return int64_t(m_identity.sensorWidth); });
            r.AddInteger(R::SensorHeight, 4, [this] { return int64_t(m_identity.sensorHeight); });
            // The region's four numbers follow one rule: within the binned sensor together with
            // their counterpart (a width with its offset), in steps of the axis's increment.
            struct RegionRegister
            {
                uint64_t address;
                const char* name;
                // Pointers to members let one hook serve all four region registers: it checks the
                // field against its counterpart on the same axis.
                uint32_t SimRegion::*value;
                uint32_t SimRegion::*counterpart;
                bool horizontal;
                int64_t minimum;
            };
            const RegionRegister regionRegisters[] = {
                {R::Width, "Width", &SimRegion::width, &SimRegion::offsetX, true, kMinWidth},
                {R::Height, "Height", &SimRegion::height, &SimRegion::offsetY, false, kMinHeight},
                {R::OffsetX, "OffsetX", &SimRegion::offsetX, &SimRegion::width, true, 0},
                {R::OffsetY, "OffsetY", &SimRegion::offsetY, &SimRegion::height, false, 0},
            };
            for (const RegionRegister& f : regionRegisters)
            {
                // s refers to m_settings, so reads and writes go to the live settings, not to an
                // acquisition's snapshot.
                r.AddInteger(f.address, 4, locked([&s, f] { return s.region.*f.value; }), [this, &s, f](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    RefuseWhileAcquiring(f.name);
                    const int64_t sensor = f.horizontal ? m_identity.sensorWidth / s.region.binningHorizontal
                                                        : m_identity.sensorHeight / s.region.binningVertical;
                    const int64_t increment = f.horizontal ? kWidthInc : kHeightInc;
                    // The upper bound is the binned sensor minus the counterpart. For example, a
                    // sensor width of 1920 at binning 2 with offsetX 100 allows a Width of 16 to
                    // 860; 858 is then refused because it is not a multiple of 4.
                    CheckRange(f.name, v, f.minimum, sensor - s.region.*f.counterpart);
                    if (v % increment != 0)
                        Refuse(f.name, "must be a multiple of " + std::to_string(increment));
                    // The counterpart needs no rescaling, because the bound above already kept the
                    // pair within the sensor.
                    s.region.*f.value = uint32_t(v);
                });
            }
            // Binning goes through SetBinning, which rescales the size and offset of that axis
            // together.
            r.AddInteger(R::BinningHorizontal, 4, locked([&s] { return s.region.binningHorizontal; }), [this](int64_t v) {
                std::lock_guard<std::mutex> lock(m_mutex);
                SetBinning(true, v);
            });
            r.AddInteger(R::BinningVertical, 4, locked([&s] { return s.region.binningVertical; }), [this](int64_t v) {
                std::lock_guard<std::mutex> lock(m_mutex);
                SetBinning(false, v);
            });
            r.AddInteger(R::PixelFormat, 4, locked([&s] { return s.pixelFormat; }), [this, &s](int64_t v) {
                std::lock_guard<std::mutex> lock(m_mutex);
                RefuseWhileAcquiring("PixelFormat");
                // The range is checked before the cast, so a negative or wider value cannot
                // truncate into a known format code.
                if (v < 0 || v > int64_t(UINT32_MAX) || FindSimPixelFormat(uint32_t(v)) == UNKNOWN_PIXELFORMAT)
                    Refuse("PixelFormat", "the camera does not send the format " + std::to_string(v));
                s.pixelFormat = uint32_t(v);
            });
            // Not blocked during acquisition: BeginFrame reads testPattern from the live settings
            // for each frame, and 1 sets setup.increment.
            r.AddInteger(R::TestPattern, 4, locked([&s] { return s.testPattern; }), [this, &s](int64_t v) {
                std::lock_guard<std::mutex> lock(m_mutex);
                CheckRange("TestPattern", v, 0, 1);
                s.testPattern = uint32_t(v);
            });
            // PayloadSize takes m_mutex itself, so wrapping it in locked would lock the
            // non-recursive mutex twice.
            r.AddInteger(R::PayloadSize, 4, [this] { return int64_t(PayloadSize()); });
            r.AddInteger(R::TLParamsLocked, 4, locked([this] { return m_tlParamsLocked; }), [this](int64_t v) {
                std::lock_guard<std::mutex> lock(m_mutex);
                CheckRange("TLParamsLocked", v, 0, 1);
                m_tlParamsLocked = uint32_t(v);
            });
        }

        void SimCameraModel::AddAcquisitionRegisters()
        {
            RegisterBank& r = m_registers;
            SimSettings& s = m_settings;
            // Registers a 4-byte integer backed by a field of m_settings. The flag chooses whether
            // writes are refused during acquisition, and notify_all lets WaitForFrame see a new
            // trigger or pacing setting at once.
            auto integer = [this, &r](uint64_t address, const char* feature, uint32_t* field, int64_t min, int64_t max, bool lockedDuringAcquisition) {
                r.AddInteger(
                    address, 4,
                    [this, field] {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        return int64_t(*field);
                    },
                    [this, feature, field, min, max, lockedDuringAcquisition](int64_t v) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        if (lockedDuringAcquisition)
                            RefuseWhileAcquiring(feature);
                        CheckRange(feature, v, min, max);
                        *field = uint32_t(v);
                        m_wake.notify_all();
                    });
            };
            auto real = [this, &r](uint64_t address, const char* feature, double* field, double min, double max) {
                r.AddFloat(
                    address,
                    [this, field] {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        return *field;
                    },
                    [this, feature, field, min, max](double v) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        CheckRange(feature, v, min, max);
                        *field = v;
                        m_wake.notify_all();
                    });
            };
            // Mode 1 ends after one frame and mode 2 after AcquisitionFrameCount frames, as
            // decided in CountFrame. Both are read from the snapshot taken at start, so they are
            // locked during acquisition.
            integer(R::AcquisitionMode, "AcquisitionMode", &s.acquisitionMode, 0, 2, true);
            integer(R::AcquisitionFrameCount, "AcquisitionFrameCount", &s.acquisitionFrameCount, 1, 65535, true);
            // Frame pacing and rate are read live by WaitForFrame, so they may change during
            // acquisition and apply to the next frame.
            integer(R::AcquisitionFrameRateEnable, "AcquisitionFrameRateEnable", &s.frameRateEnable, 0, 1, false);
            real(R::AcquisitionFrameRate, "AcquisitionFrameRate", &s.frameRate, 1.0, 1000.0);
            // Stored in nanoseconds (10 µs to 1 s); BeginFrame converts it to microseconds for
            // each frame.
            integer(R::ExposureTime, "ExposureTime", &s.exposureTimeNs, 10000, 1000000000, false);
            integer(R::TriggerSelector, "TriggerSelector", &s.triggerSelector, 0, kTriggerCount - 1, false);
            // Each trigger has its own registers at 4-byte steps from the base address;
            // TriggerSelector is stored, but these hooks do not use it.
            for (uint32_t t = 0; t < kTriggerCount; ++t)
            {
                integer(R::TriggerMode + 4 * t, "TriggerMode", &s.trigger[t].mode, 0, 1, false);
                integer(R::TriggerSource + 4 * t, "TriggerSource", &s.trigger[t].source, 0, 1, false);
                r.AddInteger(R::TriggerSoftware + 4 * t, 4, [] { return int64_t(0); }, [this, t](int64_t) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // A software trigger fires only a trigger that is on and listens to software.
                    if (!m_acquiring || m_settings.trigger[t].mode != 1 || m_settings.trigger[t].source != 0)
                        return;
                    // Frame-start triggers accumulate as a count, and WaitForFrame consumes one
                    // per frame; any other trigger only sets the flag that ReadyForFrame checks.
                    if (t == kTriggerFrameStart)
                        ++m_pendingFrameTriggers;
                    else
                        m_acquisitionTriggered = true;
                    m_wake.notify_all();
                });
            }
            // The two events are sent after the lock: their receiver may read the camera.
            r.AddInteger(R::AcquisitionStart, 4, [] { return int64_t(0); }, [this](int64_t) {
                uint64_t started;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // A second start during an acquisition is ignored and sends no event.
                    if (m_acquiring)
                        return;
                    m_acquiring = true;
                    // A new generation makes FrameWithoutBuffer, BeginFrame and FrameDone reject
                    // orders issued in the previous acquisition.
                    ++m_generation;
                    // Format, region, chunks and acquisition mode are fixed from this snapshot;
                    // exposure, gain, gamma, black level and test pattern stay live.
                    m_acquisitionSettings = m_settings;
                    m_nextFrameId = 0;
                    m_framesMade = 0;
                    m_acquisitionTriggered = false;
                    m_pendingFrameTriggers = 0;
                    // The first paced frame is due at once.
                    m_nextFrameTime = Clock::now();
                    m_rateWindowStart = m_nextFrameTime;
                    m_rateWindowFrames = 0;
                    m_endedByCount = false;
                    started = DeviceClock();
                    // ReadyForFrame stays false until the start event has gone out, so no frame
                    // and no frame event can come before it.
                    m_announcingStart = true;
                }
                // The first frame's events follow the start event, as on a real camera.
                RaiseEvent(kEventAcquisitionStart, 0, started);
                // m_mutex was released for the event and is taken again only to clear the flag and
                // wake WaitForFrame.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_announcingStart = false;
                m_wake.notify_all();
            });
            r.AddInteger(R::AcquisitionStop, 4, [] { return int64_t(0); }, [this](int64_t) {
                uint64_t frames, stopped;
                bool ended;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // An acquisition that ended by its frame count has sent its end already.
                    ended = m_acquiring;
                    m_acquiring = false;
                    // The number of frame IDs issued in this acquisition, frames without a buffer
                    // included.
                    frames = m_nextFrameId;
                    stopped = DeviceClock();
                    // Wakes a paced wait in WaitForFrame, whose predicate now sees that no frame
                    // is ready.
                    m_wake.notify_all();
                }
                if (ended)
                    RaiseEvent(kEventAcquisitionEnd, frames, stopped);
            });
            // Updated by CountFrame about once a second during acquisition.
            r.AddFloat(R::AcquisitionResultingFrameRate, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_resultingFrameRate;
            });
            r.AddFloat(
                R::Gain,
                [this] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return m_settings.gain;
                },
                [this](double v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    CheckRange("Gain", v, 0.0, 24.0);
                    m_settings.gain = v;
                });
            integer(R::BlackLevel, "BlackLevel", &s.blackLevel, 0, 1000, false);
            real(R::Gamma, "Gamma", &s.gamma, 0.25, 4.0);
        }

        void SimCameraModel::AddUserSetRegisters()
        {
            RegisterBank& r = m_registers;
            std::shared_ptr<SimCameraMemory> memory = m_memory;
            // Selector 0 is the factory Default set; 1 and 2 address userSets[0] and userSets[1].
            r.AddInteger(
                R::UserSetSelector, 4,
                [this] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(m_userSetSelector);
                },
                [this](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    CheckRange("UserSetSelector", v, 0, 2);
                    m_userSetSelector = uint32_t(v);
                });
            r.AddInteger(R::UserSetLoad, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                RefuseWhileAcquiring("UserSetLoad");
                if (m_userSetSelector == 0)
                {
                    m_settings = SimSettings::Factory(m_identity.sensorWidth, m_identity.sensorHeight);
                    return;
                }
                // m_mutex is taken before memory->mutex, both here and in UserSetSave; the
                // memory-only hooks take the memory lock alone.
                std::lock_guard<std::mutex> memoryLock(m_memory->mutex);
                // The whole settings are replaced, triggers and chunk settings included.
                m_settings = m_memory->userSets[m_userSetSelector - 1];
            });
            r.AddInteger(R::UserSetSave, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_userSetSelector == 0)
                    OSTREL_THROW(OSTREL_ERR_ACCESS_DENIED, "UserSetSave: the Default user set holds the factory settings and cannot be overwritten; select UserSet0 or UserSet1");
                std::lock_guard<std::mutex> memoryLock(m_memory->mutex);
                // The live settings are copied into the shared memory, where the constructor can
                // find them when this set is the default.
                m_memory->userSets[m_userSetSelector - 1] = m_settings;
            });
            r.AddInteger(
                R::UserSetDefault, 4,
                [memory] {
                    std::lock_guard<std::mutex> lock(memory->mutex);
                    return int64_t(memory->userSetDefault);
                },
                [memory](int64_t v) {
                    // The range is checked before locking; the choice is read only at
                    // construction, so it applies the next time a model is built on this memory.
                    CheckRange("UserSetDefault", v, 0, 2);
                    std::lock_guard<std::mutex> lock(memory->mutex);
                    memory->userSetDefault = uint32_t(v);
                });
        }

        void SimCameraModel::AddEventRegisters()
        {
            RegisterBank& r = m_registers;
            r.AddInteger(
                R::EventSelector, 4,
                [this] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(m_eventSelector);
                },
                [this](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    CheckRange("EventSelector", v, 0, kSimEventCount - 1);
                    m_eventSelector = uint32_t(v);
                });
            // m_eventsOn is an atomic bit mask, so these hooks and RaiseEvent need no m_mutex;
            // event e uses bit 1 << e, for example e = 2 uses the value 4.
            for (uint32_t e = 0; e < kSimEventCount; ++e)
                r.AddInteger(
                    R::EventNotification + 4 * e, 4, [this, e] { return int64_t((m_eventsOn.load() >> e) & 1u); },
                    [this, e](int64_t v) {
                        CheckRange("EventNotification", v, 0, 1);
                        if (v != 0)
                            m_eventsOn.fetch_or(1u << e);
                        else
                            m_eventsOn.fetch_and(~(1u << e));
                    });
            // Now locks only to read the clock, so the event is sent without m_mutex held.
            r.AddInteger(R::TestEventGenerate, 4, [] { return int64_t(0); }, [this](int64_t) { RaiseEvent(kEventTest, 0, Now()); });
        }

        void SimCameraModel::AddChunkRegisters()
        {
            RegisterBank& r = m_registers;
            SimSettings& s = m_settings;
            r.AddInteger(
                R::ChunkModeActive, 4,
                [this, &s] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(s.chunkModeActive);
                },
                [this, &s](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    RefuseWhileAcquiring("ChunkModeActive");
                    CheckRange("ChunkModeActive", v, 0, 1);
                    s.chunkModeActive = uint32_t(v);
                });
            r.AddInteger(
                R::ChunkSelector, 4,
                [this, &s] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(s.chunkSelector);
                },
                [this, &s](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    CheckRange("ChunkSelector", v, 0, kSimChunkCount - 1);
                    s.chunkSelector = uint32_t(v);
                });
            for (uint32_t c = 0; c < kSimChunkCount; ++c)
                r.AddInteger(
                    R::ChunkEnable + 4 * c, 4,
                    [this, &s, c] {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        // The Image chunk always reads as enabled, because its bit is forced into
                        // the mask.
                        return int64_t(((s.chunkEnabled | kSimImageChunkMask) >> c) & 1u);
                    },
                    [this, &s, c](int64_t v) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        RefuseWhileAcquiring("ChunkEnable");
                        CheckRange("ChunkEnable", v, 0, 1);
                        // Refused even when chunk mode is off, so the Image chunk bit can never be
                        // cleared.
                        if (c == kChunkImage && v == 0)
                            Refuse("ChunkEnable", "the Image chunk holds the image and is always sent in chunk mode");
                        if (v != 0)
                            s.chunkEnabled |= 1u << c;
                        else
                            s.chunkEnabled &= ~(1u << c);
                    });
            r.AddInteger(
                R::CounterValue, 8,
                [this] {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    return int64_t(m_counterValue);
                },
                [this](int64_t v) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Kept non-negative so that it fits the signed register on reads; CountFrame
                    // adds one per frame.
                    CheckRange("CounterValue", v, 0, INT64_MAX);
                    m_counterValue = uint64_t(v);
                });
            // Zeroes the counter; the next frame's chunk then reports 1, because CountFrame
            // increments before the chunk values are read.
            r.AddInteger(R::CounterReset, 4, [] { return int64_t(0); }, [this](int64_t) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_counterValue = 0;
            });
        }

        uint64_t SimCameraModel::Now() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return DeviceClock();
        }

        void SimCameraModel::RaiseEvent(SimEvent event, uint64_t frameId, uint64_t timestamp)
        {
            // Events that are turned off, or raised with no sink set, are dropped silently. Every
            // caller in this file calls this without m_mutex held.
            if ((m_eventsOn.load(std::memory_order_relaxed) & (1u << event)) == 0 || !m_eventSink)
                return;
            const SimEventKind& kind = SimEventKindOf(event);
            m_eventSink(kind.id, kind.name, SimEventData(event, frameId, timestamp));
        }

        void SimCameraModel::FrameDone(const SimFrameOrder& order)
        {
            uint64_t frames, ended;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Sends the end event that CountFrame deferred, but only for an acquisition that
                // ended by its frame count and that is still the current generation.
                if (!m_endedByCount || m_generation != order.generation)
                    return;
                // Cleared under the lock so that a repeated call cannot send a second end event.
                m_endedByCount = false;
                frames = m_nextFrameId;
                ended = DeviceClock();
            }
            RaiseEvent(kEventAcquisitionEnd, frames, ended);
        }

        uint64_t SimCameraModel::PayloadSize()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const PixelFormatEnums format = FindSimPixelFormat(m_settings.pixelFormat);
            // An unknown format gives a size of 0 instead of an error.
            if (format == UNKNOWN_PIXELFORMAT)
                return 0;
            const uint64_t image = SimFrameBytes(format, m_settings.region.width, m_settings.region.height);
            // Computed from the live settings, so the trailer covers the enabled chunks plus the
            // Image chunk.
            return image + (m_settings.chunkModeActive != 0 ? SimChunkTrailerBytes(m_settings.chunkEnabled | kSimImageChunkMask) : 0);
        }

        // ---------------------------------------------------------------------------------------
        // The schedule of frames, which the stream follows.

        void SimCameraModel::SetResetHandler(std::function<void()> handler)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resetHandler = std::move(handler);
        }

        void SimCameraModel::SetStreamRunning(bool running)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Once stopping, WaitForFrame returns false instead of waiting for a frame.
            m_streamStopping = !running;
            m_wake.notify_all();
        }

        void SimCameraModel::Lose()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Ends any acquisition without an end event, and lets WaitForFrame and BeginFrame
            // return false.
            m_lost = true;
            m_acquiring = false;
            m_wake.notify_all();
        }

        bool SimCameraModel::IsLost() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_lost;
        }

        void SimCameraModel::ThrowLost() const
        {
            OSTREL_THROW(OSTREL_ERR_IO, ("The simulated camera " + m_identity.serialNumber + " was removed").c_str());
        }

        bool SimCameraModel::ReadyForFrame() const
        {
            // Caller holds m_mutex. No frame is ready before the start event has been announced.
            if (!m_acquiring || m_announcingStart)
                return false;
            // Triggers are read from the live settings, so a trigger mode changed during
            // acquisition applies at once.
            const SimTriggerSettings& acquisitionTrigger = m_settings.trigger[kTriggerAcquisitionStart];
            if (acquisitionTrigger.mode == 1 && !m_acquisitionTriggered)
                return false;
            if (m_settings.trigger[kTriggerFrameStart].mode == 1)
                return m_pendingFrameTriggers > 0;
            return true;
        }

        void SimCameraModel::CountFrame()
        {
            ++m_nextFrameId;
            ++m_framesMade;
            ++m_counterValue;
            const uint32_t mode = m_acquisitionSettings.acquisitionMode;
            // For example, mode 2 with a count of 3 ends after the third frame; the end event
            // waits for FrameDone.
            if ((mode == 1 && m_framesMade >= 1) || (mode == 2 && m_framesMade >= m_acquisitionSettings.acquisitionFrameCount))
            {
                m_acquiring = false; // SingleFrame and MultiFrame end by themselves
                m_endedByCount = true;
            }
            // The resulting frame rate, over windows of about a second.
            ++m_rateWindowFrames;
            const Clock::time_point now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - m_rateWindowStart).count();
            if (elapsed >= 1.0)
            {
                // For example, 30 frames over 1.02 s gives about 29.4 frames per second; the value
                // stays unchanged until a full second has passed.
                m_resultingFrameRate = m_rateWindowFrames / elapsed;
                m_rateWindowStart = now;
                m_rateWindowFrames = 0;
            }
        }

        bool SimCameraModel::WaitForFrame(SimFrameOrder& order)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;)
            {
                // The outer wait ends only on a stop, a loss or a ready frame; a ready frame may
                // still be paced below.
                m_wake.wait(lock, [this] { return m_streamStopping || m_lost || ReadyForFrame(); });
                if (m_streamStopping || m_lost)
                    return false;
                const uint64_t generation = m_generation;
                const bool triggered = m_settings.trigger[kTriggerFrameStart].mode == 1;
                const bool paced = !triggered && m_settings.frameRateEnable != 0;
                // Each triggered frame consumes one pending software trigger.
                if (triggered)
                    --m_pendingFrameTriggers;
                else if (paced)
                {
                    // Real time: wait for the frame's moment; a change of the acquisition wakes early.
                    const Clock::time_point due = m_nextFrameTime;
                    // wait_until returns true if the predicate turned true before the due time,
                    // meaning a stop, loss, restart or lost readiness; the loop then decides
                    // again.
                    if (m_wake.wait_until(lock, due, [this, generation] {
                            return m_streamStopping || m_lost || m_generation != generation || !ReadyForFrame();
                        }))
                        continue;
                    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_settings.frameRate));
                    // The next frame is one period after this one, but never more than one period
                    // in the past. At 10 frames per second, a stream 1 s late thus gets one
                    // catch-up frame, not a burst of 10.
                    m_nextFrameTime = std::max(due + period, Clock::now() - period);
                }
                order.generation = generation;
                // Unpaced, the camera waits for the program rather than dropping frames.
                order.waitForConsumer = !triggered && !paced;
                return true;
            }
        }

        bool SimCameraModel::FrameWithoutBuffer(const SimFrameOrder& order)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // An order from an ended or earlier acquisition is not counted.
            if (!m_acquiring || m_generation != order.generation)
                return false;
            // Counting a frame that has no buffer still uses up its frame ID and counter value.
            CountFrame();
            return true;
        }

        bool SimCameraModel::BeginFrame(const SimFrameOrder& order, SimFrameSetup& setup, FrameInfo& info)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A stale or lost order makes no frame, and the caller gets false.
            if (!m_acquiring || m_generation != order.generation || m_lost)
                return false;
            const SimSettings& a = m_acquisitionSettings;
            setup.format = FindSimPixelFormat(a.pixelFormat);
            setup.region = a.region;
            setup.sensorWidth = m_identity.sensorWidth;
            setup.sensorHeight = m_identity.sensorHeight;
            // The live settings are read here, not the snapshot, so these apply frame by frame
            // during acquisition.
            setup.increment = m_settings.testPattern == 1;
            setup.lighting.exposureTimeUs = m_settings.exposureTimeNs / 1000.0;
            setup.lighting.gainDb = m_settings.gain;
            setup.lighting.gamma = m_settings.gamma;
            setup.lighting.blackLevelPercent = m_settings.blackLevel / 100.0;
            info.width = a.region.width;
            info.height = a.region.height;
            info.offsetX = a.region.offsetX;
            info.offsetY = a.region.offsetY;
            info.pixelFormat = setup.format;
            info.tlPixelFormat = SimPixelFormatCode(setup.format);
            info.tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
            info.tlPayloadType = OSTREL_TLPAYLOAD_TYPE_IMAGE;
            // Taken before CountFrame, so the first frame of an acquisition gets ID 0 and the
            // timestamp is the device clock.
            info.frameId = m_nextFrameId;
            info.timestamp = DeviceClock();
            // May end the acquisition by its frame count; this last frame is still returned and
            // described.
            CountFrame();
            setup.chunks = a.chunkModeActive != 0 ? (a.chunkEnabled | kSimImageChunkMask) : 0;
            if (setup.chunks != 0)
            {
                SimChunkValues& v = setup.chunkValues;
                v.timestamp = info.timestamp;
                v.frameId = info.frameId;
                v.exposureTimeUs = setup.lighting.exposureTimeUs;
                v.gainDb = setup.lighting.gainDb;
                v.blackLevelPercent = setup.lighting.blackLevelPercent;
                v.width = a.region.width;
                v.height = a.region.height;
                v.offsetX = a.region.offsetX;
                v.offsetY = a.region.offsetY;
                v.pixelFormat = SimPixelFormatCode(setup.format);
                // Read after CountFrame, so it already includes this frame.
                v.counterValue = m_counterValue;
                // The layout changes with the set of chunks, and only then.
                info.chunkLayoutId = setup.chunks;
            }
            return true;
        }
    } // namespace Transport
} // namespace Ostrel
