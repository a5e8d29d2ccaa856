#ifndef OSTREL_IMAGEEVENTHANDLER_H
#define OSTREL_IMAGEEVENTHANDLER_H

#include "Interface/IImageEventHandler.h"

namespace Ostrel
{
    /**
     * Derive and override OnImageEvent; register with a camera for one of its streams. The
     * images of that stream then go to the handlers, one dispatch thread per stream, instead
     * of to GetNextImage().
     */
    class OSTREL_API ImageEventHandler : public IImageEventHandler
    {
      public:
        ImageEventHandler();
        virtual ~ImageEventHandler();

      protected:
        virtual void OnImageEvent(ImagePtr image) = 0;
    };
} // namespace Ostrel

#endif
