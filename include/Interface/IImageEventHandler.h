#ifndef OSTREL_INTERFACE_IIMAGEEVENTHANDLER_H
#define OSTREL_INTERFACE_IIMAGEEVENTHANDLER_H

#include "EventHandler.h"

namespace Ostrel
{
    class ImagePtr;

    /** Told about each new image of a camera's stream. */
    class OSTREL_API IImageEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IImageEventHandler();

      protected:
        IImageEventHandler();

        /**
         * A new image arrived. The image holds its stream buffer until Release() or until the
         * last handle to it goes; keep the handle to keep the image.
         *
         * @param image The image.
         */
        virtual void OnImageEvent(ImagePtr image) = 0;

#ifndef SWIG
        friend class EventInternal::Delivery;
#endif
    };
} // namespace Ostrel

#endif
