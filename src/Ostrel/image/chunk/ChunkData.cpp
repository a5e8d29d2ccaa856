/*
 * Holds the values one frame's chunk data carries and answers the typed getters of IChunkData from
 * them. SetChunks walks every field of the X-macro list in ChunkFields.h. For each one it reads
 * the node map's Chunk<name> feature into a fresh Values according to the field's kind, then swaps
 * the whole set in at once; the inference register is also parsed into boxes at that point. Each
 * getter goes through Present, which first throws the stored read error, then a not-available
 * error with setup steps when the chunk never came, and only otherwise returns the value. The
 * field table and the name lookup that ChunkValuesFile.cpp uses also live here.
 */
#include "ChunkData.h"

#include <cmath>
#include <new>

#include "OstrelException.h"
#include "OstrelGenApi/IBoolean.h"
#include "OstrelGenApi/IEnumeration.h"
#include "OstrelGenApi/IFloat.h"
#include "OstrelGenApi/IInteger.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/IRegister.h"
#include "image/chunk/ChunkFields.h"

namespace Ostrel
{
    namespace ChunkFields
    {
        namespace
        {
            // Built from the same X-macro list as the Field enum, so kFields[f] describes field f
            // for every f below kCount.
            const FieldInfo kFields[] = {
#define OSTREL_CHUNK_FIELD_INFO(name, kind) {#name, Kind::kind},
                OSTREL_CHUNK_FIELDS(OSTREL_CHUNK_FIELD_INFO)
#undef OSTREL_CHUNK_FIELD_INFO
            };
            static_assert(sizeof(kFields) / sizeof(kFields[0]) == kCount, "one entry per field");
        } // namespace

        const FieldInfo& InfoOf(Field field)
        {
            // There is no range check: field must be below kCount, which is what FieldNamed
            // returns for an unknown name.
            return kFields[field];
        }

        Field FieldNamed(const std::string& name)
        {
            // Linear search by exact, case-sensitive name. kCount means not found, so callers must
            // test for it before using the result as an index.
            for (unsigned i = 0; i < kCount; ++i)
                if (name == kFields[i].name)
                    return Field(i);
            return kCount;
        }
    } // namespace ChunkFields

    namespace
    {
        using ChunkFields::Field;
        using ChunkFields::Kind;
        typedef ChunkData::Values::Value Value;

        /** Reads one Chunk feature into value; a feature the node map lacks, or cannot read now, stays absent. */
        void ReadFeature(GenApi::INodeMap& map, Field field, Value& value, InferenceBoundingBoxResult& boxes)
        {
            const ChunkFields::FieldInfo& info = ChunkFields::InfoOf(field);
            // The feature name is the field name with the Chunk prefix, e.g. the FrameID field is
            // read from ChunkFrameID.
            GenApi::INode* node = map.GetNode((std::string("Chunk") + info.name).c_str());
            // A missing or unreadable node leaves value neither present nor failed, so the getter
            // later reports the chunk as absent rather than broken.
            if (node == nullptr || !GenApi::IsReadable(node->GetAccessMode()))
                return;
            try
            {
                switch (info.kind)
                {
                case Kind::Integer:
                case Kind::Boolean:
                    // Integer and Boolean fields accept any node that yields a number. A float is
                    // rounded half away from zero, so 2.5 becomes 3.
                    if (auto* integer = dynamic_cast<GenApi::IInteger*>(node))
                        value.integer = integer->GetValue();
                    else if (auto* enumeration = dynamic_cast<GenApi::IEnumeration*>(node))
                        value.integer = enumeration->GetIntValue();
                    else if (auto* boolean = dynamic_cast<GenApi::IBoolean*>(node))
                        value.integer = boolean->GetValue() ? 1 : 0;
                    else if (auto* real = dynamic_cast<GenApi::IFloat*>(node))
                        value.integer = std::llround(real->GetValue());
                    else
                        return;
                    // The real slot mirrors the integer, so both slots hold the value when the
                    // record is saved.
                    value.real = double(value.integer);
                    break;
                case Kind::Float:
                    if (auto* real = dynamic_cast<GenApi::IFloat*>(node))
                        value.real = real->GetValue();
                    else if (auto* integer = dynamic_cast<GenApi::IInteger*>(node))
                        value.real = double(integer->GetValue());
                    else
                        return;
                    break;
                case Kind::Bytes:
                case Kind::Boxes:
                {
                    auto* reg = dynamic_cast<GenApi::IRegister*>(node);
                    if (reg == nullptr)
                        return;
                    // The buffer is sized to the register's length, zero-filled, and then
                    // overwritten by Get. These stored bytes are what GetSerialData and the Boxes
                    // parsing see.
                    value.bytes.assign(size_t(reg->GetLength()), 0);
                    reg->Get(value.bytes.data(), int64_t(value.bytes.size()));
                    // A Boxes register is also parsed here. If the parse throws a std::exception,
                    // the catch below records it and the field ends up failed, not present.
                    if (info.kind == Kind::Boxes)
                        boxes = InferenceBoundingBoxResult(value.bytes.data(), int64_t(value.bytes.size()));
                    break;
                }
                }
            }
            catch (const std::bad_alloc&)
            {
                // Running out of memory is passed on to the caller rather than turned into a
                // per-chunk error.
                throw;
            }
            catch (const std::exception& error)
            {
                // The chunk arrived but does not read as its feature says: the getter reports
                // why, rather than a value that would be wrong.
                value.error = std::string("The ") + info.name + " chunk of the image cannot be read: " + error.what();
                return;
            }
            // Reached only after a successful read; every early return above leaves present false.
            value.present = true;
        }

