/*
 * Declares the SDK's camera list, which keeps its CameraPtr handles in a HandleList owned through
 * a unique_ptr. Copying the list copies every handle, adding one reference to each camera rather
 * than duplicating any camera.
 */
#ifndef OSTREL_CAMERALIST_H
#define OSTREL_CAMERALIST_H

#include <memory>
#include <string>

#include "Interface/ICameraList.h"

namespace Ostrel
{
#ifndef SWIG
    namespace SystemInternal
    {
        // Only declared here, so this header does not need HandleList's definition. The destructor
        // and copy operations are declared out of line, which is what lets the unique_ptr below
        // hold this incomplete type.
        template <class Handle>
        class HandleList;
    } // namespace SystemInternal
#endif

    /** The SDK's list of cameras; safe to use from several threads. */
    class OSTREL_API CameraList : public ICameraList
    {
      public:
        /** An empty list. */
        CameraList();
        /** A copy: one more reference to each element. */
        CameraList(const CameraList& iface);
        virtual ~CameraList();
        CameraList& operator=(const CameraList& iface);

        virtual CameraPtr operator[](unsigned int index) const;
        virtual unsigned int GetSize() const;
        virtual CameraPtr GetByIndex(unsigned int index) const;
        virtual CameraPtr GetBySerial(std::string serialNumber) const;
        virtual CameraPtr GetByDeviceID(std::string deviceID) const;
        virtual void Clear();
        virtual void Add(CameraPtr camera);
        virtual void Remove(CameraPtr camera);
        virtual void RemoveBySerial(std::string serialNumber);
        virtual void RemoveByIndex(unsigned int index);
        virtual void RemoveByDeviceID(std::string deviceID);
        virtual void Append(const CameraList& list);

      private:
#ifndef SWIG
        std::unique_ptr<SystemInternal::HandleList<CameraPtr> > m_list;
#endif
    };
} // namespace Ostrel

#endif
