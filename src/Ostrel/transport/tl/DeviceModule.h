#ifndef OSTREL_TRANSPORT_TL_DEVICEMODULE_H
#define OSTREL_TRANSPORT_TL_DEVICEMODULE_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/Producer.h"
#include "transport/tl/TLModule.h"

namespace Ostrel
{
    namespace Transport
    {
        /** The transport-layer node map of a device (DeviceModule.xml) over the SDK's record of it. */
        class DeviceModule : public TLModule
        {
          public:
            /** What the module shows; asked at every read. */
            class Source
            {
              public:
                virtual ~Source() = default;
                virtual DeviceInfo Info() const = 0;
                virtual DeviceAccessStatusEnum AccessStatus() const = 0;
                virtual std::vector<std::string> StreamIds() const = 0;
            };

            DeviceModule(const Source& source, const std::string& deviceName);

          private:
            std::atomic<uint32_t> m_streamSelector{0};
        };
    } // namespace Transport
} // namespace Ostrel

#endif
