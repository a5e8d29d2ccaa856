/*
 * Implements the public interface list on top of a HandleList of InterfacePtr reached through
 * m_list. Copy construction and assignment take a snapshot of the other list's items, so copies
 * never share storage. Clear, Add and Remove add checks that throw before the underlying list is
 * changed.
 */
#include "InterfaceList.h"

#include "TransportLayerInterface.h"
#include "system/HandleList.h"

namespace Ostrel
{
    namespace
    {
        typedef SystemInternal::HandleList<InterfacePtr> List;
    } // namespace

    IInterfaceList::IInterfaceList() = default;
    IInterfaceList::~IInterfaceList() = default;

    InterfaceList::InterfaceList() : m_list(new List) {}

    // The copy gets its own storage, filled with the items the source held at the moment of
    // copying.
    InterfaceList::InterfaceList(const InterfaceList& iface) : IInterfaceList(), m_list(new List(iface.m_list->Items())) {}

    InterfaceList::~InterfaceList() = default;

    InterfaceList& InterfaceList::operator=(const InterfaceList& iface)
    {
        if (this != &iface)
            m_list->Assign(iface.m_list->Items());
        return *this;
    }

    InterfacePtr InterfaceList::operator[](unsigned int index) const
    {
        return m_list->At(index, "interface");
    }

    unsigned int InterfaceList::GetSize() const
    {
        return m_list->Size();
    }

    InterfacePtr InterfaceList::GetByIndex(unsigned int index) const
    {
        return m_list->At(index, "interface");
    }

    void InterfaceList::Clear()
    {
        // Checks every interface before removing any, so Clear either throws with the list
        // untouched or empties it. The check runs over a snapshot, so it is not atomic with
        // changes made meanwhile by other threads.
        for (const InterfacePtr& iface : m_list->Items())
            if (iface.IsValid() && iface->IsCameraInUse())
                OSTREL_THROW(OSTREL_ERR_RESOURCE_IN_USE,
                             "The interface list cannot be cleared while cameras of its interfaces are in use: clear the camera "
                             "lists and drop the camera handles first");
        m_list->Assign({});
    }

    void InterfaceList::Add(InterfacePtr iface)
    {
        if (!iface.IsValid())
            OSTREL_THROW(OSTREL_ERR_INVALID_HANDLE, "An empty interface handle cannot be added to an interface list");
        m_list->Add(iface);
    }

    void InterfaceList::Remove(InterfacePtr iface)
    {
        // Removes every element equal to iface and throws only when nothing matched.
        if (!m_list->RemoveIf([&iface](const InterfacePtr& i) { return i == iface; }))
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, "The interface is not in the list");
    }

    void InterfaceList::Append(const InterfaceList* list)
    {
        if (list == nullptr)
            OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "Append needs an interface list, not a null pointer");
        // Appending the list to itself would add nothing, since HandleList::Append skips present
        // items, so it returns early.
        if (list == this)
            return;
        m_list->Append(list->m_list->Items());
    }

    InterfacePtr InterfaceList::GetByInterfaceID(std::string interfaceID) const
    {
        // Empty handles are skipped; the first match in list order is returned, or an empty handle
        // if none matches.
        return m_list->Find([&interfaceID](const InterfacePtr& i) {
            return i.IsValid() && i->TLInterface.InterfaceID.GetValue() == interfaceID.c_str();
        });
    }
} // namespace Ostrel
