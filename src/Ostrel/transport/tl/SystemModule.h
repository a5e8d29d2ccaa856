#ifndef OSTREL_TRANSPORT_TL_SYSTEMMODULE_H
#define OSTREL_TRANSPORT_TL_SYSTEMMODULE_H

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
        /** The transport-layer node map of the system (SystemModule.xml). */
        class SystemModule : public TLModule
        {
          public:
            /** What the module shows and does; asked at every access. */
            class Source
            {
              public:
                virtual ~Source() = default;
                /** The transport layer as a whole. */
                virtual ProducerInfo Info() const = 0;
                /** The interfaces as the last enumeration found them. */
                virtual std::vector<InterfaceInfo> Interfaces() const = 0;
                /** Enumerates the interfaces again (InterfaceUpdateList). */
                virtual void UpdateInterfaces() = 0;
            };

            explicit SystemModule(Source& source);

            /** The versions of the transport-layer standard and feature naming the modules follow. */
            static constexpr int kGenTLVersionMajor = 1;
            static constexpr int kGenTLVersionMinor = 6;
            static constexpr int kSFNCVersionMajor = 1;
            static constexpr int kSFNCVersionMinor = 1;
            static constexpr int kSFNCVersionSubMinor = 0;

          private:
            std::atomic<uint32_t> m_interfaceSelector{0};
        };
    } // namespace Transport
} // namespace Ostrel

#endif
