// Images made by the SDK: layouts from the pixel-format table, caller memory and its keeper,
// owned buffers, release, deep copies, and reading an image while another thread changes it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Image.h"
#include "PixelFormatTable.h"
#include "test_support.h"

using namespace Ostrel;
using ostrel_test::ExpectOstrelException;

namespace
{
    // One expected layout per pixel format: stride is bytes per row, and name, max and min are
    // what the image must report for that format.
    struct LayoutCase
    {
        PixelFormatEnums format;
        size_t width;
        size_t height;
        size_t stride;
        size_t bitsPerPixel;
        size_t channels;
        PixelFormatIntType intType;
        const char* name;
        double max;
        double min;
    };

    // Named by the format, so that GoogleTest need not print the case's bytes.
    void PrintTo(const LayoutCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class ImageLayoutTest : public ::testing::TestWithParam<LayoutCase>
    {
    };

    // Each format is created with offsets 3 and 5 and null data, so the image allocates its own
    // buffer; image size and buffer size both equal stride × height, so no padding is expected.
    TEST_P(ImageLayoutTest, SizesNamesAndRangesComeFromTheTable)
    {
        const LayoutCase& c = GetParam();
        // For example, Mono16 at 640 × 480 gives a stride of 1280 and an image size of 1280 × 480
        // = 614400 bytes.
        ImagePtr image = Image::Create(c.width, c.height, 3, 5, c.format, nullptr);
        EXPECT_EQ(image->GetStride(), c.stride);
        EXPECT_EQ(image->GetImageSize(), c.stride * c.height);
        EXPECT_EQ(image->GetBufferSize(), c.stride * c.height);
        EXPECT_EQ(image->GetBitsPerPixel(), c.bitsPerPixel);
        EXPECT_EQ(image->GetNumChannels(), c.channels);
        EXPECT_EQ(image->GetPixelFormatIntType(), c.intType);
        EXPECT_EQ(std::string(image->GetPixelFormatName().c_str()), c.name);
        EXPECT_EQ(image->GetDataAbsoluteMax(), c.max);
        EXPECT_EQ(image->GetDataAbsoluteMin(), c.min);
        EXPECT_EQ(image->GetXOffset(), 3u);
        EXPECT_EQ(image->GetYOffset(), 5u);
        // The transport-layer code must be the one the pixel-format table holds for the same
        // format.
        EXPECT_EQ(image->GetTLPixelFormat(), PixelFormatTable::Lookup(c.format).code);
        // An image over its own buffer is not in use, unlike an image over a lent buffer.
        EXPECT_FALSE(image->IsInUse());
    }

    // Packed rows round up to whole bytes: Mono10p 5 × 10 = 50 bits → 7, Mono12p 4 × 12 = 48 → 6,
    // Mono12Packed 3 × 12 = 36 → 5, and Mono1p 9 × 1 → 2. Mono12 stores 16 bits per pixel, so 7
    // pixels take 14 bytes. BGRa16 at 3 pixels × 64 bits takes 24 bytes.
    INSTANTIATE_TEST_SUITE_P(
        Formats,
        ImageLayoutTest,
        ::testing::Values(
            LayoutCase{PixelFormat_Mono8, 640, 480, 640, 8, 1, OSTREL_INT_TYPE_UINT8, "Mono8", 255, 0},
            LayoutCase{PixelFormat_Mono16, 640, 480, 1280, 16, 1, OSTREL_INT_TYPE_UINT16, "Mono16", 65535, 0},
            LayoutCase{PixelFormat_Mono12, 7, 2, 14, 16, 1, OSTREL_INT_TYPE_UINT12, "Mono12", 4095, 0},
            LayoutCase{PixelFormat_RGB8, 640, 480, 1920, 24, 3, OSTREL_INT_TYPE_UINT8, "RGB8", 255, 0},
            LayoutCase{PixelFormat_BGRa16, 3, 2, 24, 64, 4, OSTREL_INT_TYPE_UINT16, "BGRa16", 65535, 0},
            // Packed rows end on the next whole byte.
            LayoutCase{PixelFormat_Mono10p, 5, 3, 7, 10, 1, OSTREL_INT_TYPE_UINT10p, "Mono10p", 1023, 0},
            LayoutCase{PixelFormat_Mono12p, 4, 3, 6, 12, 1, OSTREL_INT_TYPE_UINT12p, "Mono12p", 4095, 0},
            LayoutCase{PixelFormat_Mono12Packed, 3, 1, 5, 12, 1, OSTREL_INT_TYPE_UINT12P, "Mono12Packed", 4095, 0},
            LayoutCase{PixelFormat_Mono1p, 9, 1, 2, 1, 1, OSTREL_INT_TYPE_UNKNOWN, "Mono1p", 1, 0},
            LayoutCase{PixelFormat_YCbCr422_8, 4, 2, 8, 16, 3, OSTREL_INT_TYPE_UINT8, "YCbCr422_8", 255, 0},
            LayoutCase{PixelFormat_Mono8s, 4, 2, 4, 8, 1, OSTREL_INT_TYPE_INT8, "Mono8s", 127, -128},
            LayoutCase{PixelFormat_Mono16s, 4, 2, 8, 16, 1, OSTREL_INT_TYPE_INT16, "Mono16s", 32767, -32768},
            LayoutCase{PixelFormat_Polarized8, 4, 2, 4, 8, 1, OSTREL_INT_TYPE_UINT8, "Polarized8", 255, 0},
            LayoutCase{PixelFormat_R10, 4, 2, 8, 16, 1, OSTREL_INT_TYPE_UINT10, "R10", 1023, 0}));

    TEST(ImageCreate, EmptyImageHasNoDataAndAnUnknownFormat)
    {
        // The argument-free Create still returns a valid handle, so the checks below read a real,
        // empty image rather than a null one.
        ImagePtr image = Image::Create();
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image->GetData(), nullptr);
        EXPECT_EQ(image->GetWidth(), 0u);
        EXPECT_EQ(image->GetPixelFormat(), UNKNOWN_PIXELFORMAT);
        EXPECT_EQ(std::string(image->GetPixelFormatName().c_str()), "Unknown");
        EXPECT_EQ(image->GetImageSize(), 0u);
    }

