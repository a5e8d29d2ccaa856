#ifndef OSTREL_GENAPI_NODECLASSES_H
#define OSTREL_GENAPI_NODECLASSES_H

// The concrete node classes. Each is a light handle over the engine's private node
// implementation (Node::NodeImpl), shared with the node map; the node map hands out one
// object of the matching class per node. A handle that is not bound to an implementation
// reports the access mode NI and refuses every value access with Ostrel::Exception.

#include <memory>

#include "OstrelGenApi/IBoolean.h"
#include "OstrelGenApi/ICategory.h"
#include "OstrelGenApi/ICommand.h"
#include "OstrelGenApi/IEnumEntry.h"
#include "OstrelGenApi/IEnumeration.h"
#include "OstrelGenApi/IFloat.h"
#include "OstrelGenApi/IInteger.h"
#include "OstrelGenApi/INode.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/IRegister.h"
#include "OstrelGenApi/IString.h"
#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A node of a node map: the common part of every node class. */
        class OSTREL_API Node : virtual public INode
        {
          public:
            /** The engine's implementation of a node (private to the SDK). */
            class NodeImpl;

            /** Creates a handle that is bound to no node. */
            Node();
#ifndef SWIG
            /**
             * Creates a handle bound to a node implementation.
             *
             * @param pNodeHandle The implementation.
             */
            explicit Node(const std::shared_ptr<NodeImpl>& pNodeHandle);
#endif
            /** Destroys the handle; the node itself belongs to its node map. */
            virtual ~Node();

            /** The access mode of the node (NI when the handle is bound to no node). */
            virtual EAccessMode GetAccessMode() const;

            /** True when this node selects at least one other feature. */
            virtual bool IsSelector() const;

            /**
             * Lists the features this node selects.
             *
             * @param Features Receives the selected features (appended).
             */
            virtual void GetSelectedFeatures(FeatureList_t& Features) const;

            /**
             * Lists the selectors that select this node.
             *
             * @param Features Receives the selecting features (appended).
             */
            virtual void GetSelectingFeatures(FeatureList_t& Features) const;

            /**
             * The node's name.
             *
             * @param FullQualified True to prefix the name space ("Std::" or "Cust::").
             */
            virtual GenICam::gcstring GetName(bool FullQualified = false) const;

            /** Whether the node is defined by a standard or by the device's maker. */
            virtual ENameSpace GetNameSpace() const;

            /** How expert a user must be to see the node. */
            virtual EVisibility GetVisibility() const;

            /** Forgets the cached value of the node and of the nodes depending on it. */
            virtual void InvalidateNode();

            /** True when the node's value may be cached. */
            virtual bool IsCachable() const;

            /** Whether the node's access mode may be cached. */
            virtual EYesNo IsAccessModeCacheable() const;

            /** How the node caches the values it reads. */
            virtual ECachingMode GetCachingMode() const;

            /** The polling period in milliseconds, or -1. */
            virtual int64_t GetPollingTime() const;

            /** A short description for a tool tip. */
            virtual GenICam::gcstring GetToolTip() const;

            /** The long description of the node. */
            virtual GenICam::gcstring GetDescription() const;

            /** The name to show to a user. */
            virtual GenICam::gcstring GetDisplayName() const;

            /** The name of the device the node map belongs to. */
            virtual GenICam::gcstring GetDeviceName() const;

            /**
             * Lists the nodes linked to this one.
             *
             * @param Children Receives the linked nodes (appended).
             * @param LinkType Which links to follow.
             */
            virtual void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const;

            /**
             * Lists the nodes that refer to this one.
             *
             * @param Parents Receives the parent nodes (appended).
             */
            virtual void GetParents(NodeList_t& Parents) const;

            /**
             * Lists the nodes whose value locks this one.
             *
             * @param LockNodes Receives the lock nodes (appended).
             */
            virtual void GetLockNodes(NodeList_t& LockNodes) const;

            /**
             * Registers a callback; the node map owns it from now on.
             *
             * @param pCallback The callback object (created with new).
             * @return The handle with which the callback is deregistered.
             */
            virtual CallbackHandleType RegisterCallback(CNodeCallback* pCallback);

            /**
             * Removes a callback.
             *
             * @param hCallback The handle RegisterCallback returned.
             * @return True when the callback was registered on this node.
             */
            virtual bool DeregisterCallback(CallbackHandleType hCallback);

            /** The node map the node belongs to. */
            virtual INodeMap* GetNodeMap() const;

            /** The event identifier of an event node, empty for other nodes. */
            virtual GenICam::gcstring GetEventID() const;

            /** True when the node's value is stored in feature bags. */
            virtual bool IsStreamable() const;

            /**
             * Lists the names of the properties the node defines.
             *
             * @param PropertyNames Receives the names (appended).
             */
            virtual void GetPropertyNames(GenICam::gcstring_vector& PropertyNames) const;

            /**
             * Reads one property of the node as text.
             *
             * @param PropertyName The property's name.
             * @param ValueStr     Receives the value.
             * @param AttributeStr Receives the attributes.
             * @return True when the node has the property.
             */
            virtual bool GetProperty(
                const GenICam::gcstring& PropertyName,
                GenICam::gcstring& ValueStr,
                GenICam::gcstring& AttributeStr);

            /**
             * Restricts the access mode further than the description does.
             *
             * @param ImposedAccessMode The most the node may allow.
             */
            virtual void ImposeAccessMode(EAccessMode ImposedAccessMode);

            /**
             * Raises the visibility further than the description does.
             *
             * @param ImposedVisibility The least expert visibility the node may have.
             */
            virtual void ImposeVisibility(EVisibility ImposedVisibility);

            /** The node given as this node's alias, or a null pointer. */
            virtual INode* GetAlias() const;

            /** The node given as this node's cast alias, or a null pointer. */
            virtual INode* GetCastAlias() const;

            /** The address of the node's documentation. */
            virtual GenICam::gcstring GetDocuURL() const;

            /** True when the node is kept only for compatibility. */
            virtual bool IsDeprecated() const;

            /** The principal interface the node implements. */
            virtual EInterfaceType GetPrincipalInterfaceType() const;

            /** True when the node is reachable from the Root category. */
            virtual bool IsFeature() const;

            /**
             * Binds this handle to the node behind a selector interface.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(ISelector* pBase);

            /**
             * Binds this handle to another node, sharing its implementation.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);

            /**
             * Sets the node map this handle reports as its own.
             *
             * @param pNodeMap The node map.
             */
            virtual void SetNodeMap(INodeMap* pNodeMap);

            /** The shared handle of the node's implementation. */
            std::shared_ptr<NodeImpl> GetNodeHandle() const;

            /**
             * Binds this handle to a node implementation.
             *
             * @param pNodeHandle The implementation's shared handle.
             */
            void SetNodeHandle(std::shared_ptr<NodeImpl> pNodeHandle);

#ifndef SWIG
            /**
             * The implementation; throws Ostrel::Exception when the handle is unbound, or
             * when its node map is gone ("node map destroyed").
             */
            NodeImpl& Impl() const;

            /**
             * A reference that keeps this node object alive, also after its node map is
             * destroyed, cleared or loaded again; the object is orphaned then, and every call
             * on it throws "node map destroyed". Empty for a handle no node map owns.
             */
            std::shared_ptr<Node> Share() const
            {
                return m_self.lock();
            }

            /** Called by the node map that owns this object with the ownership it keeps. */
            void SetOwner(const std::shared_ptr<Node>& self);
#endif

          protected:
            /** The implementation this handle forwards to. */
            std::shared_ptr<NodeImpl> m_pImpl;
            /** The node map set with SetNodeMap, if any. */
            INodeMap* m_pNodeMap;
#ifndef SWIG

          private:
            std::weak_ptr<Node> m_self;
            bool m_registered = false;
            const void* m_pValueInterface = nullptr;
#endif
        };

        /** A node with a value. */
        class OSTREL_API ValueNode : virtual public IValue, virtual public Node
        {
          public:
            /** Creates a handle that is bound to no node. */
            ValueNode();
            /** Destroys the handle. */
            virtual ~ValueNode();

            /** The node behind this value (this object). */
            virtual INode* GetNode();

            /**
             * Reads the value as text.
             *
             * @param Verify      True to check the value against the node's range.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual GenICam::gcstring ToString(bool Verify = false, bool IgnoreCache = false);

            /**
             * Writes the value from text.
             *
             * @param ValueStr The value as text.
             * @param Verify   True to check the value first.
             */
            virtual void FromString(const GenICam::gcstring& ValueStr, bool Verify = true);

            /** True when a valid cached value exists. */
            virtual bool IsValueCacheValid() const;

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A boolean feature. */
        class OSTREL_API BooleanNode : virtual public IBoolean, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            BooleanNode();
            /** Destroys the handle. */
            virtual ~BooleanNode();

            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check that the node is writable.
             */
            virtual void SetValue(bool Value, bool Verify = true);

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual bool GetValue(bool Verify = false, bool IgnoreCache = false) const;

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A category of features. */
        class OSTREL_API CategoryNode : virtual public ICategory, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            CategoryNode();
            /** Destroys the handle. */
            virtual ~CategoryNode();

            /**
             * Lists the features of the category.
             *
             * @param Features Receives the features (appended).
             */
            virtual void GetFeatures(FeatureList_t& Features) const;

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A command feature. */
        class OSTREL_API CommandNode : virtual public ICommand, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            CommandNode();
            /** Destroys the handle. */
            virtual ~CommandNode();

            /**
             * Starts the command.
             *
             * @param Verify True to check that the node is writable.
             */
            virtual void Execute(bool Verify = true);

            /** Starts the command. */
            virtual void operator()();

            /**
             * Asks whether the last Execute has finished.
             *
             * @param Verify True to check that the node is readable.
             */
            virtual bool IsDone(bool Verify = true);

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** One entry of an enumeration. */
        class OSTREL_API EnumEntryNode : virtual public IEnumEntry, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            EnumEntryNode();
            /** Destroys the handle. */
            virtual ~EnumEntryNode();

            /** The entry's integer value. */
            virtual int64_t GetValue();

            /** The entry's symbolic name. */
            virtual GenICam::gcstring GetSymbolic() const;

            /** The numeric value the entry stands for. */
            virtual double GetNumericValue();

            /** True when the device resets the enumeration after the entry's action. */
            virtual bool IsSelfClearing();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** An enumeration feature. */
        class OSTREL_API EnumNode : virtual public IEnumeration, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            EnumNode();
            /** Destroys the handle. */
            virtual ~EnumNode();

            /**
             * Lists the symbolic names of the available entries.
             *
             * @param Symbolics Receives the names (appended).
             */
            virtual void GetSymbolics(StringList_t& Symbolics);

            /**
             * Lists every entry node.
             *
             * @param Entries Receives the entries (appended).
             */
            virtual void GetEntries(NodeList_t& Entries);

            /**
             * Writes the integer value of an entry.
             *
             * @param Value  The entry's value.
             * @param Verify True to check that an available entry has that value.
             */
            virtual void SetIntValue(int64_t Value, bool Verify = true);

            /** The symbolic name of the current entry. */
            virtual GenICam::gcstring operator*();

            /**
             * Reads the integer value of the current entry.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual int64_t GetIntValue(bool Verify = false, bool IgnoreCache = false);

            /**
             * Finds an entry by its symbolic name.
             *
             * @param Symbolic The symbolic name.
             * @return The entry, or a null pointer.
             */
            virtual IEnumEntry* GetEntryByName(const GenICam::gcstring& Symbolic);

            /**
             * Finds an entry by its integer value.
             *
             * @param IntValue The value.
             * @return The entry, or a null pointer.
             */
            virtual IEnumEntry* GetEntry(const int64_t IntValue);

            /**
             * The current entry.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             * @return The entry, or a null pointer when the value matches none.
             */
            virtual IEnumEntry* GetCurrentEntry(bool Verify = false, bool IgnoreCache = false);

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A floating-point feature. */
        class OSTREL_API FloatNode : virtual public IFloat, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            FloatNode();
            /** Destroys the handle. */
            virtual ~FloatNode();

            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check the range first.
             */
            virtual void SetValue(double Value, bool Verify = true);

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual double GetValue(bool Verify = false, bool IgnoreCache = false);

            /** Reads the value. */
            virtual double operator()();

            /** Reads the value. */
            virtual double operator*();

            /** The smallest allowed value. */
            virtual double GetMin();

            /** The largest allowed value. */
            virtual double GetMax();

            /** True when the valid values are stepped by an increment. */
            virtual bool HasInc();

            /** How the valid values are stepped. */
            virtual EIncMode GetIncMode();

            /** The step between valid values. */
            virtual double GetInc();

            /**
             * The list of valid values.
             *
             * @param bounded True to leave out values outside minimum and maximum.
             */
            virtual double_autovector_t GetListOfValidValues(bool bounded = true);

            /** How the value is best presented to a user. */
            virtual ERepresentation GetRepresentation();

            /** The physical unit. */
            virtual GenICam::gcstring GetUnit() const;

            /** The display notation. */
            virtual EDisplayNotation GetDisplayNotation() const;

            /** The display precision. */
            virtual int64_t GetDisplayPrecision() const;

            /**
             * Narrows the minimum.
             *
             * @param Value The new lower bound.
             */
            virtual void ImposeMin(double Value);

            /**
             * Narrows the maximum.
             *
             * @param Value The new upper bound.
             */
            virtual void ImposeMax(double Value);

            /** The float's cast alias as an integer, or a null pointer. */
            IInteger* GetIntAlias();

            /** The float's cast alias as an enumeration, or a null pointer. */
            IEnumeration* GetEnumAlias();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** An integer feature. */
        class OSTREL_API IntegerNode : virtual public IInteger, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            IntegerNode();
            /** Destroys the handle. */
            virtual ~IntegerNode();

            /**
             * Writes the value.
             *
             * @param Value  The new value.
             * @param Verify True to check range and increment first.
             */
            virtual void SetValue(int64_t Value, bool Verify = true);

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual int64_t GetValue(bool Verify = false, bool IgnoreCache = false);

            /** Reads the value. */
            virtual int64_t operator()();

            /** Reads the value. */
            virtual int64_t operator*();

            /** The smallest allowed value. */
            virtual int64_t GetMin();

            /** The largest allowed value. */
            virtual int64_t GetMax();

            /** How the valid values are stepped. */
            virtual EIncMode GetIncMode();

            /** The step between valid values. */
            virtual int64_t GetInc();

            /**
             * The list of valid values.
             *
             * @param bounded True to leave out values outside minimum and maximum.
             */
            virtual int64_autovector_t GetListOfValidValues(bool bounded = true);

            /** How the value is best presented to a user. */
            virtual ERepresentation GetRepresentation();

            /** The physical unit. */
            virtual GenICam::gcstring GetUnit() const;

            /**
             * Narrows the minimum.
             *
             * @param Value The new lower bound.
             */
            virtual void ImposeMin(int64_t Value);

            /**
             * Narrows the maximum.
             *
             * @param Value The new upper bound.
             */
            virtual void ImposeMax(int64_t Value);

            /** The integer's alias as a float, or a null pointer. */
            IFloat* GetFloatAlias();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A register: raw bytes of device memory. */
        class OSTREL_API RegisterNode : virtual public IRegister, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            RegisterNode();
            /** Destroys the handle. */
            virtual ~RegisterNode();

            /**
             * Writes the register.
             *
             * @param pBuffer The bytes.
             * @param Length  The number of bytes.
             * @param Verify  True to check that the node is writable.
             */
            virtual void Set(const uint8_t* pBuffer, int64_t Length, bool Verify = true);

            /**
             * Reads the register.
             *
             * @param pBuffer     Receives the bytes.
             * @param Length      The number of bytes.
             * @param Verify      True to check that the node is readable.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual void Get(uint8_t* pBuffer, int64_t Length, bool Verify = false, bool IgnoreCache = false);

            /** The register's length in bytes. */
            virtual int64_t GetLength();

            /** The register's address. */
            virtual int64_t GetAddress();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A text feature. */
        class OSTREL_API StringNode : virtual public IString, virtual public ValueNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            StringNode();
            /** Destroys the handle. */
            virtual ~StringNode();

            /**
             * Writes the value.
             *
             * @param Value  The new text.
             * @param Verify True to check the length first.
             */
            virtual void SetValue(const GenICam::gcstring& Value, bool Verify = true);

            /**
             * Reads the value.
             *
             * @param Verify      True to check the value read.
             * @param IgnoreCache True to bypass the cache.
             */
            virtual GenICam::gcstring GetValue(bool Verify = false, bool IgnoreCache = false);

            /** Reads the value. */
            virtual GenICam::gcstring operator()();

            /** Reads the value. */
            virtual GenICam::gcstring operator*();

            /** The largest number of bytes the text may have. */
            virtual int64_t GetMaxLength();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** An integer held in a register. */
        class OSTREL_API IntRegNode : public IntegerNode, public RegisterNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            IntRegNode();
            /** Destroys the handle. */
            virtual ~IntRegNode();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A floating-point number held in a register. */
        class OSTREL_API FloatRegNode : public FloatNode, public RegisterNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            FloatRegNode();
            /** Destroys the handle. */
            virtual ~FloatRegNode();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };

        /** A text held in a register. */
        class OSTREL_API StringRegNode : public RegisterNode, public StringNode
        {
          public:
            /** Creates a handle that is bound to no node. */
            StringRegNode();
            /** Destroys the handle. */
            virtual ~StringRegNode();

            /**
             * Binds this handle to another node.
             *
             * @param pBase The node; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase);
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
