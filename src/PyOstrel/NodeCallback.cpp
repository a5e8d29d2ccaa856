#include "NodeCallback.h"

#include <memory>

#include "OstrelException.h"
#include "PyOstrelSupport.h"
#include "OstrelGenApi/NodeCallback"

namespace
{
    // The callable a registration stores: it calls the object's virtual CallbackFunction, so
    // a Python override is reached through the director. The node map keeps copies of it for
    // as long as the registration lives; the last copy to go drops the Python reference.
    struct CallbackForwarder
    {
        NodeCallback* target;
        std::shared_ptr<void> keepAlive;

        void operator()(Ostrel::GenApi::INode* node) const
        {
            target->CallbackFunction(node);
        }
    };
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
    CallbackForwarder forwarder{&f, PyOstrel::HoldPythonObject(f.pythonSelf)};
    f.AddCallbackAddr(Ostrel::GenApi::Register(pNode, forwarder, Ostrel::GenApi::cbPostInsideLock));
}

void DeregisterNodeCallback(NodeCallback& f)
{
    // The registration's reference to the Python object goes with the registration itself.
    Ostrel::GenApi::Deregister(f.GetCallbackAddr());
}

void DestroyNodeCallback(NodeCallback* f)
{
    if (!f)
        return;
    while (!f->callbackAddrList.empty())
    {
        try
        {
            Ostrel::GenApi::Deregister(f->GetCallbackAddr());
        }
        catch (const Ostrel::Exception&)
        {
            // The node map already let this registration go (it was cleared or destroyed).
        }
    }
    delete f;
}
