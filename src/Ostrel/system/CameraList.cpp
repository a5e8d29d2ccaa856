/*
 * Keeps an ordered list of camera handles in a HandleList and adds lookup and removal by index,
 * serial number or device identifier. Copying a list builds a separate HandleList from the other
 * list's items, so later changes to one list do not change the other, although both still hold
 * handles to the same cameras. Matching by serial number or identifier goes through HasSerial and
 * HasDeviceId. Each removal that matches nothing throws OSTREL_ERR_NOT_AVAILABLE, while Clear and
 * self-Append quietly do nothing.
 */
#include "CameraList.h"

#include "system/HandleList.h"

namespace Ostrel
{
    namespace
    {
        typedef SystemInternal::HandleList<CameraPtr> List;

        // Serial numbers and identifiers are read through the interface every camera has,
        // also one that was removed (it keeps its identity).
        bool HasSerial(const CameraPtr& camera, const std::string& serial)
        {
            // An empty handle never matches, so the search passes over such an entry instead of
            // calling through it.
            return camera.IsValid() && camera.get()->GetUniqueID() == serial.c_str();
        }

        bool HasDeviceId(const CameraPtr& camera, const std::string& id)
        {
            return camera.IsValid() && camera.get()->GetDeviceID() == id.c_str();
        }
    } // namespace

    ICameraList::ICameraList() = default;
    ICameraList::~ICameraList() = default;

    CameraList::CameraList() : m_list(new List) {}

    // The base is initialised explicitly and the items are copied into a new List, so the two
    // lists share camera handles but not storage.
    CameraList::CameraList(const CameraList& iface) : ICameraList(), m_list(new List(iface.m_list->Items())) {}

    CameraList::~CameraList() = default;

    CameraList& CameraList::operator=(const CameraList& iface)
    {
        // Self-assignment is skipped, so the list is never assigned from its own items.
        if (this != &iface)
            m_list->Assign(iface.m_list->Items());
        return *this;
    }

    CameraPtr CameraList::operator[](unsigned int index) const
    {
        return m_list->At(index, "camera");
    }

    unsigned int CameraList::GetSize() const
    {
        return m_list->Size();
    }

    CameraPtr CameraList::GetByIndex(unsigned int index) const
    {
        return m_list->At(index, "camera");
    }

    CameraPtr CameraList::GetBySerial(std::string serialNumber) const
    {
        return m_list->Find([&serialNumber](const CameraPtr& c) { return HasSerial(c, serialNumber); });
    }

    CameraPtr CameraList::GetByDeviceID(std::string deviceID) const
    {
        return m_list->Find([&deviceID](const CameraPtr& c) { return HasDeviceId(c, deviceID); });
    }

    void CameraList::Clear()
    {
        // Clear assigns an empty item set and does not throw on a list that is already empty.
        m_list->Assign({});
    }

    void CameraList::Add(CameraPtr camera)
    {
        // Add is the only place here that puts a single handle in, and it refuses empty handles.
        if (!camera.IsValid())
            OSTREL_THROW(OSTREL_ERR_INVALID_HANDLE, "An empty camera handle cannot be added to a camera list");
        m_list->Add(camera);
    }

    void CameraList::Remove(CameraPtr camera)
    {
        // Handles are matched with ==, not by serial number. A false result from RemoveIf means
        // nothing matched, which is reported as OSTREL_ERR_NOT_AVAILABLE.
        if (!m_list->RemoveIf([&camera](const CameraPtr& c) { return c == camera; }))
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, "The camera is not in the list");
    }

    void CameraList::RemoveBySerial(std::string serialNumber)
    {
        if (!m_list->RemoveIf([&serialNumber](const CameraPtr& c) { return HasSerial(c, serialNumber); }))
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("No camera with serial number '" + serialNumber + "' is in the list").c_str());
    }

    void CameraList::RemoveByIndex(unsigned int index)
    {
        m_list->RemoveAt(index, "camera");
    }

    void CameraList::RemoveByDeviceID(std::string deviceID)
    {
        if (!m_list->RemoveIf([&deviceID](const CameraPtr& c) { return HasDeviceId(c, deviceID); }))
            OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE, ("No camera with device identifier '" + deviceID + "' is in the list").c_str());
    }

    void CameraList::Append(const CameraList& list)
    {
        // Appending a list to itself does nothing, so its entries are not doubled.
        if (&list == this)
            return;
        m_list->Append(list.m_list->Items());
    }
} // namespace Ostrel
