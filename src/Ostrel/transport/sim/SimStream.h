#ifndef OSTREL_TRANSPORT_SIM_SIMSTREAM_H
#define OSTREL_TRANSPORT_SIM_SIMSTREAM_H

// The simulated camera's one data stream: while it runs, a thread of its own follows the
// model's schedule, takes a buffer for each frame, fills it with the frame generator and
// delivers it.

#include <mutex>
#include <string>
#include <thread>

#include "transport/Producer.h"
#include "transport/sim/SimCameraModel.h"

namespace Ostrel
{
    namespace Transport
    {
        class SimStream : public IDataStream
        {
          public:
            explicit SimStream(SimCameraModel& model) : m_model(model) {}
            ~SimStream() override;

            std::string Id() const override;
            uint64_t PayloadSize() override;
            void Start(IBufferSink& sink) override;
            void Stop() override;

          private:
            void Run(IBufferSink& sink);

            SimCameraModel& m_model;
            std::mutex m_mutex; // serialises Start and Stop
            std::thread m_thread;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
