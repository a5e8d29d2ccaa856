#ifndef OSTREL_GENAPI_PERSISTENCE_H
#define OSTREL_GENAPI_PERSISTENCE_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** Receives features one by one when a node map's settings are stored. */
        class OSTREL_API IPersistScript
        {
          public:
            /**
             * Sets a free text stored with the features.
             *
             * @param Info The text.
             */
            virtual void SetInfo(GenICam::gcstring& Info) = 0;

            /**
             * Stores one feature's current value.
             *
             * @param item The feature.
             */
            virtual void PersistFeature(IValue& item) = 0;

          protected:
            ~IPersistScript() {}
        };

        /**
         * The stored settings of a node map: one line per feature value (with the selector
         * settings it applies to), written and read as plain text. Only streamable features
         * that can be read and written are stored.
         */
        class OSTREL_API CFeatureBag : public IPersistScript
        {
          public:
            /** Creates an empty bag. */
            CFeatureBag();
            /** Destroys the bag. */
            virtual ~CFeatureBag();

            /**
             * Sets a free text stored with the features.
             *
             * @param Info The text.
             */
            virtual void SetInfo(GenICam::gcstring& Info);

            /**
             * Stores one feature's current value.
             *
             * @param item The feature.
             */
            virtual void PersistFeature(IValue& item);

            /**
             * Writes the stored values into a node map, in the order they were stored.
             *
             * @param pNodeMap   The node map.
             * @param Verify     True to check every value as it is written.
             * @param pErrorList Receives one message per value that could not be written (may be null).
             * @return True when every value was written.
             */
            bool LoadFromBag(INodeMap* pNodeMap, bool Verify = true, GenICam::gcstring_vector* pErrorList = NULL);

            /**
             * Stores the values of a node map's streamable features, walking every
             * combination of their selectors. Replaces the bag's content.
             *
             * @param pNodeMap                   The node map.
             * @param MaxNumPersistSkriptEntries The most entries to store; -1 for no limit.
             * @return The number of entries stored.
             */
            int64_t StoreToBag(INodeMap* pNodeMap, const int MaxNumPersistSkriptEntries = -1);

            /**
             * True when both bags hold the same entries.
             *
             * @param FeatureBag The other bag.
             */
            bool operator==(const CFeatureBag& FeatureBag) const;

            /** An opaque handle of this bag. */
            void* GetFeatureBagHandle();

#ifndef SWIG
            /** Copies a bag. */
            CFeatureBag(const CFeatureBag& FeatureBag);
            /** Makes this bag a copy of another. */
            CFeatureBag& operator=(const CFeatureBag& FeatureBag);

            /** The info text. */
            const GenICam::gcstring& GetInfo() const;
            /** The number of entries. */
            size_t GetNumEntries() const;
            /**
             * Adds one entry.
             *
             * @param Name  The feature's name.
             * @param Value The value as text.
             */
            void AddEntry(const GenICam::gcstring& Name, const GenICam::gcstring& Value);
            /**
             * Reads one entry.
             *
             * @param Index The entry's position.
             * @param Name  Receives the feature's name.
             * @param Value Receives the value as text.
             */
            void GetEntry(size_t Index, GenICam::gcstring& Name, GenICam::gcstring& Value) const;
            /** Removes every entry. */
            void Clear();

          private:
            struct Entries;
            Entries* m_pEntries;
#endif
        };

        /**
         * Skips comment lines (starting with '#') and empty lines at the stream's position.
         *
         * @param _is The stream.
         * @return The stream.
         */
        OSTREL_API std::istream& EatComments(std::istream& _is);

        /**
         * Writes a bag as text.
         *
         * @param os         The stream.
         * @param FeatureBag The bag.
         * @return The stream.
         */
        OSTREL_API std::ostream& operator<<(std::ostream& os, const CFeatureBag& FeatureBag);

        /**
         * Reads a bag written by operator<<; replaces the bag's content.
         *
         * @param _is        The stream.
         * @param FeatureBag The bag.
         * @return The stream.
         */
        OSTREL_API std::istream& operator>>(std::istream& _is, CFeatureBag& FeatureBag);
    } // namespace GenApi
} // namespace Ostrel

#endif
