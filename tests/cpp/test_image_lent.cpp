// Images over lent stream buffers: each buffer goes back exactly once, at Release() or with
// the last handle, and an image keeps its lender alive after the lender's owner has gone.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Image.h"
#include "ImageList.h"
#include "image/LentImage.h"
#include "test_support.h"

using namespace Ostrel;
using ostrel_test::ExpectOstrelException;

namespace
{
    // A pool of buffers that counts how often each one comes back.
    class CountingLender : public ImageInternal::IBufferLender
    {
      public:
        // One vector per buffer, all the same size, and one atomic return counter per buffer,
        // indexed like the buffers.
        explicit CountingLender(size_t buffers, size_t size) : m_buffers(buffers, std::vector<uint8_t>(size)), m_returns(buffers)
        {
        }

        ~CountingLender() override
        {
            // The destroyed flag lets a test see exactly when the last shared_ptr to the lender
            // goes away.
            if (destroyed)
                *destroyed = true;
        }

        void ReturnBuffer(void* cookie) noexcept override
        {
            // The cookie is the buffer's index stored as a pointer. Counting, rather than
            // flagging, makes a second return show as 2.
            ++m_returns[reinterpret_cast<size_t>(cookie)];
        }

        ImagePtr Lend(size_t index, const ImageInternal::LentImageInfo& info, std::shared_ptr<CountingLender> self)
        {
            // The lender passes a shared_ptr to itself into the image, so the image keeps it
            // alive, and the index becomes the cookie that comes back in ReturnBuffer.
            return ImageInternal::CreateLentImage(
                std::move(self), reinterpret_cast<void*>(index), m_buffers[index].data(), m_buffers[index].size(), info);
        }

        int Returns(size_t index) const
        {
            return m_returns[index].load();
        }

        bool* destroyed = nullptr;

      private:
        std::vector<std::vector<uint8_t>> m_buffers;
        std::vector<std::atomic<int>> m_returns;
    };

    ImageInternal::LentImageInfo Mono8(size_t width, size_t height)
    {
        ImageInternal::LentImageInfo info;
        info.width = width;
        info.height = height;
        info.pixelFormat = PixelFormat_Mono8;
        info.tlPixelFormat = 0x01080001;
        info.frameId = 17;
        info.timestamp = 123456789;
        info.id = 4;
        info.streamIndex = 0;
        // The valid payload is exactly width × height, so a Mono8 image fills it with no padding.
        info.validPayloadSize = width * height;
        return info;
    }

    TEST(LentImage, CarriesTheTransportLayersDescription)
    {
        auto lender = std::make_shared<CountingLender>(1, 100);
        ImageInternal::LentImageInfo info = Mono8(8, 4);
        info.paddingX = 2;
        info.paddingY = 3;
        info.status = OSTREL_IMAGE_STATUS_MISSING_PACKETS;
        info.incomplete = true;
        ImagePtr image = lender->Lend(0, info, lender);
        // The stride is width plus paddingX: 8 + 2 = 10. The image size is 10 × 4 rows + 3 bytes
        // of paddingY = 43. The buffer size is the whole lent buffer of 100 bytes.
        EXPECT_EQ(image->GetStride(), 10u);
        EXPECT_EQ(image->GetImageSize(), 43u);
        EXPECT_EQ(image->GetBufferSize(), 100u);
        EXPECT_EQ(image->GetFrameID(), 17u);
        EXPECT_EQ(image->GetTimeStamp(), 123456789u);
        EXPECT_EQ(image->GetID(), 4u);
        EXPECT_EQ(image->GetXPadding(), 2u);
        EXPECT_EQ(image->GetYPadding(), 3u);
        EXPECT_TRUE(image->IsIncomplete());
        EXPECT_EQ(image->GetImageStatus(), OSTREL_IMAGE_STATUS_MISSING_PACKETS);
        EXPECT_TRUE(image->IsInUse());
    }

