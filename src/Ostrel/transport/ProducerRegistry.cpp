#include "transport/ProducerRegistry.h"

#include "transport/sim/SimProducer.h"

namespace Ostrel
{
    namespace Transport
    {
        const std::vector<ProducerRegistration>& RegisteredProducers()
        {
            static const std::vector<ProducerRegistration> registry = {
                {"simulated cameras (OSTREL_SIM_CAMERAS)", &SimProducer::Enabled, &SimProducer::CreateFromEnvironment},
            };
            return registry;
        }

        std::vector<std::unique_ptr<IProducer> > CreateEnabledProducers()
        {
            std::vector<std::unique_ptr<IProducer> > producers;
            for (const ProducerRegistration& registration : RegisteredProducers())
                if (registration.enabled())
                    producers.push_back(registration.create());
            return producers;
        }
    } // namespace Transport
} // namespace Ostrel
