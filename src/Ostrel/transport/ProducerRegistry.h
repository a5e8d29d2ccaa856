#ifndef OSTREL_TRANSPORT_PRODUCERREGISTRY_H
#define OSTREL_TRANSPORT_PRODUCERREGISTRY_H

// The transport layers the SDK knows, in one table that the system reads: a transport is added
// here and nowhere else. Each entry says whether its transport is enabled in this process (by
// its setting) and makes its producer.

#include <memory>
#include <vector>

#include "transport/Producer.h"

namespace Ostrel
{
    namespace Transport
    {
        struct ProducerRegistration
        {
            /** The transport's name, for messages. */
            const char* name;
            /**
             * Whether the transport is enabled now.
             *
             * @throws Exception when its setting is malformed.
             */
            bool (*enabled)();
            /** Makes the producer of an enabled transport. */
            std::unique_ptr<IProducer> (*create)();
        };

        /** Every known transport, in the order the system lists their interfaces. */
        const std::vector<ProducerRegistration>& RegisteredProducers();

        /** The producers of the transports enabled now, made in the registry's order. */
        std::vector<std::unique_ptr<IProducer> > CreateEnabledProducers();
    } // namespace Transport
} // namespace Ostrel

#endif
