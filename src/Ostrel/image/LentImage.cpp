/*
 * Wraps a filled stream buffer as an image without copying it. CreateLentImage first turns the
 * buffer into a LentBuffer loan whose destructor returns it to the lender. It then describes the
 * frame, checks that the buffer is large enough and stores the loan as the state's storage, so the
 * buffer goes back when the last holder of that state lets go. Once the loan exists, any exception
 * further on destroys it and so returns the buffer as well.
 */
#include "image/LentImage.h"

#include <new>
#include <string>
#include <utility>

#include "Image.h"
#include "OstrelException.h"
#include "image/ImageLayout.h"
#include "image/ImageState.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        namespace
        {
            /**
             * A stream buffer on loan. Its one destruction gives the buffer back, so the
             * buffer returns exactly once, when the last image state (or pixel view) that
             * holds it goes. It holds its lender, which therefore outlives the loan.
             */
            class LentBuffer
            {
              public:
                LentBuffer(std::shared_ptr<IBufferLender> lender, void* cookie)
                    : m_lender(std::move(lender)), m_cookie(cookie)
                {
                }

                // The only place a loan gives its buffer back; the deleted copy operations stop a
                // second object from returning the same cookie again.
                ~LentBuffer()
                {
                    m_lender->ReturnBuffer(m_cookie);
                }

                LentBuffer(const LentBuffer&) = delete;
                LentBuffer& operator=(const LentBuffer&) = delete;

              private:
                std::shared_ptr<IBufferLender> m_lender;
                void* m_cookie;
            };
        } // namespace

        ImagePtr CreateLentImage(
            std::shared_ptr<IBufferLender> lender,
            void* cookie,
            void* data,
            size_t bufferSize,
            const LentImageInfo& info)
        {
            // Checked first, because every later path ends by calling the lender.
            if (!lender)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "A lent image needs the lender of its buffer.");
            // From here on the buffer is ours to give back, whatever fails below.
            std::shared_ptr<LentBuffer> loan;
            try
            {
                loan = std::make_shared<LentBuffer>(lender, cookie);
            }
            catch (const std::bad_alloc&)
            {
                // make_shared failed, so no LentBuffer exists to give the buffer back; it is
                // returned by hand before throwing.
                lender->ReturnBuffer(cookie);
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory.");
            }
            auto state = std::make_shared<ImageState>(Describe(
                info.width,
                info.height,
                info.offsetX,
                info.offsetY,
                info.paddingX,
                info.paddingY,
                info.pixelFormat,
                info.tlPayloadType));
            const bool compressed = IsCompressedPayload(info.pixelFormat, info.tlPayloadType);
            // A compressed payload has no row layout, so its size is the number of bytes the
            // device filled. For example, 5000 valid bytes pass the check against an 8192-byte
            // buffer even when the uncompressed layout would need more.
            if (compressed)
                state->imageSize = info.validPayloadSize; // as long as the device made it
            if (data == nullptr || bufferSize < state->imageSize)
                OSTREL_THROW(
                    OSTREL_ERR_INVALID_BUFFER,
                    ("The stream buffer holds " + std::to_string(bufferSize) + " bytes, but the image needs " +
                     std::to_string(state->imageSize) + " bytes.")
                        .c_str());
            state->tlPixelFormat = info.tlPixelFormat;
            state->tlPixelFormatNamespace = info.tlPixelFormatNamespace;
            state->id = info.id;
            state->frameId = info.frameId;
            state->timestamp = info.timestamp;
            state->streamIndex = info.streamIndex;
            state->validPayloadSize = info.validPayloadSize;
            state->incomplete = info.incomplete;
            state->status = info.status;
            state->chunkLayoutId = info.chunkLayoutId;
            state->chunkData = info.chunkData;
            state->chunkError = info.chunkError;
            state->data = data;
            state->bufferSize = bufferSize;
            state->lent = true;
            // Storage is set last: the state now owns the loan, so if Make throws, destroying the
            // state returns the buffer.
            state->storage = std::move(loan);
            return ImageFactory::Make(std::move(state));
        }
    } // namespace ImageInternal
} // namespace Ostrel
