#ifndef OSTREL_IMAGE_CONVERT_ROWPOOL_H
#define OSTREL_IMAGE_CONVERT_ROWPOOL_H

// The threads that share the rows of a conversion. One pool serves every processor of the
// process: its workers are started when a conversion first asks for them and then wait for
// the next one, so a conversion costs no thread start. The calling thread always takes a
// share of the rows itself.

#include <cstddef>
#include <functional>

namespace Ostrel
{
    namespace Convert
    {
        /**
         * Runs work(begin, end) over the rows [0, rows) in bands, on up to `threads` threads
         * (the caller included), and returns when every band is done. An exception from a
         * band is rethrown here after the others finished.
         */
        void ForEachBand(size_t rows, unsigned threads, const std::function<void(size_t, size_t)>& work);

        /** The number of threads a new processor uses: the machine's cores. */
        unsigned DefaultThreadCount();
    } // namespace Convert
} // namespace Ostrel

#endif