    TEST(ImageCreate, OwnBufferIsZeroedAndAligned)
    {
        // A width of 33 is not a multiple of 64, so the 64-byte alignment checked next cannot come
        // from the row size alone. The 33 × 7 = 231 bytes must all be zero.
        ImagePtr image = Image::Create(33, 7, 0, 0, PixelFormat_Mono8, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(image->GetData());
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 64, 0u);
        // ASSERT stops at the first nonzero byte, so a dirty buffer gives one failure, not
        // hundreds.
        for (size_t i = 0; i < image->GetImageSize(); ++i)
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }

    // Four by three Mono8 needs exactly 4 × 3 = 12 bytes, the size of the vector, so the image
    // covers the whole caller block.
    TEST(ImageCreate, CallerMemoryIsUsedInPlaceAndNeverFreed)
    {
        std::vector<uint8_t> memory(12, 7);
        {
            ImagePtr image = Image::Create(4, 3, 0, 0, PixelFormat_Mono8, memory.data());
            EXPECT_EQ(image->GetData(), memory.data());
            // Writing through the image and reading through the vector proves both use the same
            // memory.
            static_cast<uint8_t*>(image->GetData())[5] = 42;
        }
        // The vector frees its own memory; the image touched it only in place.
        EXPECT_EQ(memory[5], 42);
    }

