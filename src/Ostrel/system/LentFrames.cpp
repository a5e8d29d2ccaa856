#include "system/LentFrames.h"

#include "image/LentImage.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        ImagePtr LendFrame(const std::shared_ptr<Transport::BufferPool>& pool, const Transport::TakenFrame& frame, uint64_t streamIndex)
        {
            const Transport::FrameInfo& f = frame.info;
            ImageInternal::LentImageInfo info;
            info.width = f.width;
            info.height = f.height;
            info.offsetX = f.offsetX;
            info.offsetY = f.offsetY;
            info.paddingX = f.paddingX;
            info.pixelFormat = f.pixelFormat;
            info.tlPixelFormat = f.pfncFormat;
            info.tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
            info.tlPayloadType = OSTREL_TLPAYLOAD_TYPE_IMAGE;
            info.id = pool->IndexOf(frame.buffer);
            info.frameId = f.frameId;
            info.timestamp = f.timestamp;
            info.streamIndex = streamIndex;
            info.validPayloadSize = f.filledSize;
            info.incomplete = f.incomplete;
            info.status = f.incomplete ? OSTREL_IMAGE_STATUS_DATA_INCOMPLETE : OSTREL_IMAGE_STATUS_NO_ERROR;
            // The image gives the buffer back exactly once, also when making it fails.
            return ImageInternal::CreateLentImage(pool, frame.buffer, frame.buffer->data, frame.buffer->size, info);
        }
    } // namespace SystemInternal
} // namespace Ostrel
