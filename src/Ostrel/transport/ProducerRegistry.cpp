/*
 * Holds the table of known transports and makes producers from it. CreateEnabledProducers walks
 * the table in order and makes a producer only for an entry whose enabled function returns true.
 */
#include "transport/ProducerRegistry.h"

#include "transport/gev/GevProducer.h"
#include "transport/sim/SimProducer.h"

namespace Ostrel
{
    namespace Transport
    {
        const std::vector<ProducerRegistration>& RegisteredProducers()
        {
            // A function-local static, so the table is built once, on first use, and kept for the
            // process.
            static const std::vector<ProducerRegistration> registry = {
                {"simulated cameras (OSTREL_SIM_CAMERAS)", &SimProducer::Enabled, &SimProducer::CreateFromEnvironment},
                {"GigE Vision and USB3 Vision cameras (OSTREL_GEV_INTERFACES, OSTREL_GEV_DEVICES)", &GevProducer::Enabled,
                 &GevProducer::CreateFromEnvironment},
            };
            return registry;
        }

        std::vector<std::unique_ptr<IProducer> > CreateEnabledProducers()
        {
            std::vector<std::unique_ptr<IProducer> > producers;
            // If an enabled function or create throws, the exception leaves this function and the
            // producers made so far are destroyed with the vector.
            for (const ProducerRegistration& registration : RegisteredProducers())
                if (registration.enabled())
                    producers.push_back(registration.create());
            return producers;
        }
    } // namespace Transport
} // namespace Ostrel
