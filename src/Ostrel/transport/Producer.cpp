#include "transport/Producer.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        std::string IProducer::SimulateArrival(const std::string&)
        {
            OSTREL_THROW(OSTREL_ERR_NOT_IMPLEMENTED, ("The transport layer '" + Info().id + "' cannot simulate arrival of devices").c_str());
        }

        void IProducer::SimulateRemoval(const std::string&)
        {
            OSTREL_THROW(OSTREL_ERR_NOT_IMPLEMENTED, ("The transport layer '" + Info().id + "' cannot simulate removal of devices").c_str());
        }
    } // namespace Transport
} // namespace Ostrel
