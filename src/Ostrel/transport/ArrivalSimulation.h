#ifndef OSTREL_TRANSPORT_ARRIVALSIMULATION_H
#define OSTREL_TRANSPORT_ARRIVALSIMULATION_H

// What a producer that can make devices come and go on demand offers besides IProducer: the
// simulated cameras do, for users and tests that exercise arrival and removal; real transports
// do not. The SDK asks a producer for it with dynamic_cast.

#include <string>

namespace Ostrel
{
    namespace Transport
    {
        class IArrivalSimulation
        {
          public:
            /**
             * Makes a new device arrive on an interface; the producer's listener hears of it.
             *
             * @return Its device identifier.
             */
            virtual std::string SimulateArrival(const std::string& interfaceId) = 0;

            /** Makes a device leave, as if unplugged; an open device is lost first, then the listener hears of it. */
            virtual void SimulateRemoval(const std::string& deviceId) = 0;

          protected:
            ~IArrivalSimulation() = default;
        };
    } // namespace Transport
} // namespace Ostrel

#endif
