#ifndef OSTREL_TRANSPORT_TL_STREAMMODULE_H
#define OSTREL_TRANSPORT_TL_STREAMMODULE_H

#include <string>

#include "transport/tl/TLModule.h"

namespace Ostrel
{
    namespace Transport
    {
        class Stream;

        /** The transport-layer node map of a stream (StreamModule.xml) over the stream's state. */
        class StreamModule : public TLModule
        {
          public:
            StreamModule(Stream& stream, const std::string& deviceName);
        };
    } // namespace Transport
} // namespace Ostrel

#endif
