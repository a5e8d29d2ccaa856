// Image files at the level Python cannot reach: the SDK's own file keeps every field of an
// image's state (padding, data behind the pixels, payload type), damaged or cut files of it are
// refused, samples of 10 to 14 bits survive the formats that scale or label them, and a file
// being written never shows under its name until it is complete.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Image.h"
#include "ImageList.h"
#include "image/ImageState.h"
#include "image/codecs/FileAccess.h"
#include "test_support.h"

using namespace Ostrel;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Each instance is a new directory under /tmp. The destructor deletes the files in it and then
    // the directory, so it only cleans up a flat folder.
    class TemporaryFolder
    {
      public:
        TemporaryFolder()
        {
            char pattern[] = "/tmp/ostrel-codecs-XXXXXX";
            // mkdtemp replaces the XXXXXX in `pattern` in place. The result is copied before
            // `pattern` goes out of scope.
            m_path = ::mkdtemp(pattern);
        }
        ~TemporaryFolder()
        {
            // Files are removed first because rmdir only removes an empty directory.
            for (const std::string& name : Names())
                std::remove((m_path + "/" + name).c_str());
            ::rmdir(m_path.c_str());
        }
        // Joins a name to the folder, as in `folder / "image.osi"`.
        std::string operator/(const std::string& name) const { return m_path + "/" + name; }
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            if (DIR* dir = ::opendir(m_path.c_str()))
            {
                // Every entry except "." and ".." is listed, in readdir's order.
                while (dirent* entry = ::readdir(dir))
                    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                        names.push_back(entry->d_name);
                ::closedir(dir);
            }
            return names;
        }

      private:
        std::string m_path;
    };

    std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened yields an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // std::ofstream truncates by default, so one path can be rewritten on every round.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /** An image whose state has every field set away from its default, and bytes behind its pixels. */
    ImagePtr FullyDescribedImage(PixelFormatEnums format, TLPayloadType payload, size_t trailing)
    {
        auto state = std::make_shared<ImageInternal::ImageState>(
            ImageInternal::Describe(13, 7, 4, 2, 3, 5, format, payload));
        // Each field is set away from its default, so a field the file drops shows as a mismatch.
        state->tlPixelFormat = 0x12345678;
        state->tlPixelFormatNamespace = OSTREL_TLPIXELFORMAT_NAMESPACE_GEV;
        state->colorProcessing = OSTREL_COLOR_PROCESSING_ALGORITHM_HQ_LINEAR;
        state->id = 0xDEADBEEFCAFEull;
        state->frameId = 987654321012ull;
        state->timestamp = 0xFFFFFFFFFFFFFFF0ull;
        state->streamIndex = 3;
        state->chunkLayoutId = 77;
        state->incomplete = true;
        state->status = OSTREL_IMAGE_STATUS_MISSING_PACKETS;
        // The buffer covers the pixels plus `trailing` extra bytes, so data behind the pixels must
        // be stored too.
        const size_t size = state->imageSize + trailing;
        // The array deleter matches the new[] allocation.
        std::shared_ptr<uint8_t> bytes(new uint8_t[size], std::default_delete<uint8_t[]>());
        for (size_t i = 0; i < size; ++i)
            bytes.get()[i] = static_cast<uint8_t>(i * 31 + 7);
        // `storage` keeps the allocation alive while `data` points into it.
        state->storage = bytes;
        state->data = bytes.get();
        state->bufferSize = size;
        // One less than the buffer size, so the two sizes cannot be confused in the file.
        state->validPayloadSize = size - 1;
        return ImageInternal::ImageFactory::Make(state);
    }

    void ExpectSameImage(const ImagePtr& a, const ImagePtr& b)
    {
        EXPECT_EQ(a->GetWidth(), b->GetWidth());
        EXPECT_EQ(a->GetHeight(), b->GetHeight());
        EXPECT_EQ(a->GetXOffset(), b->GetXOffset());
        EXPECT_EQ(a->GetYOffset(), b->GetYOffset());
        EXPECT_EQ(a->GetXPadding(), b->GetXPadding());
        EXPECT_EQ(a->GetYPadding(), b->GetYPadding());
        EXPECT_EQ(a->GetStride(), b->GetStride());
        EXPECT_EQ(a->GetImageSize(), b->GetImageSize());
        EXPECT_EQ(a->GetBufferSize(), b->GetBufferSize());
        EXPECT_EQ(a->GetValidPayloadSize(), b->GetValidPayloadSize());
        EXPECT_EQ(a->GetPixelFormat(), b->GetPixelFormat());
        EXPECT_EQ(a->GetTLPixelFormat(), b->GetTLPixelFormat());
        EXPECT_EQ(a->GetTLPixelFormatNamespace(), b->GetTLPixelFormatNamespace());
        EXPECT_EQ(a->GetTLPayloadType(), b->GetTLPayloadType());
        EXPECT_EQ(a->GetColorProcessing(), b->GetColorProcessing());
        EXPECT_EQ(a->GetID(), b->GetID());
        EXPECT_EQ(a->GetFrameID(), b->GetFrameID());
        EXPECT_EQ(a->GetTimeStamp(), b->GetTimeStamp());
        EXPECT_EQ(a->GetStreamIndex(), b->GetStreamIndex());
        EXPECT_EQ(a->GetChunkLayoutId(), b->GetChunkLayoutId());
        EXPECT_EQ(a->IsIncomplete(), b->IsIncomplete());
        EXPECT_EQ(a->GetImageStatus(), b->GetImageStatus());
        // Asserting equal sizes first keeps the memcmp within both buffers.
        ASSERT_EQ(a->GetBufferSize(), b->GetBufferSize());
        EXPECT_EQ(std::memcmp(a->GetData(), b->GetData(), a->GetBufferSize()), 0);
    }

    struct ContainerCase
    {
        const char* name;
        PixelFormatEnums format;
        TLPayloadType payload;
        size_t trailing;
    };

    void PrintTo(const ContainerCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class ContainerRoundTrip : public ::testing::TestWithParam<ContainerCase>
    {
    };

    TEST_P(ContainerRoundTrip, GivesBackEveryFieldAndEveryByte)
    {
        const ContainerCase& c = GetParam();
        TemporaryFolder folder;
        const ImagePtr saved = FullyDescribedImage(c.format, c.payload, c.trailing);
        // Saved in the SDK's own .osi file, then loaded back from it.
        saved->Save((folder / "image.osi").c_str(), SIOption());
        ExpectSameImage(saved, Image::Load((folder / "image.osi").c_str()));
    }

    // The cases cover padding, a packed format with chunk data behind it, a compressed payload
    // type, and a planar format.
    INSTANTIATE_TEST_SUITE_P(
        Codecs,
        ContainerRoundTrip,
        ::testing::Values(
            ContainerCase{"mono8_with_padding", PixelFormat_Mono8, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0},
            ContainerCase{"packed_with_chunk_data_behind", PixelFormat_BayerRG12p, OSTREL_TLPAYLOAD_TYPE_CHUNK_DATA, 40},
            ContainerCase{"compressed_payload", PixelFormat_Mono8, OSTREL_TLPAYLOAD_TYPE_JPEG, 9},
            ContainerCase{"planar", PixelFormat_RGB8_Planar, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0}),
        [](const ::testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

    TEST(ContainerFile, ListKeepsOrderAndEachImage)
    {
        TemporaryFolder folder;
        ImageList list;
        // Three images of different formats and payload types, so each entry must keep its own
        // fields.
        list.Add(FullyDescribedImage(PixelFormat_Mono16, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0));
        list.Add(FullyDescribedImage(PixelFormat_YCbCr422_8, OSTREL_TLPAYLOAD_TYPE_MULTI_PART, 3));
        list.Add(FullyDescribedImage(PixelFormat_Mono10p, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0));
        list.Save((folder / "list.osi").c_str());
        const ImageList loaded = ImageList::Load((folder / "list.osi").c_str());
        ASSERT_EQ(loaded.GetSize(), 3u);
        for (unsigned i = 0; i < 3; ++i)
            ExpectSameImage(list[i], loaded[i]);
        // One image at a time is Image.Load's; a list is refused there, with the way to load it.
        const Exception e = ExpectOstrelException([&] { Image::Load((folder / "list.osi").c_str()); });
        EXPECT_NE(std::string(e.GetErrorMessage()).find("ImageList.Load"), std::string::npos) << e.what();
    }

    TEST(ContainerFile, EveryCutAndEveryFlippedDataByteIsRefused)
    {
        TemporaryFolder folder;
        ImageList list;
        list.Add(FullyDescribedImage(PixelFormat_Mono8, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0));
        list.Add(FullyDescribedImage(PixelFormat_RGB8, OSTREL_TLPAYLOAD_TYPE_IMAGE, 5));
        list.Save((folder / "list.osi").c_str());
        const std::vector<uint8_t> whole = ReadBytes(folder / "list.osi");
        const std::string damaged = folder / "damaged.osi";
        // Every prefix, from the empty file to one byte short, must be refused with OSTREL_ERR_IO.
        for (size_t cut = 0; cut < whole.size(); ++cut)
        {
            WriteBytes(damaged, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
            const Exception e = ExpectOstrelException([&] { ImageList::Load(damaged.c_str()); }, "cut at " + std::to_string(cut));
            EXPECT_EQ(e.GetError(), OSTREL_ERR_IO) << "cut at " << cut << ": " << e.what();
        }
        // The first image's data start after the file header and its own header.
        for (size_t at : {size_t(32 + 176), size_t(32 + 176 + 50)})
        {
            std::vector<uint8_t> flipped = whole;
            flipped[at] ^= 0x01;
            WriteBytes(damaged, flipped);
            const Exception e = ExpectOstrelException([&] { ImageList::Load(damaged.c_str()); });
            EXPECT_NE(std::string(e.GetErrorMessage()).find("checksum"), std::string::npos) << e.what();
        }
    }

    TEST(ContainerFile, HugeCountsAndSizesAreRefusedBeforeAllocating)
    {
        TemporaryFolder folder;
        const ImagePtr image = FullyDescribedImage(PixelFormat_Mono8, OSTREL_TLPAYLOAD_TYPE_IMAGE, 0);
        image->Save((folder / "one.osi").c_str(), SIOption());
        const std::vector<uint8_t> whole = ReadBytes(folder / "one.osi");
        struct Patch
        {
            const char* what;
            size_t offset;
            uint64_t value;
            int bytes;
        };
        // Each patch has a field, its offset in the file, a value, and its width. The width-8
        // offsets are 32 plus an offset inside the image header.
        const Patch patches[] = {
            {"image count", 16, 0xFFFFFFFFu, 4},
            {"data size", 32 + 144, uint64_t(1) << 62, 8},
            {"width", 32 + 32, uint64_t(1) << 62, 8},
            {"version", 8, 2, 2},
        };
        for (const Patch& p : patches)
        {
            std::vector<uint8_t> patched = whole;
            // Writes the value little-endian over `bytes` bytes.
            for (int i = 0; i < p.bytes; ++i)
                patched[p.offset + i] = static_cast<uint8_t>(p.value >> (8 * i));
            WriteBytes(folder / "patched.osi", patched);
            const Exception e = ExpectOstrelException([&] { Image::Load((folder / "patched.osi").c_str()); }, p.what);
            // A refusal other than out-of-memory shows the size was rejected before a buffer was
            // allocated for it.
            EXPECT_NE(e.GetError(), OSTREL_ERR_OUT_OF_MEMORY) << p.what << ": " << e.what();
        }
    }

    // Formats that store 10- to 14-bit samples in 16 bits must give back every value exactly
    // and as the same pixel format.
    struct DeepSampleCase
    {
        const char* extension;
        PixelFormatEnums format;
        unsigned bits;
    };

    void PrintTo(const DeepSampleCase& c, std::ostream* os)
    {
        *os << c.extension << " " << c.bits << " bits";
    }

    class DeepSamples : public ::testing::TestWithParam<DeepSampleCase>
    {
    };

    TEST_P(DeepSamples, EveryValueComesBackAsTheSameFormat)
    {
        const DeepSampleCase& c = GetParam();
        // 2^bits samples in one row, so every value in range appears once. At 14 bits that is
        // 16384 pixels.
        const size_t count = size_t(1) << c.bits;
        std::vector<uint16_t> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<uint16_t>(i);
        // Each sample takes 2 bytes.
        const ImagePtr image = Image::Create(count, 1, 0, 0, c.format, samples.data());
        TemporaryFolder folder;
        const std::string path = folder / (std::string("deep") + c.extension);
        image->Save(path.c_str());
        const ImagePtr loaded = Image::Load(path.c_str());
        ASSERT_EQ(loaded->GetPixelFormat(), c.format) << loaded->GetPixelFormatName().c_str();
        // The loaded pixels must be the raw values, not rescaled ones.
        EXPECT_EQ(std::memcmp(loaded->GetData(), samples.data(), count * 2), 0);
    }

    INSTANTIATE_TEST_SUITE_P(
        Codecs,
        DeepSamples,
        ::testing::Values(
            DeepSampleCase{".png", PixelFormat_Mono10, 10},
            DeepSampleCase{".png", PixelFormat_Mono12, 12},
            DeepSampleCase{".png", PixelFormat_Mono14, 14},
            DeepSampleCase{".pgm", PixelFormat_Mono10, 10},
            DeepSampleCase{".pgm", PixelFormat_Mono12, 12},
            DeepSampleCase{".pgm", PixelFormat_Mono14, 14},
            DeepSampleCase{".tif", PixelFormat_Mono10, 10},
            DeepSampleCase{".tif", PixelFormat_Mono12, 12}),
        [](const ::testing::TestParamInfo<DeepSampleCase>& info) {
            // Skipping the dot turns ".png" and 12 into "png_12".
            return std::string(info.param.extension + 1) + "_" + std::to_string(info.param.bits);
        });

    // Every decoder on damaged input: a file cut anywhere is refused with the SDK's exception
    // (or, where only metadata the image does not need was cut, loads as the whole file does),
    // and a file with bytes changed anywhere loads or is refused, never anything worse.
    struct DamageCase
    {
        const char* extension;
        PixelFormatEnums format;
        size_t channels;
    };

    void PrintTo(const DamageCase& c, std::ostream* os)
    {
        *os << c.extension;
    }

    class DamagedFiles : public ::testing::TestWithParam<DamageCase>
    {
    };

    TEST_P(DamagedFiles, AreRefusedCleanly)
    {
        const DamageCase& c = GetParam();
        // Tall enough for the PNG and JPEG writers to split the rows between threads.
        const size_t width = 67, height = 261;
        std::vector<uint8_t> pixels(width * height * c.channels);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>((i * 7) ^ (i / 97));
        TemporaryFolder folder;
        const std::string path = folder / (std::string("whole") + c.extension);
        Image::Create(width, height, 0, 0, c.format, pixels.data())->Save(path.c_str());
        const std::vector<uint8_t> whole = ReadBytes(path);
        // A file of at least 17 bytes, so the cut lists below are not trivial.
        ASSERT_GT(whole.size(), 16u);
        // The intact load is the reference for any cut file that still loads.
        const ImagePtr intact = Image::Load(path.c_str());
        EXPECT_EQ(intact->GetWidth(), width);

        const std::string damaged = folder / (std::string("damaged") + c.extension);
        std::vector<size_t> cuts;
        // Every cut below 64 bytes reaches the headers. Thirty-nine evenly spaced cuts follow: a
        // 4000-byte file gives 100, 200, … 3900.
        for (size_t cut = 0; cut < 64 && cut < whole.size(); ++cut)
            cuts.push_back(cut);
        for (size_t i = 1; i < 40; ++i)
            cuts.push_back(whole.size() * i / 40);
        // One byte short of the whole file.
        cuts.push_back(whole.size() - 1);
        for (size_t cut : cuts)
        {
            WriteBytes(damaged, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
            try
            {
                const ImagePtr loaded = Image::Load(damaged.c_str());
                // A cut file that loads must have the whole file's pixels. Only trailing metadata
                // may have been lost.
                ASSERT_EQ(loaded->GetImageSize(), intact->GetImageSize()) << "cut at " << cut;
                EXPECT_EQ(std::memcmp(loaded->GetData(), intact->GetData(), intact->GetImageSize()), 0)
                    << "cut at " << cut << " loads other pixels";
            }
            catch (const Exception&)
            {
            }
        }
        uint32_t seed = 12345;
        for (int round = 0; round < 60; ++round)
        {
            std::vector<uint8_t> changed = whole;
            for (int n = 0; n < 1 + round % 4; ++n)
            {
                // A fixed linear congruential sequence, so the changes repeat on every run.
                seed = seed * 1103515245u + 12345u;
                // XOR with 1 to 255, never 0, so each chosen byte really changes.
                changed[(seed >> 8) % changed.size()] ^= static_cast<uint8_t>(1 + (seed >> 24) % 255);
            }
            WriteBytes(damaged, changed);
            try
            {
                // The result is not checked. Loading without a crash or a non-Exception throw is
                // enough.
                Image::Load(damaged.c_str());
            }
            catch (const Exception&)
            {
                // Refused: what a damaged file may do.
            }
        }
    }

    // One case per codec, including the SDK's own .osi file.
    INSTANTIATE_TEST_SUITE_P(
        Codecs,
        DamagedFiles,
        ::testing::Values(
            DamageCase{".png", PixelFormat_RGB8, 3},
            DamageCase{".jpg", PixelFormat_RGB8, 3},
            DamageCase{".jp2", PixelFormat_RGB8, 3},
            DamageCase{".j2k", PixelFormat_Mono8, 1},
            DamageCase{".tif", PixelFormat_BGR8, 3},
            DamageCase{".bmp", PixelFormat_RGB8, 3},
            DamageCase{".pgm", PixelFormat_Mono8, 1},
            DamageCase{".ppm", PixelFormat_RGB8, 3},
            DamageCase{".osi", PixelFormat_RGB8, 3}),
        [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.extension + 1); });

    TEST(AtomicFile, NothingAppearsUntilCommitAndNothingStaysWithout)
    {
        TemporaryFolder folder;
        const std::string target = folder / "out.bin";
        {
            // Written but not committed.
            ImageFiles::AtomicFile file(target.c_str());
            file.Write("abc", 3);
            // The target does not exist while the file is open and uncommitted.
            EXPECT_EQ(::access(target.c_str(), F_OK), -1);
        }
        // After destruction without Commit, the folder holds nothing, not even a temporary file.
        EXPECT_TRUE(folder.Names().empty());
        {
            ImageFiles::AtomicFile file(target.c_str());
            file.Write("abc", 3);
            file.Commit();
        }
        // After Commit, only the target is left in the folder.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bin"});
        EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'a', 'b', 'c'}));
    }

    TEST(AtomicFile, ReplacingAFileKeepsItsPermissions)
    {
        TemporaryFolder folder;
        const std::string target = folder / "out.bin";
        // An existing file with mode 0640, to be replaced.
        WriteBytes(target, {1});
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ImageFiles::AtomicFile file(target.c_str());
        file.Write("x", 1);
        file.Commit();
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // Masking with 0777 keeps only the permission bits.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
} // namespace
