// Image lists: lookups and removals by key, their failures, copies and self-append.

#include <functional>

#include <gtest/gtest.h>

#include "Image.h"
#include "ImageList.h"
#include "test_support.h"

using namespace Ostrel;
using ostrel_test::ExpectOstrelException;

namespace
{
    ImageList ThreeImages()
    {
        // Widths 1, 2 and 3 identify which image a lookup found. Mono8 appears twice, so
        // first-match and remove-all behaviour can be told apart.
        ImageList list;
        list.Add(Image::Create(1, 1, 0, 0, PixelFormat_Mono8, nullptr));
        list.Add(Image::Create(2, 2, 0, 0, PixelFormat_RGB8, nullptr));
        list.Add(Image::Create(3, 3, 0, 0, PixelFormat_Mono8, nullptr));
        return list;
    }

    TEST(ImageList, FindsTheFirstImageOfAKey)
    {
        const ImageList list = ThreeImages();
        EXPECT_EQ(list.GetSize(), 3u);
        // Mono8 must find width 1, not 3. All three images use stream 0 and the image payload, so
        // those lookups also find the first.
        EXPECT_EQ(list.GetByPixelFormat(PixelFormat_Mono8)->GetWidth(), 1u);
        EXPECT_EQ(list.GetByPixelFormat(PixelFormat_RGB8)->GetWidth(), 2u);
        EXPECT_EQ(list.GetByStreamIndex(0)->GetWidth(), 1u);
        EXPECT_EQ(list.GetByPayloadType(OSTREL_IMAGE_PAYLOAD_TYPE_IMAGE)->GetWidth(), 1u);
        EXPECT_EQ(list[2]->GetWidth(), 3u);
        EXPECT_EQ(list.GetByIndex(1)->GetWidth(), 2u);
    }

    TEST(ImageList, MissingKeysAndIndexesFail)
    {
        ImageList list = ThreeImages();
        struct Case
        {
            const char* what;
            std::function<void()> call;
            Error code;
        };
        // Index 3 is one past the last of three entries.
        const Case cases[] = {
            {"index past the end", [&] { list[3]; }, OSTREL_ERR_INVALID_INDEX},
            {"GetByIndex past the end", [&] { list.GetByIndex(3); }, OSTREL_ERR_INVALID_INDEX},
            {"RemoveByIndex past the end", [&] { list.RemoveByIndex(3); }, OSTREL_ERR_INVALID_INDEX},
            {"absent pixel format", [&] { list.GetByPixelFormat(PixelFormat_Mono16); }, OSTREL_ERR_NOT_AVAILABLE},
            {"absent stream", [&] { list.GetByStreamIndex(1); }, OSTREL_ERR_NOT_AVAILABLE},
            {"absent payload type", [&] { list.GetByPayloadType(OSTREL_IMAGE_PAYLOAD_TYPE_JPEG); },
             OSTREL_ERR_NOT_AVAILABLE},
            {"removing an absent format", [&] { list.RemoveByPixelFormat(PixelFormat_Mono16); },
             OSTREL_ERR_NOT_AVAILABLE},
            {"adding an empty handle", [&] { list.Add(ImagePtr()); }, OSTREL_ERR_INVALID_PARAMETER},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ExpectOstrelException(c.call, c.what).GetError(), c.code) << c.what;
        // Each failing call must throw before changing the list.
        EXPECT_EQ(list.GetSize(), 3u) << "failures leave the list as it was";
    }

    TEST(ImageList, RemovesEveryImageOfAKey)
    {
        ImageList list = ThreeImages();
        // Both Mono8 images, widths 1 and 3, are removed, leaving only RGB8.
        list.RemoveByPixelFormat(PixelFormat_Mono8);
        ASSERT_EQ(list.GetSize(), 1u);
        EXPECT_EQ(list[0]->GetPixelFormat(), PixelFormat_RGB8);
        list = ThreeImages();
        list.RemoveByIndex(0);
        EXPECT_EQ(list[0]->GetWidth(), 2u);
        // Every remaining image is on stream 0, so all of them go.
        list.RemoveByStreamIndex(0);
        EXPECT_EQ(list.GetSize(), 0u);
    }

    TEST(ImageList, CopiesShareImagesNotStorage)
    {
        ImageList list = ThreeImages();
        // The copy holds the same image handles in its own storage, so clearing the original
        // leaves it intact.
        ImageList copy(list);
        list.Clear();
        EXPECT_EQ(copy.GetSize(), 3u);
        // Appending the list to itself adds each of its three entries once, giving six.
        copy.Append(copy);
        EXPECT_EQ(copy.GetSize(), 6u);
        // The appended entries are the same handles, not new images.
        EXPECT_TRUE(copy[0] == copy[3]);
        ImagePtr kept = copy[1];
        copy.Clear();
        EXPECT_EQ(kept->GetWidth(), 2u) << "an image taken from a list lives on after Clear()";
    }
} // namespace
