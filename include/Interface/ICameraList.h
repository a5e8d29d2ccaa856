#ifndef OSTREL_INTERFACE_ICAMERALIST_H
#define OSTREL_INTERFACE_ICAMERALIST_H

#include <string>

#include "CameraPtr.h"

namespace Ostrel
{
    class CameraList;

    /** A list of camera handles; holds one reference per element. */
    class OSTREL_API ICameraList
    {
      public:
        virtual ~ICameraList();

        /**
         * The element at an index.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end.
         */
        virtual CameraPtr operator[](unsigned int index) const = 0;

        /** The number of elements. */
        virtual unsigned int GetSize() const = 0;

        /**
         * The element at an index.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end.
         */
        virtual CameraPtr GetByIndex(unsigned int index) const = 0;

        /**
         * The camera with a serial number.
         *
         * @return The camera, or an empty handle when the list has none with it.
         */
        virtual CameraPtr GetBySerial(std::string serialNumber) const = 0;

        /**
         * The camera with a device identifier.
         *
         * @return The camera, or an empty handle when the list has none with it.
         */
        virtual CameraPtr GetByDeviceID(std::string deviceID) const = 0;

        /** Drops every element. */
        virtual void Clear() = 0;

        /**
         * Appends a camera; one that is in the list already is not added twice.
         *
         * @param camera The camera.
         */
        virtual void Add(CameraPtr camera) = 0;

        /**
         * Removes a camera.
         *
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it is not in the list.
         */
        virtual void Remove(CameraPtr camera) = 0;

        /**
         * Removes the camera with a serial number.
         *
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when the list has none with it.
         */
        virtual void RemoveBySerial(std::string serialNumber) = 0;

        /**
         * Removes the element at an index.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end.
         */
        virtual void RemoveByIndex(unsigned int index) = 0;

        /**
         * Removes the camera with a device identifier.
         *
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when the list has none with it.
         */
        virtual void RemoveByDeviceID(std::string deviceID) = 0;

        /**
         * Appends the cameras of another list that this one lacks.
         *
         * @param list The other list.
         */
        virtual void Append(const CameraList& list) = 0;

      protected:
        ICameraList();
    };
} // namespace Ostrel

#endif
