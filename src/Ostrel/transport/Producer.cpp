/*
 * Supplies the default read-only open, which always throws, so only a producer that overrides it
 * can open a device read-only.
 */
#include "transport/Producer.h"

#include "OstrelException.h"

namespace Ostrel
{
    namespace Transport
    {
        std::unique_ptr<IDevice> IProducer::OpenReadOnly(const std::string& deviceId)
        {
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                         ("Camera " + deviceId + " cannot be opened read-only by its transport layer; set GevCCP back to ControlAccess").c_str());
        }
    } // namespace Transport
} // namespace Ostrel
