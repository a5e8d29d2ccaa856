#include "NodeCallback.h"

#include "OstrelException.h"
#include "PyOstrelSupport.h"
#include "OstrelGenApi/NodeCallback"

namespace
{
    // The callable a registration stores: it calls the object's virtual CallbackFunction, so
    // a Python override is reached through the director.
    struct CallbackForwarder
    {
        NodeCallback* target;

        void operator()(Ostrel::GenApi::INode* node) const
        {
            target->CallbackFunction(node);
        }
    };

    // A registration's reference to the Python object, taken and dropped under the
    // interpreter lock (the two functions run without it).
    void HoldPythonSelf(NodeCallback& f)
    {
        if (!f.pythonSelf)
            return;
        PyGILState_STATE state = PyGILState_Ensure();
        Py_INCREF(f.pythonSelf);
        PyGILState_Release(state);
    }

    void DropPythonSelf(NodeCallback& f)
    {
        if (!f.pythonSelf)
            return;
        PyGILState_STATE state = PyGILState_Ensure();
        Py_DECREF(f.pythonSelf);
        PyGILState_Release(state);
    }
} // namespace

NodeCallback::NodeCallback() = default;

NodeCallback::~NodeCallback() = default;

void NodeCallback::AddCallbackAddr(intptr_t callbackAddr)
{
    callbackAddrList.push_back(callbackAddr);
}

intptr_t NodeCallback::GetCallbackAddr()
{
    if (callbackAddrList.empty())
    {
        throw Ostrel::Exception(5136, "PyOstrel_wrap", "GetCallbackAddr", PyOstrel::BuildDate, PyOstrel::BuildTime,
                                "Callback function already deregistered.", Ostrel::OSTREL_ERR_NOT_INITIALIZED);
    }
    intptr_t callbackAddr = callbackAddrList.back();
    callbackAddrList.pop_back();
    return callbackAddr;
}

void RegisterNodeCallback(Ostrel::GenApi::INode* pNode, NodeCallback& f)
{
    CallbackForwarder forwarder{&f};
    f.AddCallbackAddr(Ostrel::GenApi::Register(pNode, forwarder, Ostrel::GenApi::cbPostInsideLock));
    HoldPythonSelf(f);
}

void DeregisterNodeCallback(NodeCallback& f)
{
    intptr_t callbackAddr = f.GetCallbackAddr();
    try
    {
        Ostrel::GenApi::Deregister(callbackAddr);
    }
    catch (...)
    {
        // The SDK refuses only a handle that names no live registration (its node map
        // already dropped it), so the registration's reference goes all the same.
        DropPythonSelf(f);
        throw;
    }
    DropPythonSelf(f);
}
