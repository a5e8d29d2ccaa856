#ifndef OSTREL_TRANSPORT_SIM_SIMCAMERAMODEL_H
#define OSTREL_TRANSPORT_SIM_SIMCAMERAMODEL_H

// A simulated camera with no transport inside: its registers (which the device serves through
// its control port), its settings and user sets, its device clock, and the schedule of its
// frames (acquisition modes, triggers, frame rate). The stream (SimStream) asks the model when
// the next frame is due and what it shows, and fills buffers; the device (SimDevice) puts model
// and stream behind the producer's interfaces. The camera's behaviour follows its description,
// SimCamera.xml.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

#include "transport/Producer.h"
#include "transport/RegisterBank.h"
#include "transport/sim/SimEvents.h"
#include "transport/sim/SimFileAccess.h"
#include "transport/sim/SimFrameGenerator.h"
#include "transport/sim/SimSettings.h"

namespace Ostrel
{
    namespace Transport
    {
        /** What a simulated camera keeps across being opened and closed: its flash memory. */
        struct SimCameraMemory
        {
            std::mutex mutex;
            SimSettings userSets[2];
            uint32_t userSetDefault = 0; // 0 Default, 1 UserSet0, 2 UserSet1
            std::string userId;
            std::vector<uint8_t> userFile;      // the file UserFile1 (SimFileAccess)
            std::string firmwareVersion;        // what runs
            std::string pendingFirmwareVersion; // checked and written, runs after DeviceReset
        };

        /** Who a simulated camera is. */
        struct SimCameraIdentity
        {
            std::string serialNumber;
            std::string vendorName;
            std::string modelName;
            std::string version;
            std::string firmwareVersion;
            uint32_t sensorWidth = 0;
            uint32_t sensorHeight = 0;
        };

        /** A frame the model decided to make: the stream takes a buffer for it, then begins it. */
        struct SimFrameOrder
        {
            uint64_t generation = 0;      // the acquisition it belongs to
            bool waitForConsumer = false; // unpaced: wait for a free buffer rather than lose the frame
        };

        class SimCameraModel
        {
          public:
            /** Where the camera sends its device events; called without the model's lock. */
            typedef std::function<void(uint64_t eventId, const std::string& eventName, const std::vector<uint8_t>& data)> EventSink;

            SimCameraModel(SimCameraIdentity identity, std::shared_ptr<SimCameraMemory> memory);

            const SimCameraIdentity& Identity() const { return m_identity; }

            /** The registers the control port reads and writes. */
            RegisterBank& Registers() { return m_registers; }

            /** Sets where device events go (once, before the registers are used). */
            void SetEventSink(EventSink sink) { m_eventSink = std::move(sink); }

            /**
             * Sends a device event when its notification is on; cheap when it is off. Called
             * without the model's lock.
             */
            void RaiseEvent(SimEvent event, uint64_t frameId, uint64_t timestamp);

            /** Whether any device event is on; lets the stream skip stamping events nobody gets. */
            bool SendsEvents() const { return m_eventsOn.load(std::memory_order_relaxed) != 0; }

            /** The device clock now (ns since the camera was opened or its clock reset). */
            uint64_t Now() const;

            /**
             * A frame was delivered: sends the AcquisitionEnd event when it was the last of a
             * SingleFrame or MultiFrame acquisition.
             */
            void FrameDone(const SimFrameOrder& order);

            /**
             * Who restarts the camera when DeviceReset is executed (its producer: the camera
             * goes away and comes back, running the firmware installed meanwhile).
             */
            void SetResetHandler(std::function<void()> handler);

            /** The bytes of one frame at the present settings. */
            uint64_t PayloadSize();

            /** A stream starts (true) or stops (false) following the schedule; stopping wakes it. */
            void SetStreamRunning(bool running);

            /** The camera is unplugged: it makes no more frames. */
            void Lose();

            /** Whether it was unplugged. */
            bool IsLost() const;

            /** Throws the error of an unplugged camera: its port and stream fail from then on. */
            [[noreturn]] void ThrowLost() const;

            /**
             * Waits until the next frame is due (acquiring, triggered or at its time); false when
             * the stream stops or the camera is lost.
             */
            bool WaitForFrame(SimFrameOrder& order);

            /**
             * No buffer was free for an ordered frame: true when it counts as made and lost (its
             * acquisition still runs), so the stream reports it.
             */
            bool FrameWithoutBuffer(const SimFrameOrder& order);

            /**
             * Makes an ordered frame: what it shows and the description of the delivered buffer
             * (the fill is the stream's). False when its acquisition has ended meanwhile: the
             * buffer goes back unfilled.
             */
            bool BeginFrame(const SimFrameOrder& order, SimFrameSetup& setup, FrameInfo& info);

          private:
            typedef std::chrono::steady_clock Clock;

            void AddRegisters();
            void AddImageFormatRegisters();
            void AddAcquisitionRegisters();
            void AddUserSetRegisters();
            void AddEventRegisters();
            void AddChunkRegisters();
            uint64_t DeviceClock() const; // with m_mutex held
            void RefuseWhileAcquiring(const char* feature) const;
            void SetBinning(bool horizontal, int64_t value);
            bool ReadyForFrame() const; // with m_mutex held
            void CountFrame();          // with m_mutex held

            const SimCameraIdentity m_identity;
            const std::shared_ptr<SimCameraMemory> m_memory;
            RegisterBank m_registers;
            SimFileAccess m_files;
            std::function<void()> m_resetHandler; // guarded by m_mutex

            mutable std::mutex m_mutex;
            std::condition_variable m_wake;
            SimSettings m_settings;
            uint32_t m_userSetSelector = 0;
            uint32_t m_tlParamsLocked = 0;
            uint64_t m_counterValue = 0; // Counter0: the frames started since it was reset
            Clock::time_point m_openedAt;
            Clock::time_point m_clockOrigin;
            uint64_t m_latchedTimestamp = 0;
            bool m_lost = false;
            bool m_streamStopping = true;

            // The running acquisition.
            bool m_acquiring = false;
            uint64_t m_generation = 0;
            SimSettings m_acquisitionSettings;
            uint64_t m_nextFrameId = 0;
            uint64_t m_framesMade = 0;
            bool m_acquisitionTriggered = false;
            bool m_announcingStart = false; // no frame before the acquisition's start event is out
            uint64_t m_pendingFrameTriggers = 0;
            Clock::time_point m_nextFrameTime;
            Clock::time_point m_rateWindowStart;
            uint64_t m_rateWindowFrames = 0;
            double m_resultingFrameRate = 0.0;
            bool m_endedByCount = false; // the last frame of SingleFrame or MultiFrame was made

            // Device events: the notifications, one bit per event, read without the lock by the stream.
            EventSink m_eventSink;
            uint32_t m_eventSelector = 0;
            std::atomic<uint32_t> m_eventsOn{0};
        };
    } // namespace Transport
} // namespace Ostrel

#endif
