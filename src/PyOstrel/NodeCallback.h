#ifndef PYOSTREL_NODECALLBACK_H
#define PYOSTREL_NODECALLBACK_H

// Node callbacks for Python: a class that Python code subclasses, overriding
// CallbackFunction, and the two functions that register an object of it on a node and
// release the registration again.

#include <Python.h>

#include <cstdint>
#include <vector>

#include "OstrelGenApi/INode.h"

/**
 * The base of a Python node callback. Override CallbackFunction; register the object with
 * RegisterNodeCallback and release it with DeregisterNodeCallback. The SDK calls
 * CallbackFunction on the thread that changed the node, while it holds the node map's lock.
 */
class NodeCallback
{
  public:
    NodeCallback();
    virtual ~NodeCallback();

    /**
     * Called when the node the object is registered on (or a node it depends on) changes.
     *
     * @param node The node the registration was made for.
     */
    virtual void CallbackFunction(Ostrel::GenApi::INode* node) = 0;

#ifndef SWIG
    /** Appends the handle of a new registration. */
    void AddCallbackAddr(intptr_t callbackAddr);

    /**
     * Removes and returns the handle of the most recent registration. Throws
     * Ostrel::Exception OSTREL_ERR_NOT_INITIALIZED when there is none.
     */
    intptr_t GetCallbackAddr();

    /** The SDK handles of the live registrations, in the order they were made. */
    std::vector<intptr_t> callbackAddrList;

    /**
     * The Python object of this callback (set by the wrapper from the director, whichever
     * form of the object Python passed). Each live registration holds a reference to it,
     * dropped when the node map lets the registration go (deregistered, node map cleared or
     * destroyed), so dropping it in Python cannot leave the SDK calling a destroyed object.
     */
    PyObject* pythonSelf = nullptr;
#endif
};

/**
 * Registers a node callback on a node. The SDK calls f.CallbackFunction(node) each time
 * the node may have changed, until the registration is released. Call without the
 * interpreter lock.
 *
 * @param pNode The node to watch.
 * @param f     The callback object.
 */
void RegisterNodeCallback(Ostrel::GenApi::INode* pNode, NodeCallback& f);

/**
 * Releases the most recent registration of a node callback. Throws Ostrel::Exception
 * OSTREL_ERR_NOT_INITIALIZED when the object has no live registration. Call without the
 * interpreter lock.
 *
 * @param f The callback object.
 */
void DeregisterNodeCallback(NodeCallback& f);

#ifndef SWIG
/**
 * Releases every live registration of a node callback, newest first, and destroys it: what
 * deleting a NodeCallback from Python does, so that a deleted callback is never called.
 * Registrations the node map already dropped are skipped. Call without the interpreter lock.
 *
 * @param f The callback object.
 */
void DestroyNodeCallback(NodeCallback* f);
#endif

#endif
