#ifndef OSTREL_IMAGEPIXEL_H
#define OSTREL_IMAGEPIXEL_H

#include <cstdint>

#include "OstrelPlatform.h"

namespace Ostrel
{
    /** The coordinates of one pixel of an image. */
    class OSTREL_API ImagePixel
    {
      public:
        /** The pixel at column 0, row 0. */
        ImagePixel() : u(0), v(0) {}

        /** Column, from 0 at the left. */
        uint32_t u;
        /** Row, from 0 at the top. */
        uint32_t v;
    };
} // namespace Ostrel

#endif