    TEST(ImageCreate, RefusesWhatCannotBeAnImage)
    {
        std::vector<uint8_t> memory(100);
        struct Case
        {
            const char* what;
            std::function<void()> create;
            Error code;
        };
        // ExpectOstrelException returns the thrown exception so each row's error code can be
        // compared. Mono8 at 10 × 10 needs 100 bytes and 99 are given. Mono16 at 10 × 5 needs 10 ×
        // 2 × 5 = 100. RGB16 takes 6 bytes a pixel, so a width of SIZE_MAX / 2 overflows size_t.
        const Case cases[] = {
            {"data smaller than the image",
             [&] { Image::Create(10, 10, 0, 0, PixelFormat_Mono8, memory.data(), OSTREL_TLPAYLOAD_TYPE_IMAGE, 99); },
             OSTREL_ERR_BUFFER_TOO_SMALL},
            {"16-bit data one byte short",
             [&] { Image::Create(10, 5, 0, 0, PixelFormat_Mono16, memory.data(), OSTREL_TLPAYLOAD_TYPE_IMAGE, 99); },
             OSTREL_ERR_BUFFER_TOO_SMALL},
            {"a value that is no pixel format",
             [&] { Image::Create(1, 1, 0, 0, static_cast<PixelFormatEnums>(12345), nullptr); },
             OSTREL_ERR_INVALID_PARAMETER},
            {"a negative pixel format", [&] { Image::Create(1, 1, 0, 0, static_cast<PixelFormatEnums>(-1), nullptr); },
             OSTREL_ERR_INVALID_PARAMETER},
            {"a size that wraps around",
             [&] { Image::Create(SIZE_MAX / 2, 3, 0, 0, PixelFormat_RGB16, nullptr); }, OSTREL_ERR_INVALID_PARAMETER},
            {"a copy of an empty handle", [&] { Image::Create(ImagePtr()); }, OSTREL_ERR_INVALID_PARAMETER},
            {"a null pointer with a size",
             [&] { Image::Create(2, 2, 0, 0, PixelFormat_Mono8, nullptr, OSTREL_TLPAYLOAD_TYPE_IMAGE, 4); },
             OSTREL_ERR_INVALID_PARAMETER},
        };
        // Streaming c.what names the failing row in the output.
        for (const Case& c : cases)
            EXPECT_EQ(ExpectOstrelException(c.create, c.what).GetError(), c.code) << c.what;
    }

    TEST(ImageCreate, CompressedPayloadIsAsLongAsItsData)
    {
        std::vector<uint8_t> jpeg(37, 1);
        // With a JPEG payload, the image size is the given data length of 37, not 640 × 480.
        ImagePtr image =
            Image::Create(640, 480, 0, 0, PixelFormat_Mono8, jpeg.data(), OSTREL_TLPAYLOAD_TYPE_JPEG, jpeg.size());
        EXPECT_TRUE(image->IsCompressed());
        EXPECT_EQ(image->GetImageSize(), 37u);
        EXPECT_EQ(image->GetImagePayloadType(), OSTREL_IMAGE_PAYLOAD_TYPE_JPEG);
    }

    TEST(ImageKeeper, DataOwnerIsHeldExactlyWhileTheImageUsesIt)
    {
        auto memory = std::make_shared<std::vector<uint8_t>>(16, 1);
        std::weak_ptr<std::vector<uint8_t>> watch = memory;
        // The shared_ptr passed last keeps the memory alive. Once the local reset drops the test's
        // reference, only the image holds it.
        ImagePtr image = Image::Create(
            4, 4, 0, 0, PixelFormat_Mono8, memory->data(), OSTREL_TLPAYLOAD_TYPE_IMAGE, memory->size(), memory);
        memory.reset();
        EXPECT_FALSE(watch.expired());
        // A second image over it holds it too; a reset to an own buffer lets it go.
        ImagePtr copy = Image::Create(image);
        EXPECT_NE(copy->GetData(), image->GetData());
        image->ResetImage(2, 2, 0, 0, PixelFormat_Mono8);
        EXPECT_TRUE(watch.expired());
    }

    TEST(ImageKeeper, ReleaseAndDestructionDropTheOwner)
    {
        // Both ways of ending an image must drop the keeper: an explicit Release, or dropping the
        // last handle.
        for (bool release : {true, false})
        {
            auto memory = std::make_shared<std::vector<uint8_t>>(16, 1);
            std::weak_ptr<std::vector<uint8_t>> watch = memory;
            uint8_t* data = memory->data();
            ImagePtr image =
                Image::Create(4, 4, 0, 0, PixelFormat_Mono8, data, OSTREL_TLPAYLOAD_TYPE_IMAGE, 16, std::move(memory));
            if (release)
            {
                image->Release();
                EXPECT_EQ(image->GetData(), nullptr);
                EXPECT_EQ(image->GetWidth(), 4u) << "the description stays after Release";
                // A second Release must be harmless.
                image->Release();
            }
            else
                image = nullptr;
            // An expired weak_ptr proves the image no longer holds the owner.
            EXPECT_TRUE(watch.expired()) << (release ? "Release" : "last handle");
        }
    }

