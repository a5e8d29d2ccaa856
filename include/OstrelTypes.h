#ifndef OSTREL_TYPES_H
#define OSTREL_TYPES_H

#include <cstdint>

#include "OstrelPlatform.h"

namespace Ostrel
{
    /** Timeout value that asks an event wait not to wait at all. */
    OSTREL_API extern const uint64_t EVENT_TIMEOUT_NONE;

    /** Timeout value that waits for an event without limit; the default of GetNextImage(). */
    OSTREL_API extern const uint64_t EVENT_TIMEOUT_INFINITE;
} // namespace Ostrel

#endif
