#ifndef OSTREL_INTERFACE_IIMAGELISTEVENTHANDLER_H
#define OSTREL_INTERFACE_IIMAGELISTEVENTHANDLER_H

#include "EventHandler.h"

namespace Ostrel
{
    class ImageList;

    /** Told about each set of images that a camera's streams delivered together. */
    class OSTREL_API IImageListEventHandler : public virtual EventHandler
    {
      public:
        virtual ~IImageListEventHandler();

      protected:
        IImageListEventHandler();

        /**
         * New images arrived, one per active stream.
         *
         * @param imageList The images.
         */
        virtual void OnImageListEvent(ImageList imageList) = 0;

#ifndef SWIG
        friend class EventInternal::Delivery;
#endif
    };
} // namespace Ostrel

#endif
