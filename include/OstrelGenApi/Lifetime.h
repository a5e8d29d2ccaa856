#ifndef OSTREL_GENAPI_LIFETIME_H
#define OSTREL_GENAPI_LIFETIME_H

// How objects outside a node map keep its nodes, the node map itself and what is connected to
// it alive: a feature member bound to a node, a Python object of the binding. A node or node
// map kept this way outlives its owner as an orphan, on which every call throws
// Ostrel::Exception "node map destroyed", instead of being destroyed under its holder.

#include <memory>

#include "OstrelGenApi/GCString.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        class IBase;
        class INodeMap;

        /**
         * A reference that keeps the node object behind a node interface alive.
         *
         * @param pNode A node interface of a node map's node; anything else (a feature member,
         *     a null pointer) gives an empty reference.
         */
        OSTREL_API std::shared_ptr<void> ShareNode(const IBase* pNode);

        /**
         * The same for a pointer that is only an address, as a node list element may be: the
         * node object whose INode or IValue interface is at that address, found without
         * touching the address; an empty reference when no node of a node map is there.
         *
         * @param pInterface The address of a node's INode or IValue interface.
         */
        OSTREL_API std::shared_ptr<void> ShareNodeAt(const void* pInterface);

        /**
         * A reference that keeps the engine object of a node map alive.
         *
         * @param pNodeMap An engine node map (the one nodes report with GetNodeMap, or the one
         *     behind a NodeMap object); anything else gives an empty reference.
         */
        OSTREL_API std::shared_ptr<void> ShareNodeMap(const INodeMap* pNodeMap);

        /**
         * Lets a node map keep an object alive for as long as it uses what it was given under
         * a key: a port connected to a port node is kept under the port node's name. Keeping
         * another object under the same key lets go of the previous one; everything kept goes
         * when the node map is cleared, loaded again or destroyed.
         *
         * @param pNodeMap The node map (engine or NodeMap object); anything else keeps nothing.
         * @param Key      What the object is kept for.
         * @param Keep     The reference to keep.
         */
        OSTREL_API void KeepWithNodeMap(const INodeMap* pNodeMap, const GenICam::gcstring& Key, std::shared_ptr<void> Keep);
    } // namespace GenApi
} // namespace Ostrel

#endif
