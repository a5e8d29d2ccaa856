/*
 * Declares the engine side of each node kind as a NodeImpl subclass that overrides only the
 * accessors its kind supports. Register kinds inherit RegisterBase, which keeps the address parts,
 * the PortImpl pointer and a raw byte cache, while each subclass turns those bytes into an
 * integer, a float, a string or raw text. Integer and Float share the NumberImpl<T> template,
 * which reads through a ValueSource, caches the result and writes back to the target and its
 * pValueCopy nodes, with NumberTraits<T> supplying everything type-specific. SwissKnife and
 * Converter evaluate FormulaBinding members instead, and an Enumeration reaches its EnumEntryImpl
 * children through raw pointers given to AddEntry.
 */
#ifndef OSTREL_GENAPI_ENGINE_NODEKINDS_H
#define OSTREL_GENAPI_ENGINE_NODEKINDS_H

// The engine classes of the node kinds. One class per behaviour: the register kinds share
// RegisterBase (address, length, port, byte cache), the formula kinds share FormulaBinding.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "genapi/formula/FormulaBinding.h"
#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/NumberText.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            using NodeImpl = Node::NodeImpl;

            /** A Category: a list of features. */
            class CategoryImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void GetFeatures(std::vector<NodeImpl*>& out) override;
                // Returns a reference to the member vector, so it is valid only while the category
                // lives and reflects later changes to the list; GetFeatures is the virtual path
                // that fills a caller's vector instead.
                const std::vector<NodeImpl*>& Features() const { return m_features; }
                std::string ToString(bool verify, bool ignoreCache) override;
                EVisibility GetVisibility() const override;

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                // Raw pointers, so clearing or destroying the vector never frees the nodes it
                // lists.
                std::vector<NodeImpl*> m_features;
            };

            /** A Port: the node through which registers reach the device. */
            class PortImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIPort; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void PortRead(void* pBuffer, int64_t address, int64_t length) override;
                void PortWrite(const void* pBuffer, int64_t address, int64_t length) override;
                // Stores the pointer as given and takes no ownership; passing nullptr makes
                // IsConnected false again.
                void Connect(IPort* pPort) { m_pPort = pPort; }
                bool IsConnected() const { return m_pPort != nullptr; }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                void CheckRange(const void* pBuffer, int64_t address, int64_t length, const char* func) const;
                // Null until Connect is called, which is what IsConnected tests.
                IPort* m_pPort = nullptr;
                bool m_chunkPort = false;
            };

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
                // Reports only the byte cache flag; subclasses that decode the bytes keep no
                // decoded value cache of their own here.
                bool IsValueCacheValid() const override { return m_cacheValid; }
                int64_t GetRegisterLength() override;
                int64_t GetRegisterAddress() override;
                void GetRegister(uint8_t* pBuffer, int64_t length, bool verify, bool ignoreCache) override;
                void SetRegister(const uint8_t* pBuffer, int64_t length, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override;

              protected:
                EAccessMode OwnAccessMode() override;
                // The caching mode comes from m_cachable, which is WriteThrough unless the element
                // set another value.
                ECachingMode OwnCachingMode() const override { return m_cachable; }
                /** The register's bytes, from the cache when allowed; length is GetRegisterLength(). */
                const uint8_t* ReadBytes(bool ignoreCache, const char* func);
                /** Writes the whole register and updates the cache by the caching mode. */
                void WriteBytes(const uint8_t* pBytes, const char* func);
                /** Refuses a register access without a port. */
                PortImpl& PortOrFail(const char* func) const;
                // Byte order, sign, bit range, representation and unit are protected so the
                // decoding subclasses can read them directly.
                EEndianess m_endianess = LittleEndian;
                ESign m_sign = Unsigned;
                // Both bit positions start at -1, which is outside any real bit index, so a
                // register whose element sets no bit range can be told apart from one that does.
                int64_t m_lsb = -1;
                int64_t m_msb = -1;
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                // The length as an Operand, so it may be a constant or come from another node.
                Operand m_length;
                // The register's bytes as last read or written; m_cacheValid says whether they may
                // be handed out without a port access.
                std::vector<uint8_t> m_cache;
                bool m_cacheValid = false;

              private:
                // One index term of the address: the node that supplies an index and the offset it
                // is paired with.
                struct IndexTerm
                {
                    NodeImpl* index;
                    Operand offset;
                };
                // The address parts. The formula nodes are held by shared_ptr and so are kept
                // alive by this register, unlike the raw pointers of m_addressNodes and
                // m_indexTerms.
                int64_t m_addressConst = 0;
                std::vector<NodeImpl*> m_addressNodes;
                std::vector<std::shared_ptr<NodeImpl>> m_addressFormulas;
                std::vector<IndexTerm> m_indexTerms;
                // The access mode stated in the element, RW unless set; OwnAccessMode may combine
                // it with other facts.
                EAccessMode m_xmlAccess = RW;
                // Null until a port is bound; PortOrFail is the guard that refuses register access
                // while it is null.
                PortImpl* m_pPort = nullptr;
                ECachingMode m_cachable = WriteThrough;
                int64_t m_cacheAddress = 0;
            };

            /** IntReg, MaskedIntReg and StructEntry: an integer in a register. */
            class IntRegImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
                void Finish() override;
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override;
                int64_t GetIntMax() override;
                // The increment is always 1 once CheckBoundsAccess has let the call through.
                int64_t GetIntInc() override { CheckBoundsAccess(__func__); return 1; }
                EIncMode GetIntIncMode() override { return fixedIncrement; }
                // An integer register has no list of valid values, so the result is empty whatever
                // the argument.
                std::vector<int64_t> GetIntValidValues(bool) override { return {}; }
                // Only stores the imposed bound; it takes effect through GetIntMin and GetIntMax.
                void ImposeIntMin(int64_t value) override { m_imposedMin = value; }
                void ImposeIntMax(int64_t value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              private:
                int64_t Decode(const uint8_t* bytes) const;
                // Bit width and shift used by Decode; both stay 0 until something assigns them.
                int m_bits = 0;
                int m_shift = 0;
                // The imposed bounds start at the full int64_t range, so a register with nothing
                // imposed is limited only by its own bits.
                int64_t m_imposedMin = INT64_MIN;
                int64_t m_imposedMax = INT64_MAX;
            };

            /** FloatReg: a 4- or 8-byte IEEE number in a register. */
            class FloatRegImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                // Makes NumberTraits treat this node as a float source, so an Integer over it
                // takes rounded float bounds and a Float over it calls SetFloat directly.
                bool IsFloatValued() const override { return true; }
                double GetFloat(bool verify, bool ignoreCache) override;
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override;
                double GetFloatMax() override;
                // A FloatReg has no increment: HasFloatInc is false, the increment is 0.0 and the
                // mode is noIncrement.
                bool HasFloatInc() override { return false; }
                double GetFloatInc() override { return 0.0; }
                EIncMode GetFloatIncMode() override { return noIncrement; }
                std::vector<double> GetFloatValidValues(bool) override { return {}; }
                EDisplayNotation GetDisplayNotation() const override { return m_notation; }
                int64_t GetDisplayPrecision() const override { return m_precision; }
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              private:
                EDisplayNotation m_notation = fnAutomatic;
                // Six digits of display precision until the element gives another.
                int64_t m_precision = 6;
                // The imposed bounds start at plus and minus the largest finite double, so nothing
                // is imposed until ImposeFloatMin or ImposeFloatMax is called.
                double m_imposedMin = -1.7976931348623157e308;
                double m_imposedMax = 1.7976931348623157e308;
            };

            /** StringReg: a NUL-terminated text in a register. */
            class StringRegImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
                std::string GetString(bool verify, bool ignoreCache) override;
                void SetString(const std::string& value, bool verify) override;
                // The longest text is the register length in bytes, read on each call, so a length
                // taken from a node can change.
                int64_t GetMaxLength() override { return GetRegisterLength(); }
                // Text conversion is the string value itself, in both directions.
                std::string ToString(bool verify, bool ignoreCache) override { return GetString(verify, ignoreCache); }
                void FromString(const std::string& text, bool verify) override { SetString(text, verify); }
            };

            /** Register: raw bytes. */
            class RegisterImpl : public RegisterBase
            {
              public:
                using RegisterBase::RegisterBase;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIRegister; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
            };

            /** The value source of Integer, Float, Boolean, Enumeration, Command: Value, pValue or pIndex. */
            struct ValueSource
            {
                // Set when the element gives Value or pValue; value.node is non-null only for
                // pValue.
                Operand value;                       // Value or pValue
                NodeImpl* index = nullptr;           // pIndex
                // Pairs of index value and operand, the alternatives that pIndex chooses between.
                std::vector<std::pair<int64_t, Operand>> indexed;
                Operand indexDefault;
                // Nodes that receive each written value; NumberImpl::Put writes to them after the
                // main target.
                std::vector<NodeImpl*> copies;       // pValueCopy

                /** Reads the element if it belongs to a value source. */
                bool Configure(NodeLoader& loader, NodeImpl& owner, pugi::xml_node element, bool floatValued);
                /** The node the value currently comes from, or null for a constant. */
                NodeImpl* Current(NodeImpl& owner, const Operand** constant);
                /**
                 * The node a write goes to, or null when the value is the owner's own (Value);
                 * refuses to write a selected indexed value that is a constant. Inline, as
                 * writes are hot.
                 */
                NodeImpl* WriteTarget(NodeImpl& owner, const char* func)
                {
                    // Current fills constant only when it returns null, so constant starts null
                    // here.
                    const Operand* constant = nullptr;
                    NodeImpl* node = Current(owner, &constant);
                    // A null node with a local Value means the write stays in the owner; a null
                    // node otherwise means pIndex chose a constant, which cannot take a write.
                    if (node == nullptr && !IsLocal())
                        RefuseConstantWrite(owner, func);
                    // Reached only for a node target or a local value, since RefuseConstantWrite
                    // never returns.
                    return node;
                }
                // Declared [[noreturn]], so WriteTarget needs no return after calling it.
                [[noreturn]] static void RefuseConstantWrite(const NodeImpl& owner, const char* func);
                /** The register without a connected port behind the value, if any (for messages). */
                const NodeImpl* UnconnectedRegister(const NodeImpl& owner) const;
                // True only for a plain Value: a value is present, no node backs it and no pIndex
                // is set. For example, Value 5 gives true and pValue gives false.
                bool IsLocal() const { return value.present && value.node == nullptr && index == nullptr; }
            };

            /** How the code that Integer and Float share (NumberImpl) reaches numbers of its type. */
            template <class T>
            struct NumberTraits;

            template <>
            struct NumberTraits<int64_t>
            {
                static constexpr bool kFloat = false;
                // Selects the integer member of the Operand; the non-const overload lets Put store
                // into a local Value.
                static int64_t Of(const Operand& op) { return op.i; }
                static int64_t& Of(Operand& op) { return op.i; }
                // ReadAsInt is used rather than GetInt so that any node able to produce an integer
                // can serve as the source.
                static int64_t Read(NodeImpl& node, bool ignoreCache) { return node.ReadAsInt(ignoreCache); }
                // A float's bounds are rounded like its value; an enumeration or a boolean
                // has no bounds to give.
                static int64_t Min(NodeImpl& node)
                {
                    // Float bounds go through RoundToInt, the same rounding a float value gets, so
                    // bounds and value agree.
                    return node.IsFloatValued() ? NodeImpl::RoundToInt(node.GetFloatMin()) : node.GetIntMin();
                }
                static int64_t Max(NodeImpl& node)
                {
                    return node.IsFloatValued() ? NodeImpl::RoundToInt(node.GetFloatMax()) : node.GetIntMax();
                }
                static bool GivesBounds(const NodeImpl& node)
                {
                    // Only float-valued and integer nodes give bounds; an Enumeration or a Boolean
                    // source yields false, so its bounds are not used.
                    return node.IsFloatValued() || node.GetPrincipalInterfaceType() == intfIInteger;
                }
                static bool FromText(const std::string& text, int64_t& value) { return TextToInteger(text, value); }
                static void Write(NodeImpl& node, int64_t value, bool verify) { node.WriteAsInt(value, verify); }
                // Copies are written with verify off, so a pValueCopy target is not range-checked
                // here.
                static void Copy(NodeImpl& node, int64_t value) { node.SetInt(value, false); }
            };

            template <>
            struct NumberTraits<double>
            {
                static constexpr bool kFloat = true;
                static double Of(const Operand& op) { return op.d; }
                static double& Of(Operand& op) { return op.d; }
                static double Read(NodeImpl& node, bool ignoreCache) { return node.ReadAsFloat(ignoreCache); }
                // An integer's bounds carry over to a float over it; an enumeration or a
                // boolean has no bounds to give.
                static double Min(NodeImpl& node)
                {
                    // An integer source's bounds are widened to double.
                    return node.IsFloatValued() ? node.GetFloatMin() : static_cast<double>(node.GetIntMin());
                }
                static double Max(NodeImpl& node)
                {
                    return node.IsFloatValued() ? node.GetFloatMax() : static_cast<double>(node.GetIntMax());
                }
                static bool GivesBounds(const NodeImpl& node)
                {
                    return node.IsFloatValued() || node.GetPrincipalInterfaceType() == intfIInteger;
                }
                static bool FromText(const std::string& text, double& value) { return TextToFloat(text, value); }
                // A float written to an integer node is rounded to the nearest integer.
                static void Write(NodeImpl& node, double value, bool verify)
                {
                    // Float-valued targets get the value unchanged through SetFloat; any other
                    // target goes through WriteAsInt after RoundToInt.
                    if (node.IsFloatValued())
                        node.SetFloat(value, verify);
                    else
                        node.WriteAsInt(NodeImpl::RoundToInt(value), verify);
                }
                // Every copy receives SetFloat with verify off, whatever kind the copy node is.
                static void Copy(NodeImpl& node, double value) { node.SetFloat(value, false); }
            };

            /**
             * What Integer (T = int64_t) and Float (T = double) share: the value source, the
             * bounds and increment (constants or nodes), the list of valid values, the imposed
             * bounds, Representation and Unit, and the cached value. What differs between the
             * two (increments, the checks of a write, text) stays in IntegerImpl and FloatImpl.
             */
            template <class T>
            class NumberImpl : public NodeImpl
            {
              public:
                // Forwards map, name and kind to NodeImpl; name is moved, not copied.
                NumberImpl(NodeMapImpl& map, std::string name, Kind kind) : NodeImpl(map, std::move(name), kind) {}
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                std::string GetUnit() const override { return m_unit; }
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                // Reads and writes are the hot paths: they stay inline.

                /**
                 * The value, from the cache when it may be; else read from its source, checked
                 * when verify is set, and cached when allowed.
                 */
                T Get(bool verify, bool ignoreCache, const char* func)
                {
                    // The cache is returned only when it is valid and the caller neither bypasses
                    // it nor asks for verification, so verify always forces a fresh read and the
                    // bounds check.
                    if (m_valid && !ignoreCache && !verify)
                        return m_cached;
                    ValueBusyGuard busy(*this);
                    // Readability is checked before the source is touched, so a refused read
                    // causes no port access.
                    CheckReadable(func);
                    const Operand* constant = nullptr;
                    // A null node means the value is a constant, and constant then points to it.
                    NodeImpl* node = m_source.Current(*this, &constant);
                    // Either a node read, passed ignoreCache so it can bypass its own cache too,
                    // or the constant's member for T.
                    const T value = node ? NumberTraits<T>::Read(*node, ignoreCache) : NumberTraits<T>::Of(*constant);
                    if (verify)
                        VerifyRead(value, func);
                    // A constant is cached even when caching is not allowed, since re-reading it
                    // gives the same value. For example, Value 5 is cached at once, while a pValue
                    // under disallowed caching is read again on each call.
                    if (node == nullptr || ValueCacheAllowed())
                    {
                        m_cached = value;
                        m_valid = true;
                    }
                    return value;
                }
                /** Refuses a value read outside the bounds; the integer and the float message differ. */
                void VerifyRead(T value, const char* func);
                /** Writes a value that passed the checks to its node (or keeps it) and on to the copies. */
                void Put(T value, bool verify, const char* func)
                {
                    // WriteTarget returns null only for a local Value, which is then overwritten
                    // in place; the constant-index case has already thrown.
                    if (NodeImpl* node = m_source.WriteTarget(*this, func))
                        NumberTraits<T>::Write(*node, value, verify);
                    else
                        NumberTraits<T>::Of(m_source.value) = value;
                    // Copies are updated after the main write, so they are left untouched if that
                    // write throws.
                    for (NodeImpl* copy : m_source.copies)
                        NumberTraits<T>::Copy(*copy, value);
                    // The cache is dropped rather than set to value, so the next Get reads what
                    // the target actually holds.
                    m_valid = false;
                    AfterWrite();
                }
                /** Min or pMin, else the minimum of BoundsSource(), within the imposed minimum. */
                T LowerBound(const char* func);
                /** Max or pMax, else the maximum of BoundsSource(), within the imposed maximum. */
                T UpperBound(const char* func);
                /** The single node the value comes from, when its bounds apply to this node. */
                NodeImpl* BoundsSource() const;
                /** The integer node whose increment this number has, when it has none of its own. */
                NodeImpl* IntegerIncSource() const;
                /** The valid values from lo to hi. */
                std::vector<T> ValidValuesWithin(T lo, T hi) const;

                ValueSource m_source;
                // Each bound and the increment is an Operand, so it may be a constant, a node, or
                // absent.
                Operand m_min, m_max, m_inc;
                std::vector<T> m_validValues;
                // lowest() rather than min() is used because for double min() is the smallest
                // positive value and would cut off every negative number.
                T m_imposedMin = std::numeric_limits<T>::lowest();
                T m_imposedMax = std::numeric_limits<T>::max();
                ERepresentation m_representation = _UndefinedRepresentation;
                std::string m_unit;
                // Zero until the first Get that may cache; m_valid says whether it means anything.
                T m_cached = 0;
                bool m_valid = false;
            };

            // Explicit specializations, one per T, because the integer and the float messages
            // differ.
            template <>
            void NumberImpl<int64_t>::VerifyRead(int64_t value, const char* func);
            template <>
            void NumberImpl<double>::VerifyRead(double value, const char* func);
            // extern template keeps each including file from instantiating these classes'
            // non-inline members; a single translation unit must instantiate them explicitly.
            extern template class NumberImpl<int64_t>;
            extern template class NumberImpl<double>;

            /** Integer. */
            class IntegerImpl : public NumberImpl<int64_t>
            {
              public:
                using NumberImpl::NumberImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
                // __func__ passes "GetInt" so errors raised in Get name the public accessor.
                int64_t GetInt(bool verify, bool ignoreCache) override { return Get(verify, ignoreCache, __func__); }
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override { return LowerBound(__func__); }
                int64_t GetIntMax() override { return UpperBound(__func__); }
                int64_t GetIntInc() override;
                EIncMode GetIntIncMode() override;
                std::vector<int64_t> GetIntValidValues(bool bounded) override;
                void ImposeIntMin(int64_t value) override { m_imposedMin = value; }
                void ImposeIntMax(int64_t value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              protected:
                EAccessMode OwnAccessMode() override;
            };

            /** Float. */
            class FloatImpl : public NumberImpl<double>
            {
              public:
                using NumberImpl::NumberImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIFloat; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                bool IsFloatValued() const override { return true; }
                double GetFloat(bool verify, bool ignoreCache) override { return Get(verify, ignoreCache, __func__); }
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override { return LowerBound(__func__); }
                double GetFloatMax() override { return UpperBound(__func__); }
                // A Float has an increment when it declares its own Inc or when an integer node
                // supplies one through IntegerIncSource.
                bool HasFloatInc() override { return m_inc.present || IntegerIncSource() != nullptr; }
                double GetFloatInc() override;
                EIncMode GetFloatIncMode() override;
                std::vector<double> GetFloatValidValues(bool bounded) override;
                EDisplayNotation GetDisplayNotation() const override { return m_notation; }
                int64_t GetDisplayPrecision() const override { return m_precision; }
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                EDisplayNotation m_notation = fnAutomatic;
                int64_t m_precision = 6;
            };

            /** IntSwissKnife and SwissKnife: a read-only formula. */
            class SwissKnifeImpl : public NodeImpl
            {
              public:
                SwissKnifeImpl(NodeMapImpl& map, std::string name, Kind kind) : NodeImpl(map, std::move(name), kind) {}
                EInterfaceType GetPrincipalInterfaceType() const override
                {
                    // One class serves both table rows; the kind given at construction decides
                    // whether it presents as a float or an integer.
                    return m_kind == Kind::SwissKnife ? intfIFloat : intfIInteger;
                }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Finish() override;
                // Agrees with GetPrincipalInterfaceType, so NumberTraits sees a SwissKnife as a
                // float and an IntSwissKnife as an integer.
                bool IsFloatValued() const override { return m_kind == Kind::SwissKnife; }
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                // A formula has no range of its own: after CheckBoundsAccess the bounds are the
                // full int64_t range, and nothing can be imposed.
                int64_t GetIntMin() override { CheckBoundsAccess(__func__); return INT64_MIN; }
                int64_t GetIntMax() override { CheckBoundsAccess(__func__); return INT64_MAX; }
                int64_t GetIntInc() override { CheckBoundsAccess(__func__); return 1; }
                EIncMode GetIntIncMode() override { return fixedIncrement; }
                std::vector<int64_t> GetIntValidValues(bool) override { return {}; }
                double GetFloat(bool verify, bool ignoreCache) override;
                // The float bounds are the largest finite double, negated for the minimum.
                double GetFloatMin() override { CheckBoundsAccess(__func__); return -1.7976931348623157e308; }
                double GetFloatMax() override { CheckBoundsAccess(__func__); return 1.7976931348623157e308; }
                bool HasFloatInc() override { return false; }
                double GetFloatInc() override { return 0.0; }
                EIncMode GetFloatIncMode() override { return noIncrement; }
                std::vector<double> GetFloatValidValues(bool) override { return {}; }
                EDisplayNotation GetDisplayNotation() const override { return m_notation; }
                int64_t GetDisplayPrecision() const override { return m_precision; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                const NodeImpl* UnconnectedRegister() const override;
                /** Adds a variable given outside the XML element (an address formula's owner). */
                FormulaBinding& Binding() { return m_formula; }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                void Evaluate(bool ignoreCache);
                FormulaBinding m_formula;
                ERepresentation m_representation = _UndefinedRepresentation;
                EDisplayNotation m_notation = fnAutomatic;
                int64_t m_precision = 6;
                std::string m_unit;
                // Separate integer and float caches share the single m_valid flag.
                int64_t m_cachedInt = 0;
                double m_cachedFloat = 0.0;
                bool m_valid = false;
            };

            /** IntConverter and Converter: a pValue seen through a pair of formulas. */
            class ConverterImpl : public NodeImpl
            {
              public:
                ConverterImpl(NodeMapImpl& map, std::string name, Kind kind) : NodeImpl(map, std::move(name), kind) {}
                EInterfaceType GetPrincipalInterfaceType() const override
                {
                    // As with SwissKnifeImpl, the kind picks the interface: Converter is a float
                    // and IntConverter an integer.
                    return m_kind == Kind::Converter ? intfIFloat : intfIInteger;
                }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Finish() override;
                bool IsFloatValued() const override { return m_kind == Kind::Converter; }
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                int64_t GetIntMin() override;
                int64_t GetIntMax() override;
                int64_t GetIntInc() override { CheckBoundsAccess(__func__); return 1; }
                EIncMode GetIntIncMode() override { return fixedIncrement; }
                std::vector<int64_t> GetIntValidValues(bool) override { return {}; }
                // Integer bounds are stored as doubles in the same fields as the float ones, so
                // the last imposed minimum wins whichever accessor set it.
                void ImposeIntMin(int64_t value) override { m_imposedMin = static_cast<double>(value); }
                void ImposeIntMax(int64_t value) override { m_imposedMax = static_cast<double>(value); }
                double GetFloat(bool verify, bool ignoreCache) override;
                void SetFloat(double value, bool verify) override;
                double GetFloatMin() override;
                double GetFloatMax() override;
                bool HasFloatInc() override { return false; }
                double GetFloatInc() override { return 0.0; }
                EIncMode GetFloatIncMode() override { return noIncrement; }
                std::vector<double> GetFloatValidValues(bool) override { return {}; }
                EDisplayNotation GetDisplayNotation() const override { return m_notation; }
                int64_t GetDisplayPrecision() const override { return m_precision; }
                void ImposeFloatMin(double value) override { m_imposedMin = value; }
                void ImposeFloatMax(double value) override { m_imposedMax = value; }
                ERepresentation GetRepresentation() override;
                std::string GetUnit() const override { return m_unit; }
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override;

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                double From(double raw, bool ignoreCache);
                double To(double value, bool ignoreCache);
                void Bounds(double& lo, double& hi);
                // The node seen through the formulas; a raw pointer, not owned here.
                NodeImpl* m_pValue = nullptr;
                // Two separate formulas, one for each direction between the pValue and this node;
                // From and To evaluate them.
                FormulaBinding m_to;
                FormulaBinding m_from;
                // The slope starts at Automatic until the element sets it.
                ESlope m_slope = Automatic;
                ERepresentation m_representation = _UndefinedRepresentation;
                EDisplayNotation m_notation = fnAutomatic;
                int64_t m_precision = 6;
                std::string m_unit;
                double m_imposedMin = -1.7976931348623157e308;
                double m_imposedMax = 1.7976931348623157e308;
                // Float and integer caches, both guarded by m_valid.
                double m_cached = 0.0;
                int64_t m_cachedInt = 0;
                bool m_valid = false;
            };

            /** Boolean. */
            class BooleanImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIBoolean; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                bool GetBool(bool verify, bool ignoreCache) override;
                void SetBool(bool value, bool verify) override;
                int64_t GetInt(bool verify, bool ignoreCache) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // The on and off values default to 1 and 0.
                int64_t m_onValue = 1;
                int64_t m_offValue = 0;
            };

            /** Command. */
            class CommandImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfICommand; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void Execute(bool verify) override;
                bool IsDone(bool verify) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // The value a command writes; it is kept apart from m_source, which only says
                // where the value goes.
                Operand m_commandValue;
            };

            // Forward declaration so EnumerationImpl can hold EnumEntryImpl pointers before that
            // class is defined.
            class EnumEntryImpl;

            /** Enumeration. */
            class EnumerationImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void InvalidateOwn() override;
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                void GetSymbolics(std::vector<std::string>& out) override;
                void GetEntries(std::vector<NodeImpl*>& out) override;
                NodeImpl* GetEntryByName(const char* symbolic) override;
                NodeImpl* GetEntryByValue(int64_t value) override;
                NodeImpl* GetCurrentEntry(bool verify, bool ignoreCache) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }
                // Appends with no duplicate check, so the entries keep the order of the AddEntry
                // calls.
                void AddEntry(EnumEntryImpl* entry) { m_entries.push_back(entry); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // Raw pointers to the entries; the enumeration does not own them.
                std::vector<EnumEntryImpl*> m_entries;
                int64_t m_cached = 0;
                bool m_valid = false;
            };

            /** EnumEntry. */
            class EnumEntryImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                int64_t GetEntryValue() override { return m_value; }
                // The entry's value is fixed, so verify and ignoreCache are ignored.
                int64_t GetInt(bool, bool) override { return m_value; }
                std::string GetSymbolic() const override { return m_symbolic; }
                // Without a NumericValue the integer value is used. For example, m_value 3 with
                // m_hasNumeric false gives 3.0.
                double GetNumericValue() override { return m_hasNumeric ? m_numeric : static_cast<double>(m_value); }
                bool IsSelfClearing() override { return m_selfClearing; }
                std::string ToString(bool verify, bool ignoreCache) override;
                // Returns a reference to avoid the copy GetSymbolic makes; it stays valid until
                // SetSymbolic replaces the text.
                const std::string& GetSymbolicRef() const { return m_symbolic; }
                void SetSymbolic(std::string symbolic) { m_symbolic = std::move(symbolic); }
                // Back pointer to the owning enumeration, stored raw and not owned.
                void SetEnumeration(EnumerationImpl* e) { m_enum = e; }

              private:
                int64_t m_value = 0;
                double m_numeric = 0.0;
                bool m_hasNumeric = false;
                bool m_selfClearing = false;
                std::string m_symbolic;
                EnumerationImpl* m_enum = nullptr;
            };

            /** String (and TextDesc): a text held by the node itself or by its pValue. */
            class StringImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIString; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                std::string GetString(bool verify, bool ignoreCache) override;
                void SetString(const std::string& value, bool verify) override;
                int64_t GetMaxLength() override;
                std::string ToString(bool verify, bool ignoreCache) override { return GetString(verify, ignoreCache); }
                void FromString(const std::string& text, bool verify) override { SetString(text, verify); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                // m_value holds the text when the node keeps it itself; m_pValue is null unless a
                // pValue node supplies it.
                std::string m_value;
                NodeImpl* m_pValue = nullptr;
            };

            /** A plain Node element: only its description and links. */
            class PlainNodeImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                // Gives only the base interface, so a plain Node has no value accessors of its
                // own.
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
