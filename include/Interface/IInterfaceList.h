#ifndef OSTREL_INTERFACE_IINTERFACELIST_H
#define OSTREL_INTERFACE_IINTERFACELIST_H

#include "InterfacePtr.h"

namespace Ostrel
{
    class InterfaceList;

    /** A list of interface handles; holds one reference per element. */
    class OSTREL_API IInterfaceList
    {
      public:
        virtual ~IInterfaceList();

        /**
         * The element at an index.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end.
         */
        virtual InterfacePtr operator[](unsigned int index) const = 0;

        /** The number of elements. */
        virtual unsigned int GetSize() const = 0;

        /**
         * The element at an index.
         *
         * @throws Exception OSTREL_ERR_INVALID_INDEX past the end.
         */
        virtual InterfacePtr GetByIndex(unsigned int index) const = 0;

        /**
         * Drops every element. Refused while a camera of one of the interfaces is still
         * referenced outside the system.
         *
         * @throws Exception OSTREL_ERR_RESOURCE_IN_USE then.
         */
        virtual void Clear() = 0;

        /**
         * Appends an interface; one that is in the list already is not added twice.
         *
         * @param iface The interface.
         */
        virtual void Add(InterfacePtr iface) = 0;

        /**
         * Removes an interface.
         *
         * @param iface The interface.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it is not in the list.
         */
        virtual void Remove(InterfacePtr iface) = 0;

        /**
         * Appends the interfaces of another list that this one lacks.
         *
         * @param list The other list.
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER for a null list.
         */
        virtual void Append(const InterfaceList* list) = 0;

      protected:
        IInterfaceList();
    };
} // namespace Ostrel

#endif
