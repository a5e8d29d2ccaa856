#ifndef OSTREL_GENAPI_NODES_REGISTERNODES_H
#define OSTREL_GENAPI_NODES_REGISTERNODES_H

// The register kinds' common part (address, length, port, byte cache) and Register itself, raw
// bytes. The kinds that read a number or a text from a register live with their family.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/PortNode.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /**
             * The register part of IntReg, MaskedIntReg, StructEntry, FloatReg, StringReg and
             * Register: address, length, port, access mode and the cached bytes.
             */
            class RegisterBase : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Finish() override;
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_cacheValid; }
                int64_t GetRegisterLength() override;
                int64_t GetRegisterAddress() override;
                void GetRegister(uint8_t* pBuffer, int64_t length, bool verify, bool ignoreCache) override;
                void SetRegister(const uint8_t* pBuffer, int64_t length, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override;

              protected:
                EAccessMode OwnAccessMode() override;
                ECachingMode OwnCachingMode() const override { return m_cachable; }
                /** The register's bytes, from the cache when allowed; length is GetRegisterLength(). */
                const uint8_t* ReadBytes(bool ignoreCache, const SourceLocation& where);
                /** Writes the whole register and updates the cache by the caching mode. */
                void WriteBytes(const uint8_t* pBytes, const SourceLocation& where);
                /** Refuses a register access without a port. */
                PortImpl& PortOrFail(const SourceLocation& where) const;
                EEndianess m_endianess = LittleEndian;
                ESign m_sign = Unsigned;
                int64_t m_lsb = -1;
                int64_t m_msb = -1;
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                Operand m_length;
                std::vector<uint8_t> m_cache;
                bool m_cacheValid = false;

              private:
                struct IndexTerm
                {
                    NodeImpl* index;
                    Operand offset;
                };
                int64_t m_addressConst = 0;
                std::vector<NodeImpl*> m_addressNodes;
                std::vector<std::shared_ptr<NodeImpl>> m_addressFormulas;
                std::vector<IndexTerm> m_indexTerms;
                EAccessMode m_xmlAccess = RW;
                PortImpl* m_pPort = nullptr;
                ECachingMode m_cachable = WriteThrough;
                int64_t m_cacheAddress = 0;
            };

            /** The unsigned number of len bytes in the given byte order. */
            uint64_t LoadUnsigned(const uint8_t* bytes, int64_t len, EEndianess endianess);
            /** Stores raw in len bytes in the given byte order. */
            void StoreUnsigned(uint8_t* bytes, int64_t len, EEndianess endianess, uint64_t raw);

            /** Register: raw bytes. */
            class RegisterImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
