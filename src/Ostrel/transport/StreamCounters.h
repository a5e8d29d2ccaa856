#ifndef OSTREL_TRANSPORT_STREAMCOUNTERS_H
#define OSTREL_TRANSPORT_STREAMCOUNTERS_H

#include <atomic>
#include <cstdint>

namespace Ostrel
{
    namespace Transport
    {
        /**
         * What happened to the frames of a stream's current or last acquisition, as the stream's
         * transport-layer node map reports it. Started = received + lost at every moment;
         * received = delivered + dropped + still queued, and nothing is queued once the
         * acquisition has ended.
         */
        struct StreamCounters
        {
            std::atomic<uint64_t> started{0};    // frames the device produced
            std::atomic<uint64_t> received{0};   // ... that landed in a buffer
            std::atomic<uint64_t> delivered{0};  // ... handed to the program
            std::atomic<uint64_t> dropped{0};    // ... discarded before being handed out
            std::atomic<uint64_t> lost{0};       // ... for which no buffer was free
            std::atomic<uint64_t> incomplete{0}; // ... that arrived with data missing

            void Reset()
            {
                for (std::atomic<uint64_t>* counter : {&started, &received, &delivered, &dropped, &lost, &incomplete})
                    counter->store(0);
            }
        };
    } // namespace Transport
} // namespace Ostrel

#endif
