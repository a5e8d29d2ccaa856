// The register bank through which the SDK's transport-layer modules and the simulated camera
// publish their state: accesses must fall on registers, may cover several or part of one, and
// a partial write changes only its bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "transport/RegisterBank.h"

using namespace Ostrel;
using Ostrel::Transport::RegisterBank;
using ostrel_test::ExpectOstrelException;

namespace
{
    // The fixture lays out an 8-byte-aligned map with a gap: a read-write 4-byte integer at 0x00,
    // a read-only 2-byte integer at 0x04, nothing from 0x06 to 0x0F, an 8-byte string at 0x10 and
    // a float at 0x20.
    class Bank : public testing::Test
    {
      protected:
        void SetUp() override
        {
            // The lambdas capture this, so every read sees the fixture's current fields and every
            // write lands in them; registers given only a getter are the read-only ones the
            // refusal cases write to.
            bank.AddInteger(0x00, 4, [this] { return value; }, [this](int64_t v) { value = v; });
            bank.AddInteger(0x04, 2, [] { return int64_t(0xBEEF); });
            bank.AddString(0x10, 8, [this] { return text; }, [this](const std::string& t) { text = t; });
            bank.AddFloat(0x20, [this] { return real; });
        }

        std::vector<uint8_t> Read(int64_t address, int64_t length)
        {
            // Filling with 0xAA makes any byte the bank failed to write stand out from the zeros
            // it does write.
            std::vector<uint8_t> bytes(size_t(length), 0xAA);
            bank.Read(bytes.data(), address, length);
            return bytes;
        }

        RegisterBank bank{"test bank"};
        // Distinct bytes 01..04 make the little-endian order visible: the register reads back as
        // 1, 2, 3, 4.
        int64_t value = 0x04030201;
        std::string text = "abc";
        double real = 1.5;
    };

    TEST_F(Bank, ReadsWholePartialAndNeighbouringRegistersLittleEndian)
    {
        EXPECT_EQ(Read(0x00, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(Read(0x01, 2), (std::vector<uint8_t>{2, 3}));
        // This read spans two registers: bytes 2 and 3 of the integer (3, 4), then 0xBEEF stored
        // low byte first (EF, BE).
        EXPECT_EQ(Read(0x02, 4), (std::vector<uint8_t>{3, 4, 0xEF, 0xBE}));
        // The three characters are padded with zero bytes up to the register's 8.
        EXPECT_EQ(Read(0x10, 8), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
        double real = 0;
        bank.Read(&real, 0x20, 8);
        EXPECT_EQ(real, 1.5);
    }

    TEST_F(Bank, PartialWriteChangesOnlyItsBytes)
    {
        const uint8_t byte = 0x99;
        // Only byte 2 of 0x04030201 is replaced, giving 0x04990201.
        bank.Write(&byte, 0x02, 1);
        EXPECT_EQ(value, 0x04990201);
        const char longer[] = "0123456789";
        // The write covers just the register's 8 bytes, so the 10-character source is cut to
        // "01234567".
        bank.Write(longer, 0x10, 8);
        EXPECT_EQ(text, "01234567") << "a text register keeps its length";
    }

    TEST_F(Bank, RefusesGapsReadOnlyRegistersAndOverlaps)
    {
        uint8_t bytes[8] = {0};
        const struct
        {
            const char* what;
            Error expected;
            std::function<void()> access;
        } cases[] = {
            {"read in the gap after 0x06", OSTREL_ERR_INVALID_ADDRESS, [&] { bank.Read(bytes, 0x06, 1); }},
            {"read running into the gap", OSTREL_ERR_INVALID_ADDRESS, [&] { bank.Read(bytes, 0x04, 4); }},
            {"read past the last register", OSTREL_ERR_INVALID_ADDRESS, [&] { bank.Read(bytes, 0x28, 1); }},
            {"negative address", OSTREL_ERR_INVALID_ADDRESS, [&] { bank.Read(bytes, -1, 1); }},
            {"write to a read-only register", OSTREL_ERR_ACCESS_DENIED, [&] { bank.Write(bytes, 0x04, 2); }},
            {"write across into a read-only one", OSTREL_ERR_ACCESS_DENIED, [&] { bank.Write(bytes, 0x00, 6); }},
            {"a register overlapping another", OSTREL_ERR_INVALID_ADDRESS, [&] { bank.AddInteger(0x02, 4, [] { return int64_t(0); }); }},
            {"an integer of 9 bytes", OSTREL_ERR_INVALID_PARAMETER, [&] { bank.AddInteger(0x40, 9, [] { return int64_t(0); }); }},
        };
        // Each case must throw, and its error code must match the expected one.
        for (const auto& c : cases)
            EXPECT_EQ(ExpectOstrelException(c.access, c.what).GetError(), c.expected) << c.what;
        // The write over 0x00..0x05 reaches the read-only register at 0x04 and is refused as a
        // whole, so the writable register at 0x00 must still hold its old value.
        EXPECT_EQ(value, 0x04030201) << "a refused write changes nothing before the refused register";
    }
} // namespace
