#ifndef OSTREL_GENAPI_INODE_H
#define OSTREL_GENAPI_INODE_H

#include "OstrelException.h"
#include "OstrelGenApi/Container.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/IReference.h"
#include "OstrelGenApi/ISelector.h"

namespace Ostrel
{
    namespace GenApi
    {
        class INodeMap;
        class CNodeCallback;

        /**
         * A node of a node map: the common part of every feature, category and entry
         * (name, documentation, visibility, caching, links to other nodes, callbacks).
         */
        class OSTREL_API INode : virtual public ISelector, virtual public IReference
        {
          public:
            /**
             * The node's name.
             *
             * @param FullQualified True to prefix the name space ("Std::" or "Cust::").
             * @return The name.
             */
            virtual GenICam::gcstring GetName(bool FullQualified = false) const = 0;

            /** Whether the node is defined by a standard or by the device's maker. */
            virtual ENameSpace GetNameSpace() const = 0;

            /** How expert a user must be to see the node (imposed visibility included). */
            virtual EVisibility GetVisibility() const = 0;

            /**
             * Forgets the cached value and access mode of this node and of every node that
             * depends on it, and notifies their callbacks.
             */
            virtual void InvalidateNode() = 0;

            /** True when the node's value may be cached. */
            virtual bool IsCachable() const = 0;

            /** Whether the node's access mode may be cached (Yes, No). */
            virtual EYesNo IsAccessModeCacheable() const = 0;

            /** How the node caches the values it reads. */
            virtual ECachingMode GetCachingMode() const = 0;

            /** The polling period in milliseconds, or -1 when the node is not polled. */
            virtual int64_t GetPollingTime() const = 0;

            /** A short description for a tool tip. */
            virtual GenICam::gcstring GetToolTip() const = 0;

            /** The long description of the node. */
            virtual GenICam::gcstring GetDescription() const = 0;

            /** The name to show to a user (the node's name when none is given). */
            virtual GenICam::gcstring GetDisplayName() const = 0;

            /** The name of the device the node map belongs to. */
            virtual GenICam::gcstring GetDeviceName() const = 0;

            /**
             * Lists the nodes linked to this one.
             *
             * @param Children Receives the linked nodes (appended).
             * @param LinkType Which links to follow (ctReadingChildren by default).
             */
            virtual void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const = 0;

            /**
             * Lists the nodes that refer to this one.
             *
             * @param Parents Receives the parent nodes (appended).
             */
            virtual void GetParents(NodeList_t& Parents) const = 0;

            /**
             * Lists the nodes whose value locks this one (its pIsLocked nodes).
             *
             * @param LockNodes Receives the lock nodes (appended).
             */
            virtual void GetLockNodes(NodeList_t& LockNodes) const = 0;

            /**
             * Registers a callback; the node map owns and destroys it when it is
             * deregistered or when the node map goes away.
             *
             * @param pCallback The callback object (created with new).
             * @return The handle with which the callback is deregistered.
             */
            virtual CallbackHandleType RegisterCallback(CNodeCallback* pCallback) = 0;

            /**
             * Removes a callback registered with RegisterCallback.
             *
             * @param hCallback The handle RegisterCallback returned.
             * @return True when the callback was registered on this node and is now removed.
             */
            virtual bool DeregisterCallback(CallbackHandleType hCallback) = 0;

            /** The node map the node belongs to. */
            virtual INodeMap* GetNodeMap() const = 0;

            /** The event identifier of an event node, empty for other nodes. */
            virtual GenICam::gcstring GetEventID() const = 0;

            /** True when the node's value is stored in feature bags. */
            virtual bool IsStreamable() const = 0;

            /**
             * Lists the names of the properties the node defines.
             *
             * @param PropertyNames Receives the names (appended).
             */
            virtual void GetPropertyNames(GenICam::gcstring_vector& PropertyNames) const = 0;

            /**
             * Reads one property of the node as text.
             *
             * @param PropertyName The property's name (for example "Address" or "pValue").
             * @param ValueStr     Receives the property's value.
             * @param AttributeStr Receives the property's attributes.
             * @return True when the node has the property.
             */
            virtual bool GetProperty(
                const GenICam::gcstring& PropertyName,
                GenICam::gcstring& ValueStr,
                GenICam::gcstring& AttributeStr) = 0;

            /**
             * Restricts the access mode further than the description does.
             *
             * @param ImposedAccessMode The most the node may allow (RO, WO, RW ...).
             */
            virtual void ImposeAccessMode(EAccessMode ImposedAccessMode) = 0;

            /**
             * Raises the visibility further than the description does.
             *
             * @param ImposedVisibility The least expert visibility the node may have.
             */
            virtual void ImposeVisibility(EVisibility ImposedVisibility) = 0;

            /** The node given as this node's alias, or a null pointer. */
            virtual INode* GetAlias() const = 0;

            /** The node given as this node's cast alias, or a null pointer. */
            virtual INode* GetCastAlias() const = 0;

            /** The address of the node's documentation. */
            virtual GenICam::gcstring GetDocuURL() const = 0;

            /** True when the node is kept only for compatibility. */
            virtual bool IsDeprecated() const = 0;

            /** The principal interface the node implements. */
            virtual EInterfaceType GetPrincipalInterfaceType() const = 0;

            /** True when the node is reachable from the Root category (a feature). */
            virtual bool IsFeature() const = 0;

            /**
             * Compares the node with the null pointer constant; a node is never null.
             *
             * @param nullPtr Must be 0.
             * @return Always false.
             */
            bool operator==(int nullPtr) const
            {
                if (nullPtr != 0)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_LOGICAL, "LogicalErrorException argument must be NULL");
                return false;
            }

            /**
             * Compares the node with the null pointer constant; a node is never null.
             *
             * @param nullPtr Must be 0.
             * @return Always true.
             */
            bool operator!=(int nullPtr) const
            {
                if (nullPtr != 0)
                    OSTREL_THROW(OSTREL_ERR_GENICAM_LOGICAL, "LogicalErrorException argument must be NULL");
                return true;
            }

          protected:
            ~INode() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