    TEST(ImageDeepCopy, CopiesDescriptionAndPixelsIntoAnOwnBuffer)
    {
        // Mono16 at 6 × 2 takes 24 bytes; i × 3 stays below 256, so each byte is distinct and fits
        // a uint8_t.
        std::vector<uint8_t> pixels(6 * 2 * 2);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 3);
        ImagePtr source = Image::Create(6, 2, 1, 2, PixelFormat_Mono16, pixels.data());
        // The target starts as a 1 × 1 RGB8 image, so DeepCopy must replace its format and size,
        // not only its pixels.
        ImagePtr target = Image::Create(1, 1, 0, 0, PixelFormat_RGB8, nullptr);
        target->DeepCopy(source);
        EXPECT_EQ(target->GetWidth(), 6u);
        EXPECT_EQ(target->GetPixelFormat(), PixelFormat_Mono16);
        EXPECT_EQ(target->GetXOffset(), 1u);
        ASSERT_NE(target->GetData(), source->GetData());
        EXPECT_EQ(std::memcmp(target->GetData(), pixels.data(), pixels.size()), 0);
        // The source byte was 0, so finding 99 in the target would mean it still pointed at the
        // source.
        pixels[0] = 99;
        EXPECT_NE(static_cast<uint8_t*>(target->GetData())[0], 99);
        // Copying itself leaves the pixels as they were.
        std::vector<uint8_t> before(static_cast<uint8_t*>(target->GetData()),
                                    static_cast<uint8_t*>(target->GetData()) + target->GetImageSize());
        // The copy must read its own pixels before replacing its buffer, or it would copy from
        // freed memory.
        target->DeepCopy(target);
        ASSERT_EQ(target->GetImageSize(), before.size());
        EXPECT_EQ(std::memcmp(target->GetData(), before.data(), before.size()), 0);
    }

    TEST(ImageDeepCopy, ReleasedSourceGivesADescriptionWithoutData)
    {
        ImagePtr source = Image::Create(4, 4, 0, 0, PixelFormat_Mono8, nullptr);
        source->Release();
        // Copying a released image keeps width and format but has no pixels to copy.
        ImagePtr copy = Image::Create(source);
        EXPECT_EQ(copy->GetWidth(), 4u);
        EXPECT_EQ(copy->GetData(), nullptr);
    }

    TEST(ImagePixelView, StaysReadableWhileAnotherThreadReleasesAndResets)
    {
        // Every buffer the changer makes is zeroed; a view of freed memory would not read so
        // (and trips the sanitizer build).
        ImagePtr image = Image::Create(256, 64, 0, 0, PixelFormat_Mono8, nullptr);
        std::atomic<bool> stop{false};
        // The changer alternates between no data (Release) and a fresh zeroed buffer (ResetImage),
        // so a reader can meet either state.
        std::thread changer([&] {
            while (!stop)
            {
                image->Release();
                image->ResetImage(256, 64, 0, 0, PixelFormat_Mono8);
            }
        });
        // Until enough views with data were checked, or a deadline that a slow (instrumented)
        // run needs: which state a reader meets is up to the scheduler.
        size_t views = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (views < 500 && std::chrono::steady_clock::now() < deadline)
        {
            // The view is read after the changer may already have released the image, so the test
            // relies on the view keeping its buffer readable.
            const ImagePixelView view = image->GetPixelView();
            // Null views are skipped without counting; the deadline bounds the loop if few views
            // have data.
            if (view.data == nullptr)
                continue;
            ASSERT_EQ(view.imageSize, 256u * 64u);
            const auto* bytes = static_cast<const uint8_t*>(view.data);
            unsigned sum = 0;
            // 16384 bytes × 255 at most fits in unsigned, so the sum cannot wrap; only all-zero
            // bytes give 0.
            for (size_t b = 0; b < view.imageSize; ++b)
                sum += bytes[b];
            ASSERT_EQ(sum, 0u);
            ++views;
        }
        // The thread must be stopped and joined before the test ends, since it captures image by
        // reference.
        stop = true;
        changer.join();
        EXPECT_GT(views, 0u);
    }
} // namespace
