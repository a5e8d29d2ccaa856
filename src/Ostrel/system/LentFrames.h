#ifndef OSTREL_SYSTEM_LENTFRAMES_H
#define OSTREL_SYSTEM_LENTFRAMES_H

#include <cstdint>
#include <memory>

#include "ImagePtr.h"
#include "transport/BufferPool.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        /**
         * Lends a frame taken out of a pool to a new image, without copying: the image gives the
         * buffer back to the pool at Release() or when its last handle goes.
         */
        ImagePtr LendFrame(const std::shared_ptr<Transport::BufferPool>& pool, const Transport::TakenFrame& frame, uint64_t streamIndex);
    } // namespace SystemInternal
} // namespace Ostrel

#endif
