#ifndef OSTREL_IMAGELISTEVENTHANDLER_H
#define OSTREL_IMAGELISTEVENTHANDLER_H

#include "Interface/IImageListEventHandler.h"

namespace Ostrel
{
    /** Derive and override OnImageListEvent; register with a camera. */
    class OSTREL_API ImageListEventHandler : public IImageListEventHandler
    {
      public:
        ImageListEventHandler();
        virtual ~ImageListEventHandler();

      protected:
        virtual void OnImageListEvent(ImageList imageList) = 0;
    };
} // namespace Ostrel

#endif
