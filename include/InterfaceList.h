#ifndef OSTREL_INTERFACELIST_H
#define OSTREL_INTERFACELIST_H

#include <memory>
#include <string>

#include "Interface/IInterfaceList.h"

namespace Ostrel
{
#ifndef SWIG
    namespace SystemInternal
    {
        template <class Handle>
        class HandleList;
    } // namespace SystemInternal
#endif

    /** The SDK's list of interfaces; safe to use from several threads. */
    class OSTREL_API InterfaceList : public IInterfaceList
    {
      public:
        /** An empty list. */
        InterfaceList();
        /** A copy: one more reference to each element. */
        InterfaceList(const InterfaceList& iface);
        virtual ~InterfaceList();
        InterfaceList& operator=(const InterfaceList& iface);

        virtual InterfacePtr operator[](unsigned int index) const;
        virtual unsigned int GetSize() const;
        virtual InterfacePtr GetByIndex(unsigned int index) const;
        virtual void Clear();
        virtual void Add(InterfacePtr iface);
        virtual void Remove(InterfacePtr iface);
        virtual void Append(const InterfaceList* list);

        /**
         * The interface with an identifier.
         *
         * @param interfaceID The identifier (the TL interface node map's InterfaceID).
         * @return The interface, or an empty handle when the list has none with it.
         */
        InterfacePtr GetByInterfaceID(std::string interfaceID) const;

      private:
#ifndef SWIG
        std::unique_ptr<SystemInternal::HandleList<InterfacePtr> > m_list;
#endif
    };
} // namespace Ostrel

#endif