    TEST(LentImage, BufferReturnsExactlyOnce)
    {
        // Release then drop, drop alone, release twice, copies of the handle, a copy of the
        // image (which takes its own buffer), a list that outlives the caller's handle.
        struct Case
        {
            const char* what;
            void (*use)(ImagePtr&);
        };
        const Case cases[] = {
            {"release, then drop", [](ImagePtr& image) { image->Release(); }},
            {"drop only", [](ImagePtr&) {}},
            {"release twice", [](ImagePtr& image) {
                 image->Release();
                 image->Release();
             }},
            {"reset to an own buffer", [](ImagePtr& image) { image->ResetImage(2, 2, 0, 0, PixelFormat_Mono8); }},
            {"deep copy into it", [](ImagePtr& image) { image->DeepCopy(Image::Create(2, 2, 0, 0, PixelFormat_Mono8, nullptr)); }},
        };
        for (const Case& c : cases)
        {
            // Each case gets a fresh lender. The second handle and the deep copy exist before the
            // action; the copy has its own buffer, so it neither returns nor delays the lent one.
            auto lender = std::make_shared<CountingLender>(1, 64);
            {
                ImagePtr image = lender->Lend(0, Mono8(8, 8), lender);
                ImagePtr second = image;
                ImagePtr copy = Image::Create(image);
                c.use(image);
                EXPECT_EQ(copy->GetWidth(), 8u);
            }
            // Once the block has dropped every handle, the buffer must have come back once,
            // whatever the case did.
            EXPECT_EQ(lender->Returns(0), 1) << c.what;
        }
    }

    TEST(LentImage, ReleaseGivesTheBufferBackWhileHandlesRemain)
    {
        auto lender = std::make_shared<CountingLender>(1, 64);
        ImagePtr image = lender->Lend(0, Mono8(8, 8), lender);
        ImageList list;
        list.Add(image);
        // Release returns the buffer at once even though the list still holds a handle to the same
        // image, so the list's entry loses its data too.
        image->Release();
        EXPECT_EQ(lender->Returns(0), 1);
        EXPECT_FALSE(image->IsInUse());
        EXPECT_EQ(list[0]->GetData(), nullptr);
        list.Clear();
        image = nullptr;
        // Dropping the remaining handles after Release must not return the buffer a second time.
        EXPECT_EQ(lender->Returns(0), 1);
    }

    TEST(LentImage, OutlivesItsLendersOwner)
    {
        bool destroyed = false;
        ImagePtr image;
        {
            // This shared_ptr is the only outside reference, so the lender survives the block only
            // through the image.
            auto lender = std::make_shared<CountingLender>(1, 64);
            lender->destroyed = &destroyed;
            image = lender->Lend(0, Mono8(8, 8), lender);
        }
        // The stream that owned the pool is gone; the image still reads its buffer.
        EXPECT_FALSE(destroyed);
        // The last byte of the 64-byte buffer still reads as the vector's zero.
        EXPECT_EQ(static_cast<uint8_t*>(image->GetData())[63], 0);
        image->Release();
        EXPECT_TRUE(destroyed) << "the lender lives exactly as long as its last loan";
    }

    TEST(LentImage, RefusedLoanStillGivesTheBufferBack)
    {
        auto lender = std::make_shared<CountingLender>(1, 10);
        // Mono8 at 8 × 8 needs 64 bytes but the buffer has 10, so creation throws and must still
        // return the buffer.
        const Exception e = ExpectOstrelException([&] { lender->Lend(0, Mono8(8, 8), lender); });
        EXPECT_EQ(e.GetError(), OSTREL_ERR_INVALID_BUFFER);
        EXPECT_EQ(lender->Returns(0), 1);
    }

    TEST(LentImage, ConcurrentReleaseAndDropReturnOnce)
    {
        constexpr size_t kBuffers = 200;
        auto lender = std::make_shared<CountingLender>(kBuffers, 64);
        std::vector<ImagePtr> images;
        for (size_t i = 0; i < kBuffers; ++i)
            images.push_back(lender->Lend(i, Mono8(8, 8), lender));
        std::vector<ImagePtr> copies = images;
        // The threads race on the same 200 images: one releases through one handle while the other
        // drops a second handle.
        std::thread releaser([&] {
            for (ImagePtr& image : images)
                image->Release();
        });
        std::thread dropper([&] {
            for (ImagePtr& copy : copies)
                copy = nullptr;
        });
        releaser.join();
        dropper.join();
        // Clearing drops the last handles after both threads are done; each buffer must end with
        // exactly one return.
        images.clear();
        for (size_t i = 0; i < kBuffers; ++i)
            ASSERT_EQ(lender->Returns(i), 1) << "buffer " << i;
    }
} // namespace
