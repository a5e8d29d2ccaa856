#include "system/LentFrames.h"

#include "image/LentImage.h"

namespace Ostrel
{
    namespace SystemInternal
    {
        ImagePtr LendFrame(const std::shared_ptr<Transport::BufferPool>& pool, const Transport::TakenFrame& frame, uint64_t streamIndex)
        {
            ImageInternal::LentImageInfo info = frame.info;
            info.tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_PFNC_32BIT;
            info.tlPayloadType = OSTREL_TLPAYLOAD_TYPE_IMAGE;
            info.id = pool->IndexOf(frame.buffer);
            info.streamIndex = streamIndex;
            info.status = info.incomplete ? OSTREL_IMAGE_STATUS_DATA_INCOMPLETE : OSTREL_IMAGE_STATUS_NO_ERROR;
            // The image gives the buffer back exactly once, also when making it fails.
            return ImageInternal::CreateLentImage(pool, frame.buffer, frame.buffer->data, frame.buffer->size, info);
        }
    } // namespace SystemInternal
} // namespace Ostrel
