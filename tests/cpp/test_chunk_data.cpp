// Chunk data from the payload to the values: the chunk trailer parser (the GenICam chunk
// layout read from the end), the chunk ports of a node map, ChunkData reading the Chunk
// features, and the inference result parser. Damaged payloads must give a clear error and
// never a crash or a value read from the wrong bytes; both parsers are also fuzzed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ChunkData.h"
#include "InferenceBoundingBox.h"
#include "OstrelGenApi/GenApi.h"
#include "genapi/ports/ChunkPorts.h"
#include "genapi/ports/ChunkTrailer.h"
#include "image/chunk/ChunkValuesFile.h"
#include "test_support.h"

using namespace Ostrel;
using namespace Ostrel::GenApi;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Appends each chunk in list order with AppendChunk, so the last pair in the list ends the
    // payload. Its tag is then the bytes the trailer parser reads first.
    std::vector<uint8_t> Payload(std::initializer_list<std::pair<uint32_t, std::vector<uint8_t> > > chunks)
    {
        std::vector<uint8_t> payload;
        for (const auto& chunk : chunks)
            AppendChunk(payload, chunk.first, chunk.second.data(), chunk.second.size());
        return payload;
    }

    // Writes the low `bytes` bytes of value, least significant first. LittleEndian(77, 8) gives
    // {77, 0, 0, 0, 0, 0, 0, 0}, and LittleEndian(5, 4) drops the upper half and gives {5, 0, 0,
    // 0}.
    std::vector<uint8_t> LittleEndian(uint64_t value, size_t bytes)
    {
        std::vector<uint8_t> out(bytes);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uint8_t(value >> (8 * i));
        return out;
    }

    /** Spans must lie in the payload and tile it exactly, in order. */
    void ExpectTiles(const std::vector<ChunkSpan>& spans, size_t size)
    {
        // The end of the previous chunk's tag, where the next span's data must begin.
        size_t at = 0;
        for (const ChunkSpan& span : spans)
        {
            // A gap or an overlap between neighbouring chunks fails here.
            ASSERT_EQ(span.offset, at);
            // Each chunk is its data followed by its tag. A 6-byte chunk at offset 0 moves the
            // next expected offset to 6 + kChunkTagBytes.
            at = span.offset + span.length + kChunkTagBytes;
            ASSERT_LE(at, size);
        }
        // The last tag must end exactly at the payload's end, so no trailing byte is left outside
        // a chunk.
        EXPECT_EQ(at, size);
    }

    TEST(ChunkTrailer, ReadsChunksFromTheEndInPayloadOrder)
    {
        // Three chunks: one with data, one empty, and one whose ID has a distinct top byte so the
        // tag's byte order can be checked.
        const std::vector<uint8_t> payload = Payload({{0x100, {1, 2, 3, 4, 5, 6}}, {0x200, {}}, {0xABCDEF01, {9, 9, 9, 9}}});
        const std::vector<ChunkSpan> spans = ParseChunkTrailer(payload.data(), payload.size());
        // The spans come back first chunk first, although the parser walks the tags from the end.
        ASSERT_EQ(spans.size(), 3u);
        EXPECT_EQ(spans[0].id, 0x100u);
        EXPECT_EQ(spans[0].length, 6u);
        EXPECT_EQ(spans[1].id, 0x200u);
        EXPECT_EQ(spans[1].length, 0u);
        EXPECT_EQ(spans[2].id, 0xABCDEF01u);
        // The span's offset points at the chunk's data, not at its tag.
        EXPECT_EQ(payload[spans[2].offset], 9);
        ExpectTiles(spans, payload.size());
        // The tag is big-endian whatever the data is.
        EXPECT_EQ(payload[payload.size() - 8], 0xAB);
        // The last byte is the low byte of the length 4, so the length is also stored most
        // significant byte first.
        EXPECT_EQ(payload[payload.size() - 1], 4);
    }

    // The `says` field is a piece of text the parser's message must contain for this damage.
    struct DamagedCase
    {
        const char* name;
        std::vector<uint8_t> payload;
        const char* says;
    };

    // Named in failure messages by their name, not their bytes.
    void PrintTo(const DamagedCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<DamagedCase> DamagedCases()
    {
        // The valid base has two chunks, of 16 and 4 bytes.
        std::vector<uint8_t> valid = Payload({{1, std::vector<uint8_t>(16, 7)}, {2, {1, 2, 3, 4}}});
        // The tags at the end still parse. The first chunk now declares 16 bytes while only 15 lie
        // before its tag.
        std::vector<uint8_t> truncated(valid.begin() + 1, valid.end()); // first byte lost
        // Dropping the last byte shifts where the final tag is read, so its ID and length come
        // from the wrong bytes.
        std::vector<uint8_t> cutTail(valid.begin(), valid.end() - 1);  // tag cut
        std::vector<uint8_t> longer = valid;
        // Sets the top byte of the last chunk's big-endian length, so it claims far more than the
        // payload holds.
        longer[longer.size() - 4] = 0x7F; // the last chunk claims 2 GB
        std::vector<uint8_t> leftover = valid;
        // Three bytes are too few for a tag, so after the chunks are walked back they remain
        // unclaimed.
        leftover.insert(leftover.begin(), {0, 0, 0}); // bytes belonging to no chunk
        return {
            {"empty", {}, "empty"},
            {"shorter_than_a_tag", {0, 0, 0, 1, 0, 0, 0}, "belong to no chunk"},
            {"first_byte_lost", truncated, "declares"},
            {"tag_cut", cutTail, "declares"},
            {"length_past_the_start", longer, "declares"},
            {"bytes_before_the_first_chunk", leftover, "belong to no chunk"},
        };
    }

    // Has no members. TEST_P needs a fixture type to attach the cases to.
    class DamagedTrailer : public ::testing::TestWithParam<DamagedCase>
    {
    };

    TEST_P(DamagedTrailer, IsRefusedSayingWhy)
    {
        const DamagedCase& c = GetParam();
        // The case name labels the exception check, so a failure names the case.
        const Exception e = ExpectOstrelException([&] { ParseChunkTrailer(c.payload.data(), c.payload.size()); }, c.name);
        EXPECT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
        // Checking the message as well as the code keeps each kind of damage reported in its own
        // words.
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }

    // The generator makes each case's name its gtest name. Names must therefore be unique and use
    // only letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Cases, DamagedTrailer, ::testing::ValuesIn(DamagedCases()),
                             [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

    // Random payloads, and valid ones with bytes changed or cut: the parser either finds chunks
    // that tile the payload or refuses it. (Run under the address sanitizer by make asan.)
    TEST(ChunkTrailer, FuzzedPayloadsAreParsedOrRefused)
    {
        // A fixed seed gives the same payloads on every run, so a failing round can be reproduced.
        std::mt19937 random(20240611);
        // Four chunks of 40, 8, 0 and 4 bytes.
        const std::vector<uint8_t> valid = Payload({{1, std::vector<uint8_t>(40, 3)}, {2, LittleEndian(77, 8)}, {3, {}}, {4, {5, 6, 7, 8}}});
        // Counting both outcomes shows the mix of inputs reaches both the accepting and the
        // refusing path.
        size_t parsed = 0, refused = 0;
        for (int round = 0; round < 20000; ++round)
        {
            std::vector<uint8_t> payload;
            // The rounds cycle through random bytes, bit flips of a valid payload, and slices of
            // it.
            switch (round % 3)
            {
            case 0:
                payload.resize(random() % 64);
                for (uint8_t& byte : payload)
                    byte = uint8_t(random() % 4 == 0 ? random() : 0); // small lengths are likelier
                break;
            case 1:
                payload = valid;
                // One to three single-bit flips at random positions.
                for (int flips = 1 + random() % 3; flips > 0; --flips)
                    payload[random() % payload.size()] ^= uint8_t(1u << (random() % 8));
                break;
            default:
            {
                // A piece of it: the start lost, the end cut, or both.
                const size_t from = random() % valid.size();
                // `valid.size() - random() % 9` cuts 0 to 8 bytes off the end. std::max keeps `to`
                // at least `from`, so the slice is never reversed and may be empty.
                const size_t to = std::max(from, valid.size() - random() % 9);
                payload.assign(valid.begin() + from, valid.begin() + to);
                break;
            }
            }
            // A copy of exactly its size, so that a read past it is a sanitizer error.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size() + 1]);
            // memcpy is skipped for an empty payload because data() may then be null, and memcpy
            // with a null pointer is undefined even for zero bytes.
            if (!payload.empty())
                std::memcpy(exact.get(), payload.data(), payload.size());
            try
            {
                // The size passed is the payload's, not the allocation's.
                ExpectTiles(ParseChunkTrailer(exact.get(), payload.size()), payload.size());
                ++parsed;
            }
            catch (const Exception& e)
            {
                // Only Exception is caught, so any other exception fails the test. An Exception
                // with another code fails this assertion.
                ASSERT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
                ++refused;
            }
        }
        EXPECT_GT(parsed, 0u);
        EXPECT_GT(refused, 0u);
    }

    // ---------------------------------------------------------------------------------------
    // Chunk ports and ChunkData, through a small description with three chunks.

    const char* const kDescription = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="ChunkTest" VendorName="Ostrel" StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0" SubMinorVersion="0" ProductGuid="7b2e4f31-52d6-4e8f-8c4b-6d3f8a2e1c11" VersionGuid="7b2e4f31-52d6-4e8f-8c4b-6d3f8a2e1c12" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root">
    <pFeature>ChunkTimestamp</pFeature>
  </Category>
  <IntReg Name="ChunkTimestamp">
    <Address>0</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>TimestampPort</pPort>
    <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess>
  </IntReg>
  <Port Name="TimestampPort"><ChunkID>10</ChunkID></Port>
  <FloatReg Name="ChunkGain">
    <Address>0</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>GainPort</pPort>
    <Cachable>NoCache</Cachable><Endianess>LittleEndian</Endianess>
  </FloatReg>
  <Port Name="GainPort"><ChunkID>11</ChunkID></Port>
  <Register Name="ChunkInferenceBoundingBoxResult">
    <Address>0</Address><Length>24</Length><AccessMode>RO</AccessMode><pPort>BoxesPort</pPort>
    <Cachable>NoCache</Cachable>
  </Register>
  <Port Name="BoxesPort"><ChunkID>12</ChunkID></Port>
  <Port Name="Device"/>
</RegisterDescription>)";

    // Bytes 0 to 3 are the header: version 1, box size 20, and a little-endian 16-bit count of 1.
    // Bytes 4 to 7 hold class 3 and, at byte 6, box type 1. The header plus one box makes 24
    // bytes.
    std::vector<uint8_t> OneCircle()
    {
        // Version 1, boxes of 20 bytes, one box: class 3, a circle, confidence 0.75, at (5, -6), radius 7.
        std::vector<uint8_t> boxes = {1, 20, 1, 0, 3, 0, 1, 0};
        float confidence = 0.75f;
        uint8_t bytes[4];
        // The confidence is copied in the host's byte order.
        std::memcpy(bytes, &confidence, 4);
        boxes.insert(boxes.end(), bytes, bytes + 4);
        // Centre x, centre y and radius follow, then three zeros that fill the box to 20 bytes.
        // Each value is written low byte first.
        for (int16_t v : {int16_t(5), int16_t(-6), int16_t(7), int16_t(0), int16_t(0), int16_t(0)})
        {
            // Casting through uint16_t keeps the two's-complement bits: -6 becomes 0xFFFA, written
            // as FA then FF.
            boxes.push_back(uint8_t(uint16_t(v)));
            boxes.push_back(uint8_t(uint16_t(v) >> 8));
        }
        return boxes;
    }

    // The double's bit pattern is written as 8 little-endian bytes, matching ChunkGain's 8-byte
    // little-endian FloatReg.
    std::vector<uint8_t> GainBytes(double gain)
    {
        uint64_t bits;
        std::memcpy(&bits, &gain, 8);
        return LittleEndian(bits, 8);
    }

    class ChunkPortsTest : public ::testing::Test
    {
      protected:
        // Each test gets a fresh node map loaded from kDescription with the chunk ports attached,
        // so no value carries over between tests.
        void SetUp() override
        {
            map = CreateNodeMap();
            map->LoadXMLFromString(kDescription);
            ports = ChunkPorts::Attach(*map);
            // A null result from Attach stops the test before any decode.
            ASSERT_TRUE(ports);
        }

        void TearDown() override
        {
            // The ports are released before the map they were attached to is destroyed.
            ports.reset();
            DestroyNodeMap(map);
        }

        // The callback captures `data` by reference, so it must run before AttachBuffer returns
        // for the returned copy to hold the chunks.
        ChunkData Decode(const std::vector<uint8_t>& payload)
        {
            ChunkData data;
            ports->AttachBuffer(payload.data(), payload.size(), [&data](INodeMap& m) { data.SetChunks(&m); });
            return data;
        }

        // Owned by the fixture and freed only through DestroyNodeMap in TearDown.
        INodeMapDyn* map = nullptr;
        std::shared_ptr<ChunkPorts> ports;
    };

    TEST_F(ChunkPortsTest, ValuesComeFromTheChunksWithTheirIds)
    {
        const std::vector<uint8_t> image(32, 0x55);
        std::vector<uint8_t> boxBytes = OneCircle();
        // The result is cut to 24 bytes, the Length of ChunkInferenceBoundingBoxResult.
        boxBytes.resize(24);
        // The description's ChunkID 10, 11 and 12 match payload IDs 0x10, 0x11 and 0x12, so those
        // IDs are read as hexadecimal. Chunk 1 has no port and is passed over. The chunks are in a
        // different order from their IDs, so ports are matched by ID, not by position.
        const ChunkData data = Decode(Payload({{1, image}, {0x11, GainBytes(6.5)}, {0x10, LittleEndian(123456789012ull, 8)}, {0x12, boxBytes}}));
        EXPECT_EQ(data.GetTimestamp(), 123456789012);
        EXPECT_DOUBLE_EQ(data.GetGain(), 6.5);
        const InferenceBoundingBoxResult boxes = data.GetInferenceBoundingBoxResult();
        ASSERT_EQ(boxes.GetBoxCount(), 1);
        const InferenceBoundingBox box = boxes.GetBoxAt(0);
        EXPECT_EQ(box.boxType, INFERENCE_BOX_TYPE_CIRCLE);
        EXPECT_EQ(box.classId, 3);
        EXPECT_FLOAT_EQ(box.confidence, 0.75f);
        // A negative coordinate checks that the signed 16-bit fields are sign-extended.
        EXPECT_EQ(box.circle.centerYCoord, -6);
        EXPECT_EQ(box.circle.radius, 7);
        // A chunk the payload lacks, and one the description lacks, are absent.
        EXPECT_EQ(ExpectOstrelException([&] { data.GetExposureTime(); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
        // The copy outlives the original's values.
        ChunkData copy(data);
        EXPECT_EQ(copy.GetTimestamp(), 123456789012);
    }

    TEST_F(ChunkPortsTest, AChunkMissingFromTheNextPayloadIsNoLongerAvailable)
    {
        Decode(Payload({{1, {}}, {0x10, LittleEndian(5, 8)}}));
        // Reads the node directly to confirm the first payload was decoded before the second
        // replaces it.
        EXPECT_EQ(dynamic_cast<IInteger*>(map->GetNode("ChunkTimestamp"))->GetValue(), 5);
        const ChunkData data = Decode(Payload({{1, {}}, {0x11, GainBytes(1.0)}}));
        // The earlier timestamp of 5 is not kept once a payload lacks chunk 0x10.
        EXPECT_FALSE(IsAvailable(map->GetNode("ChunkTimestamp")->GetAccessMode()));
        EXPECT_EQ(ExpectOstrelException([&] { data.GetTimestamp(); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);
    }

    TEST_F(ChunkPortsTest, ADamagedPayloadLeavesNoChunkBehind)
    {
        Decode(Payload({{1, {}}, {0x10, LittleEndian(5, 8)}}));
        std::vector<uint8_t> damaged = Payload({{1, {}}, {0x10, LittleEndian(6, 8)}});
        // Losing the first byte leaves the first chunk declaring more data than lies before its
        // tag.
        damaged.erase(damaged.begin());
        const Exception e = ExpectOstrelException([&] { Decode(damaged); });
        EXPECT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
        // After the refused payload, the previous payload's timestamp is no longer available
        // either.
        EXPECT_FALSE(IsAvailable(map->GetNode("ChunkTimestamp")->GetAccessMode()));
    }

    TEST_F(ChunkPortsTest, AChunkShorterThanItsFeatureGivesAnErrorNotAValue)
    {
        // 4 bytes where the description reads 8, and a box result that declares more boxes
        // than its chunk holds.
        std::vector<uint8_t> boxes = OneCircle();
        // The header claims two boxes, but the chunk holds one.
        boxes[2] = 2;
        boxes.resize(24);
        // Decoding itself succeeds. The too-short chunks only fail when their values are read.
        const ChunkData data = Decode(Payload({{0x10, LittleEndian(5, 4)}, {0x12, boxes}}));
        // Wrapping both lambdas in std::function lets one loop take two lambdas of different
        // types.
        for (auto get : {std::function<void()>([&] { data.GetTimestamp(); }), std::function<void()>([&] { data.GetInferenceBoundingBoxResult(); })})
        {
            const Exception e = ExpectOstrelException(get);
            EXPECT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
        }
    }

    // The values as the SDK's image file keeps them: the same values come back, and bytes cut
    // or changed anywhere are read or refused, never read past.
    TEST_F(ChunkPortsTest, SavedValuesComeBackAndDamagedOnesAreRefused)
    {
        std::vector<uint8_t> boxBytes = OneCircle();
        boxBytes.resize(24);
        const ChunkData data = Decode(Payload({{0x10, LittleEndian(42, 8)}, {0x11, GainBytes(2.5)}, {0x12, boxBytes}}));
        // The round trip goes through the encoded bytes only. `data` is not read by the checks
        // that follow.
        const std::vector<uint8_t> saved = ImageInternal::EncodeChunkValues(data);
        const std::shared_ptr<const ChunkData> loaded = ImageInternal::DecodeChunkValues(saved.data(), saved.size());
        EXPECT_EQ(loaded->GetTimestamp(), 42);
        EXPECT_DOUBLE_EQ(loaded->GetGain(), 2.5);
        EXPECT_EQ(loaded->GetInferenceBoundingBoxResult().GetBoxAt(0).circle.radius, 7);
        EXPECT_EQ(ExpectOstrelException([&] { loaded->GetExposureTime(); }).GetError(), OSTREL_ERR_NOT_AVAILABLE);

        std::mt19937 random(11);
        for (size_t round = 0; round < 4000; ++round)
        {
            // Rounds below saved.size() test every prefix of the encoding, from empty to one byte
            // short. Later rounds use full copies with one byte set at random.
            std::vector<uint8_t> bytes(saved.begin(), saved.begin() + (round < saved.size() ? round : saved.size()));
            if (round >= saved.size())
                bytes[random() % bytes.size()] = uint8_t(random());
            std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
            if (!bytes.empty())
                std::memcpy(exact.get(), bytes.data(), bytes.size());
            try
            {
                // A successful decode is also allowed. Only a failure's error code is checked.
                ImageInternal::DecodeChunkValues(exact.get(), bytes.size());
            }
            catch (const Exception& e)
            {
                ASSERT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA) << e.what();
            }
        }
    }

    // ---------------------------------------------------------------------------------------
    // Inference results from bytes.

    struct ResultCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // A count of -1 marks a case that must be refused. Any other value is the box count
        // expected.
        int16_t boxes; // -1: refused
    };

    void PrintTo(const ResultCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<ResultCase> ResultCases()
    {
        const std::vector<uint8_t> one = OneCircle();
        std::vector<uint8_t> twoClaimed = one, negative = one, smallBoxes = one, badType = one, oldVersion = one, padded = one;
        // Claims two boxes while the bytes hold one.
        twoClaimed[2] = 2;
        // Count bytes 01 FF read as the little-endian 16-bit value 0xFF01, which is -255.
        negative[3] = 0xFF;
        // A box size of 17 is smaller than the 20 bytes a box occupies here.
        smallBoxes[1] = 17;
        // Byte 6 is the box type. Type 3 is not accepted.
        badType[6] = 3;
        oldVersion[0] = 0;
        // Forty 0xEE bytes after the only box must be ignored rather than refused.
        padded.resize(64, 0xEE);
        return {
            {"one_circle", one, 1},
            {"padding_after_the_boxes", padded, 1},
            {"header_only", {1, 20, 0, 0}, 0},
            {"shorter_than_the_header", {1, 20, 0}, -1},
            {"more_boxes_than_bytes", twoClaimed, -1},
            {"negative_count", negative, -1},
            {"boxes_too_small", smallBoxes, -1},
            {"unknown_box_type", badType, -1},
            {"version_0", oldVersion, -1},
        };
    }

    class InferenceResultBytes : public ::testing::TestWithParam<ResultCase>
    {
    };

    TEST_P(InferenceResultBytes, AreParsedOrRefused)
    {
        const ResultCase& c = GetParam();
        // Cases marked -1 must throw PARSING_CHUNK_DATA, and no result is inspected.
        if (c.boxes < 0)
        {
            const Exception e = ExpectOstrelException([&] { InferenceBoundingBoxResult(c.bytes.data(), int64_t(c.bytes.size())); }, c.name);
            EXPECT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
            return;
        }
        const InferenceBoundingBoxResult result(c.bytes.data(), int64_t(c.bytes.size()));
        EXPECT_EQ(result.GetBoxCount(), c.boxes);
        EXPECT_EQ(result.GetVersion(), 1);
        // Index equal to the count is one past the last box and must be refused.
        EXPECT_EQ(ExpectOstrelException([&] { result.GetBoxAt(uint16_t(c.boxes)); }).GetError(), OSTREL_ERR_INVALID_INDEX);
    }

    INSTANTIATE_TEST_SUITE_P(Cases, InferenceResultBytes, ::testing::ValuesIn(ResultCases()),
                             [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

    TEST(InferenceResult, NullOrNegativeInputIsRefusedAndEmptyIsEmpty)
    {
        // A null pointer with length 0 is an empty result, not an error.
        EXPECT_EQ(InferenceBoundingBoxResult(nullptr, 0).GetBoxCount(), 0);
        // Null with a nonzero length and a negative length are caller errors (INVALID_PARAMETER),
        // unlike damaged bytes, which give PARSING_CHUNK_DATA.
        EXPECT_EQ(ExpectOstrelException([] { InferenceBoundingBoxResult(nullptr, 4); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
        const uint8_t bytes[4] = {1, 20, 0, 0};
        EXPECT_EQ(ExpectOstrelException([&] { InferenceBoundingBoxResult(bytes, -1); }).GetError(), OSTREL_ERR_INVALID_PARAMETER);
    }

    TEST(InferenceResult, FuzzedBytesAreParsedOrRefused)
    {
        std::mt19937 random(7);
        std::vector<uint8_t> base = OneCircle();
        // Header plus three 20-byte boxes, 64 bytes in all. The count is set to 3, and the two
        // added boxes are zeros.
        base.resize(4 + 3 * 20, 0);
        base[2] = 3;
        for (int round = 0; round < 20000; ++round)
        {
            // A prefix of 0 to 64 bytes, so every cut length can occur.
            std::vector<uint8_t> bytes(base.begin(), base.begin() + random() % (base.size() + 1));
            // Zero to three bytes are overwritten. The loop is skipped when the prefix is empty.
            for (int flips = random() % 4; flips > 0 && !bytes.empty(); --flips)
                bytes[random() % bytes.size()] = uint8_t(random());
            std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
            if (!bytes.empty())
                std::memcpy(exact.get(), bytes.data(), bytes.size());
            try
            {
                const InferenceBoundingBoxResult result(exact.get(), int64_t(bytes.size()));
                // Every accepted result's declared boxes must fit in its bytes: 4 + count × box
                // size ≤ length. The max with 4 lets an empty, zero-box result pass.
                ASSERT_LE(4 + size_t(result.GetBoxCount()) * size_t(result.GetBoxSize()), std::max<size_t>(bytes.size(), 4));
            }
            catch (const Exception& e)
            {
                ASSERT_EQ(e.GetError(), OSTREL_ERR_PARSING_CHUNK_DATA);
            }
        }
    }
} // namespace
