/*
 * Serialises a ChunkData's values into the little-endian record layout given in ChunkValuesFile.h
 * and reads them back. Encoding writes a placeholder count and then one record per field that was
 * read or failed to read, patching the count at the end. Decoding walks the same records through
 * Cursor, which checks every read against the bytes left. It then rebuilds the values by field
 * name into a new ChunkData, parses the saved inference boxes again, and requires the records to
 * use up every byte.
 */
#include "image/chunk/ChunkValuesFile.h"

#include <cstring>
#include <string>

#include "OstrelException.h"
#include "image/chunk/ChunkFields.h"

namespace Ostrel
{
    namespace ImageInternal
    {
        namespace
        {
            // Record state bytes; any other value read back is rejected as unknown.
            constexpr uint8_t kRead = 1;
            constexpr uint8_t kFailed = 2;

            // Appends the lowest bytes bytes of value, least significant first; for example,
            // 0x0102 with 2 appends 02 then 01.
            void Put(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
            {
                for (size_t i = 0; i < bytes; ++i)
                    out.push_back(uint8_t(value >> (8 * i)));
            }

            void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size)
            {
                // Writes a u32 length prefix followed by the bytes themselves.
                Put(out, uint32_t(size), 4);
                const uint8_t* at = static_cast<const uint8_t*>(data);
                out.insert(out.end(), at, at + size);
            }

            class Cursor
            {
              public:
                Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

                // Reads count little-endian bytes (at most 8) as an unsigned number and moves past
                // them.
                uint64_t Take(size_t count)
                {
                    const uint8_t* at = Span(count);
                    uint64_t value = 0;
                    for (size_t i = 0; i < count; ++i)
                        value |= uint64_t(at[i]) << (8 * i);
                    return value;
                }

                const uint8_t* Span(size_t count)
                {
                    // m_at never exceeds m_size, so m_size - m_at cannot wrap, and the test still
                    // holds for a huge count.
                    if (count > m_size - m_at)
                        OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, ("The saved chunk values end within a value (at byte " + std::to_string(m_at) +
                                                                     " of " + std::to_string(m_size) + ")")
                                                                        .c_str());
                    const uint8_t* at = m_bytes + m_at;
                    m_at += count;
                    return at;
                }

                size_t At() const { return m_at; }

              private:
                const uint8_t* m_bytes;
                size_t m_size;
                size_t m_at = 0;
            };
        } // namespace

        std::vector<uint8_t> EncodeChunkValues(const ChunkData& data)
        {
            const ChunkData::Values& values = data.GetValues();
            std::vector<uint8_t> out;
            // Reserves room for the record count, which is known only after the loop and patched
            // in below.
            Put(out, 0, 4);
            uint32_t count = 0;
            for (unsigned i = 0; i < ChunkFields::kCount; ++i)
            {
                const ChunkData::Values::Value& value = values.values[i];
                // An absent field, neither read nor failed, produces no record.
                if (!value.present && value.error.empty())
                    continue;
                const char* name = ChunkFields::InfoOf(ChunkFields::Field(i)).name;
                // The name length is a single byte; every field name in the list is far shorter
                // than 256.
                Put(out, std::strlen(name), 1);
                out.insert(out.end(), name, name + std::strlen(name));
                if (!value.error.empty())
                {
                    Put(out, kFailed, 1);
                    PutBytes(out, value.error.data(), value.error.size());
                }
                else
                {
                    Put(out, kRead, 1);
                    // A read record carries all three slots whatever the kind. A Float field, for
                    // example, also writes its unused integer 0 and a byte count of 0.
                    Put(out, uint64_t(value.integer), 8);
                    uint64_t bits;
                    // The double's bit pattern is stored, so the value round-trips exactly, NaN
                    // included.
                    std::memcpy(&bits, &value.real, sizeof bits);
                    Put(out, bits, 8);
                    PutBytes(out, value.bytes.data(), value.bytes.size());
                }
                ++count;
            }
            // Patches the record count into the first four bytes, little-endian.
            for (int i = 0; i < 4; ++i)
                out[size_t(i)] = uint8_t(count >> (8 * i));
            return out;
        }

        std::shared_ptr<const ChunkData> DecodeChunkValues(const uint8_t* bytes, size_t size)
        {
            auto data = std::make_shared<ChunkData>();
            ChunkData::Values& values = data->GetValues();
            Cursor cursor(bytes, size);
            // Every record is parsed in full, known name or not, so the cursor stays aligned on
            // the next record.
            const uint32_t count = uint32_t(cursor.Take(4));
            for (uint32_t record = 0; record < count; ++record)
            {
                const size_t nameLength = size_t(cursor.Take(1));
                const uint8_t* name = cursor.Span(nameLength);
                const ChunkFields::Field field = ChunkFields::FieldNamed(std::string(reinterpret_cast<const char*>(name), nameLength));
                ChunkData::Values::Value value;
                // Remembered only for the error message below.
                const size_t stateAt = cursor.At();
                const uint8_t state = uint8_t(cursor.Take(1));
                if (state == kFailed)
                {
                    const size_t length = size_t(cursor.Take(4));
                    const uint8_t* message = cursor.Span(length);
                    value.error.assign(reinterpret_cast<const char*>(message), length);
                }
                else if (state == kRead)
                {
                    value.integer = int64_t(cursor.Take(8));
                    const uint64_t bits = cursor.Take(8);
                    std::memcpy(&value.real, &bits, sizeof bits);
                    const size_t length = size_t(cursor.Take(4));
                    const uint8_t* at = cursor.Span(length);
                    value.bytes.assign(at, at + length);
                    value.present = true;
                }
                else
                    OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, ("The saved chunk values hold a value of unknown state " + std::to_string(state) +
                                                                 " (at byte " + std::to_string(stateAt) + ")")
                                                                    .c_str());
                // A record with an unknown name is skipped only after it has been consumed.
                if (field == ChunkFields::kCount)
                    continue;
                // Boxes are parsed again from the saved bytes. A parse failure turns the record
                // into a failed one, so the getter reports the reason instead of returning empty
                // boxes.
                if (value.present && ChunkFields::InfoOf(field).kind == ChunkFields::Kind::Boxes)
                {
                    try
                    {
                        values.boxes = InferenceBoundingBoxResult(value.bytes.data(), int64_t(value.bytes.size()));
                    }
                    catch (const Exception& error)
                    {
                        value.present = false;
                        value.error = std::string("The InferenceBoundingBoxResult chunk of the image cannot be read: ") + error.what();
                    }
                }
                // A later record with the same name replaces an earlier one.
                values.values[field] = std::move(value);
            }
            // Bytes left over after the last record mean the count and the data disagree, and the
            // whole input is rejected.
            if (cursor.At() != size)
                OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, ("The saved chunk values end at byte " + std::to_string(cursor.At()) + ", but " +
                                                             std::to_string(size) + " bytes were saved")
                                                                .c_str());
            return data;
        }
    } // namespace ImageInternal
} // namespace Ostrel