        [[noreturn]] void Absent(Field field)
        {
            const char* name = ChunkFields::InfoOf(field).name;
            // Always throws. The message tells the caller how to enable the chunk before
            // acquiring.
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                         (std::string("The image carries no ") + name + " chunk: before the acquisition, set ChunkModeActive, select " + name +
                          " with ChunkSelector and set ChunkEnable (a camera without a Chunk" + name + " feature cannot send it)")
                             .c_str());
        }

        const Value& Present(const ChunkData::Values& values, Field field)
        {
            const Value& value = values.values[field];
            // The read error is checked before presence: a failed chunk is never also present, so
            // the caller sees why it failed rather than a not-available error.
            if (!value.error.empty())
                OSTREL_THROW(OSTREL_ERR_PARSING_CHUNK_DATA, value.error.c_str());
            if (!value.present)
                Absent(field);
            return value;
        }
    } // namespace

    ChunkData::ChunkData() : m_values(new Values) {}

    // Deep copy: each ChunkData owns its own Values, so a copy does not see later SetChunks calls
    // on the original.
    ChunkData::ChunkData(const ChunkData& other) : IChunkData(other), m_values(new Values(*other.m_values)) {}

    ChunkData& ChunkData::operator=(const ChunkData& other)
    {
        // Copies the contents into the existing Values; self-assignment is skipped.
        if (this != &other)
            *m_values = *other.m_values;
        return *this;
    }

    // Defined here, where ChunkData::Values is a complete type through ChunkFields.h.
    ChunkData::~ChunkData() = default;

    void ChunkData::SetChunks(GenApi::INodeMap* pNodeMap)
    {
        if (pNodeMap == nullptr)
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "SetChunks needs a node map, not a null pointer.");
        // Values are gathered in a local and moved in at the end. If a read rethrows out of
        // memory, the previous values remain untouched.
        Values values;
        for (unsigned i = 0; i < ChunkFields::kCount; ++i)
            ReadFeature(*pNodeMap, Field(i), values.values[i], values.boxes);
        *m_values = std::move(values);
    }

    const uint8_t* ChunkData::GetSerialData() const
    {
        // Points into the stored byte vector. It stays valid until this object's values are
        // replaced or the object is destroyed.
        return Present(*m_values, ChunkFields::SerialData).bytes.data();
    }

    InferenceBoundingBoxResult ChunkData::GetInferenceBoundingBoxResult() const
    {
        // Called only for its checks; the result returned is the copy parsed earlier by SetChunks
        // or DecodeChunkValues.
        Present(*m_values, ChunkFields::InferenceBoundingBoxResult);
        return m_values->boxes;
    }

// Generates one getter per field from its kind. Integer reads the integer slot, Float the real
// slot, and Boolean the integer slot tested against 0.
#define OSTREL_CHUNK_GETTER_Integer(name) \
    int64_t ChunkData::Get##name() const { return Present(*m_values, ChunkFields::name).integer; }
#define OSTREL_CHUNK_GETTER_Float(name) \
    double ChunkData::Get##name() const { return Present(*m_values, ChunkFields::name).real; }
#define OSTREL_CHUNK_GETTER_Boolean(name) \
    bool ChunkData::Get##name() const { return Present(*m_values, ChunkFields::name).integer != 0; }
// Bytes and Boxes generate nothing; their getters are written out by hand above.
#define OSTREL_CHUNK_GETTER_Bytes(name)
#define OSTREL_CHUNK_GETTER_Boxes(name)
#define OSTREL_CHUNK_GETTER(name, kind) OSTREL_CHUNK_GETTER_##kind(name)
    OSTREL_CHUNK_FIELDS(OSTREL_CHUNK_GETTER)
} // namespace Ostrel
