#ifndef OSTREL_GENAPI_ENGINE_NODEIMPL_H
#define OSTREL_GENAPI_ENGINE_NODEIMPL_H

// The engine's node: everything a node knows and does, behind the public handle classes of
// NodeClasses.h. Every member function here expects the node map's lock to be held by the
// caller (the public handles take it); none takes it itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "OstrelDefs.h"
#include "OstrelException.h"
#include "OstrelGenApi/GenApi.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class NodeMapImpl;
            class NodeLoader;
            struct CallbackSlot;

            /** The XML element kinds the engine turns into nodes. */
            enum class Kind : uint8_t
            {
                Node,
                Category,
                Integer,
                IntReg,
                MaskedIntReg,
                StructEntry,
                IntConverter,
                IntSwissKnife,
                Float,
                FloatReg,
                Converter,
                SwissKnife,
                Boolean,
                Command,
                Enumeration,
                EnumEntry,
                String,
                StringReg,
                Register,
                Port,
                ConfRom,
                TextDesc,
                IntKey,
                AdvFeatureLock,
                SmartFeature
            };

            /** The XML tag of a kind ("Integer", "MaskedIntReg" ...). */
            const char* KindName(Kind kind);

            /** A numeric operand that is either a constant or another node's value. */
            struct Operand
            {
                Node::NodeImpl* node = nullptr;
                int64_t i = 0;
                double d = 0.0;
                bool present = false;

                bool IsNode() const { return node != nullptr; }
            };

            /** Limits the depth of nested evaluations so a broken description cannot exhaust the stack. */
            class DepthGuard
            {
              public:
                explicit DepthGuard(const Node::NodeImpl& node);
                ~DepthGuard();
                DepthGuard(const DepthGuard&) = delete;
                DepthGuard& operator=(const DepthGuard&) = delete;
            };
        } // namespace detail

        class Node::NodeImpl : public std::enable_shared_from_this<Node::NodeImpl>
        {
          public:
            NodeImpl(detail::NodeMapImpl& map, std::string name, detail::Kind kind);
            virtual ~NodeImpl();
            NodeImpl(const NodeImpl&) = delete;
            NodeImpl& operator=(const NodeImpl&) = delete;

            // ---- identity and description
            const std::string& Name() const { return m_name; }
            detail::Kind GetKind() const { return m_kind; }
            detail::NodeMapImpl& Map() const;
            bool IsAttached() const { return m_pMap != nullptr; }
            void Detach() { m_pMap = nullptr; }
            Node* Public() const { return m_pPublic; }
            void SetPublic(Node* pPublic) { m_pPublic = pPublic; }
            pugi::xml_node Xml() const { return m_xml; }

            GenICam::gcstring GetName(bool fullQualified) const;
            ENameSpace GetNameSpace() const { return m_nameSpace; }
            virtual EVisibility GetVisibility() const;
            GenICam::gcstring GetToolTip() const;
            GenICam::gcstring GetDescription() const;
            GenICam::gcstring GetDisplayName() const;
            GenICam::gcstring GetDocuURL() const;
            GenICam::gcstring GetEventID() const;
            bool IsDeprecated() const { return m_deprecated; }
            bool IsStreamable() const { return m_streamable; }
            bool IsFeature() const { return m_isFeature; }
            void MarkFeature() { m_isFeature = true; }
            int64_t GetPollingTime() const { return m_pollingTime; }
            virtual EInterfaceType GetPrincipalInterfaceType() const { return intfIBase; }
            NodeImpl* GetAlias() const { return m_pAlias; }
            NodeImpl* GetCastAlias() const { return m_pCastAlias; }

            void GetPropertyNames(GenICam::gcstring_vector& names) const;
            bool GetProperty(const std::string& name, std::string& value, std::string& attribute) const;

            // ---- links
            void GetChildren(std::vector<NodeImpl*>& out, ELinkType linkType) const;
            const std::vector<NodeImpl*>& Parents() const { return m_parents; }
            const std::vector<NodeImpl*>& Selected() const { return m_selected; }
            const std::vector<NodeImpl*>& Selecting() const { return m_selecting; }
            const std::vector<NodeImpl*>& LockNodes() const { return m_lockNodes; }
            /** Every node whose value or access mode may change when this node changes. */
            const std::vector<NodeImpl*>& Dependents();

            // ---- access mode and caching
            EAccessMode GetAccessMode();
            void ImposeAccessMode(EAccessMode mode);
            void ImposeVisibility(EVisibility visibility) { m_userVisibility = visibility; }
            ECachingMode GetCachingMode();
            bool IsCachable() { return GetCachingMode() != NoCache; }
            EYesNo IsAccessModeCacheable();
            virtual bool IsValueCacheValid() const { return false; }
            /** Forgets the cached value and access mode of this node only. */
            virtual void InvalidateOwn();

            // ---- values; the defaults report that the node is not of the asked kind
            virtual int64_t GetInt(bool verify, bool ignoreCache);
            virtual void SetInt(int64_t value, bool verify);
            virtual int64_t GetIntMin();
            virtual int64_t GetIntMax();
            virtual int64_t GetIntInc();
            virtual EIncMode GetIntIncMode();
            virtual std::vector<int64_t> GetIntValidValues(bool bounded);
            virtual void ImposeIntMin(int64_t value);
            virtual void ImposeIntMax(int64_t value);

            virtual double GetFloat(bool verify, bool ignoreCache);
            virtual void SetFloat(double value, bool verify);
            virtual double GetFloatMin();
            virtual double GetFloatMax();
            virtual bool HasFloatInc();
            virtual double GetFloatInc();
            virtual EIncMode GetFloatIncMode();
            virtual std::vector<double> GetFloatValidValues(bool bounded);
            virtual EDisplayNotation GetDisplayNotation() const;
            virtual int64_t GetDisplayPrecision() const;
            virtual void ImposeFloatMin(double value);
            virtual void ImposeFloatMax(double value);

            virtual ERepresentation GetRepresentation();
            virtual std::string GetUnit() const;

            virtual bool GetBool(bool verify, bool ignoreCache);
            virtual void SetBool(bool value, bool verify);

            virtual std::string GetString(bool verify, bool ignoreCache);
            virtual void SetString(const std::string& value, bool verify);
            virtual int64_t GetMaxLength();

            virtual void Execute(bool verify);
            virtual bool IsDone(bool verify);

            virtual void GetSymbolics(std::vector<std::string>& out);
            virtual void GetEntries(std::vector<NodeImpl*>& out);
            virtual NodeImpl* GetEntryByName(const char* symbolic);
            virtual NodeImpl* GetEntryByValue(int64_t value);
            virtual NodeImpl* GetCurrentEntry(bool verify, bool ignoreCache);

            virtual int64_t GetEntryValue();
            virtual std::string GetSymbolic() const;
            virtual double GetNumericValue();
            virtual bool IsSelfClearing();

            virtual void GetFeatures(std::vector<NodeImpl*>& out);

            virtual void GetRegister(uint8_t* pBuffer, int64_t length, bool verify, bool ignoreCache);
            virtual void SetRegister(const uint8_t* pBuffer, int64_t length, bool verify);
            virtual int64_t GetRegisterLength();
            virtual int64_t GetRegisterAddress();

            virtual void PortRead(void* pBuffer, int64_t address, int64_t length);
            virtual void PortWrite(const void* pBuffer, int64_t address, int64_t length);

            virtual std::string ToString(bool verify, bool ignoreCache);
            virtual void FromString(const std::string& text, bool verify);

            /** A numeric reading for formulas: integers, enumerations and booleans as integers. */
            virtual bool IsFloatValued() const { return false; }
            int64_t ReadAsInt(bool ignoreCache);
            double ReadAsFloat(bool ignoreCache);
            /** The inverse of ReadAsInt: a float takes the integer, a boolean 0 or 1. */
            void WriteAsInt(int64_t value, bool verify);
            /** A float as an integer the way ReadAsInt reads it: rounded half away from zero,
                saturated at the ends of the 64-bit range (bounds such as -DBL_MAX). */
            static int64_t RoundToInt(double value);
            /** True when the node is readable and its value is not zero (pIsImplemented and friends). */
            bool IsTrue();

            // ---- loading
            /** The element the node is read from, and the StructReg around a StructEntry. */
            void SetXml(pugi::xml_node own, pugi::xml_node outer = pugi::xml_node())
            {
                m_xml = own;
                m_xmlOuter = outer;
            }
            /** Reads the node's own elements; references are resolved through the loader. */
            virtual void Configure(detail::NodeLoader& loader);
            /** Reads one element of the node's own kind; false when the element is not one. */
            virtual bool ConfigureElement(detail::NodeLoader& loader, pugi::xml_node element) { return false; }
            /** The terminal register of this node that has no port connected, if any (for messages). */
            virtual const NodeImpl* UnconnectedRegister() const;
            /** Called once every node is configured. */
            virtual void Finish() {}
            void AddParent(NodeImpl* parent);
            void AddSelecting(NodeImpl* selector) { m_selecting.push_back(selector); }
            /** Nodes that this node reads for its value (the reading children). */
            std::vector<NodeImpl*> m_readChildren;
            /** Nodes that this node writes (the writing children). */
            std::vector<NodeImpl*> m_writeChildren;
            /** Nodes whose change invalidates this node (pInvalidator). */
            std::vector<NodeImpl*> m_invalidators;
            /** Nodes that name this node in their pInvalidator. */
            std::vector<NodeImpl*> m_invalidates;

            // ---- callbacks
            std::vector<std::shared_ptr<detail::CallbackSlot>> m_callbacks;
            /** Set while the node waits in the node map's notification queue. */
            bool m_queued = false;

            /** Throws an Ostrel::Exception whose message names this node. */
            [[noreturn]] void Fail(Error code, const std::string& message, const SourceLocation& where) const;

          protected:
            [[noreturn]] void WrongKind(const char* wanted, const SourceLocation& where) const;
            void CheckReadable(const SourceLocation& where);
            std::string AccessHint(EAccessMode mode) const;
            void CheckWritable(const SourceLocation& where);
            /** Bounds and increments are known while the node is readable or writable. */
            void CheckBoundsAccess(const SourceLocation& where);
            /** The access mode before pIsImplemented, pIsAvailable, pIsLocked and imposed modes. */
            virtual EAccessMode OwnAccessMode() { return RO; }
            /** The caching mode before the children's modes are combined in. */
            virtual ECachingMode OwnCachingMode() const { return WriteThrough; }
            /** True when reading the value needs nothing that may change on the device by itself. */
            bool ValueCacheAllowed();
            /** Invalidates the dependents and queues notifications after this node was written. */
            void AfterWrite();
            int64_t EvalInt(const detail::Operand& op, bool ignoreCache);
            double EvalFloat(const detail::Operand& op, bool ignoreCache);
            /** Refuses a value outside lo to hi (a write that verifies); inline, as writes are hot. */
            void RequireInRange(int64_t value, int64_t lo, int64_t hi, const SourceLocation& where) const
            {
                if (value < lo || value > hi)
                    FailOutOfRange(value, lo, hi, where);
            }
            void RequireInRange(double value, double lo, double hi, const SourceLocation& where) const
            {
                if (!(value >= lo && value <= hi))
                    FailOutOfRange(value, lo, hi, where);
            }
            [[noreturn]] void FailOutOfRange(int64_t value, int64_t lo, int64_t hi, const SourceLocation& where) const;
            [[noreturn]] void FailOutOfRange(double value, double lo, double hi, const SourceLocation& where) const;
            /** The number a text gives (FromString); fails when the text is not one. */
            int64_t IntegerFromText(const std::string& text, const SourceLocation& where) const;
            double FloatFromText(const std::string& text, const SourceLocation& where) const;
            /**
             * The representation the element gives, else that of the node the value comes from
             * (source, may be null; enumerations and booleans have none), else PureNumber.
             */
            static ERepresentation RepresentationFrom(ERepresentation own, NodeImpl* source);

            detail::NodeMapImpl* m_pMap;
            Node* m_pPublic = nullptr;
            pugi::xml_node m_xml;
            pugi::xml_node m_xmlOuter; // the StructReg around a StructEntry
            std::string m_name;
            detail::Kind m_kind;
            ENameSpace m_nameSpace = Custom;
            EVisibility m_visibility = Beginner;
            EVisibility m_userVisibility = _UndefinedVisibility;
            EAccessMode m_xmlImposedAccess = RW;
            EAccessMode m_userImposedAccess = RW;
            bool m_deprecated = false;
            bool m_streamable = false;
            bool m_isFeature = false;
            int64_t m_pollingTime = -1;
            NodeImpl* m_pIsImplemented = nullptr;
            NodeImpl* m_pIsAvailable = nullptr;
            NodeImpl* m_pIsLocked = nullptr;
            NodeImpl* m_pAlias = nullptr;
            NodeImpl* m_pCastAlias = nullptr;
            std::vector<NodeImpl*> m_parents;
            std::vector<NodeImpl*> m_selected;
            std::vector<NodeImpl*> m_selecting;
            std::vector<NodeImpl*> m_lockNodes;
            std::vector<NodeImpl*> m_dependents;
            bool m_dependentsKnown = false;
            uint32_t m_walkMark = 0;

            EAccessMode m_cachedAccess = _UndefinedAccesMode;
            bool m_accessBusy = false;
            bool m_valueBusy = false;
            int8_t m_effectiveCaching = -1;
            bool m_cachingBusy = false;
            mutable bool m_visibilityBusy = false;

            friend class ValueBusyGuard;

          public:
            /** Marks the node as being evaluated; a second entry is a dependency cycle. */
            class ValueBusyGuard
            {
              public:
                explicit ValueBusyGuard(NodeImpl& node);
                ~ValueBusyGuard() { m_node.m_valueBusy = false; }
                ValueBusyGuard(const ValueBusyGuard&) = delete;
                ValueBusyGuard& operator=(const ValueBusyGuard&) = delete;

              private:
                NodeImpl& m_node;
                detail::DepthGuard m_depth;
            };
        };

        namespace detail
        {
            using NodeImpl = Node::NodeImpl;

            /** A plain Node element: only its description and links. */
            class PlainNodeImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
            };

            /**
             * The access mode of a node that needs another node's value (a bound, an index, a
             * formula variable, a lock, a command value): not implemented when that node is not
             * (or on a cycle when it is), unavailable when it cannot be read, else mode. The
             * reference GenApi applies this to every such reference alike.
             */
            EAccessMode AccessNeeding(EAccessMode mode, NodeImpl* needed);

            /** Throws an Ostrel::Exception whose message names the node: "node 'X': message". */
            [[noreturn]] void ThrowForNode(const std::string& nodeName, Error code, const std::string& message, const SourceLocation& where);
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
