#ifndef OSTREL_GENAPI_IREFERENCE_H
#define OSTREL_GENAPI_IREFERENCE_H

#include "OstrelGenApi/GCString.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenApi
    {
        class INode;

        /**
         * An object that can be bound to a node of a node map after it was created, such as
         * a camera's feature member before the camera's node map exists.
         */
        class OSTREL_API IReference
        {
          public:
            /**
             * Binds this object to a node.
             *
             * @param pBase The node to forward to; a null pointer unbinds.
             */
            virtual void SetReference(INode* pBase) = 0;

          protected:
            ~IReference() {}
        };

        /**
         * A typed enumeration reference: maps the values of a C++ enumeration type to the
         * symbolic names of the entries of the bound enumeration node.
         */
        class OSTREL_API IEnumReference
        {
          public:
            /**
             * Names the entry that stands for one value of the C++ enumeration.
             *
             * @param Index The value of the C++ enumeration.
             * @param Name  The symbolic name of the node's entry for that value.
             */
            virtual void SetEnumReference(int Index, GenICam::gcstring Name) = 0;

            /**
             * Sets how many values the C++ enumeration has.
             *
             * @param NumEnums The number of values.
             */
            virtual void SetNumEnums(int NumEnums) = 0;

          protected:
            ~IEnumReference() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
