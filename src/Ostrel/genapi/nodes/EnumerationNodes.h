/*
 * Declares the enumeration node, which holds a value source, a list of entry nodes and one cached
 * integer. It also declares the entry node, which carries an integer value, a symbolic name, an
 * optional numeric value and a self-clearing flag. Entries are attached during loading through
 * SetEnumeration and AddEntry. The enumeration then answers name, value and availability queries
 * by scanning that list in order.
 */
#ifndef OSTREL_GENAPI_NODES_ENUMERATIONNODES_H
#define OSTREL_GENAPI_NODES_ENUMERATIONNODES_H

// Enumeration and its entries.

#include <cstdint>
#include <string>
#include <vector>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodes/ValueSource.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class EnumEntryImpl;

            /** Enumeration. */
            class EnumerationImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                void InvalidateOwn() override;
                // Reports whether GetInt currently holds a cached value.
                bool IsValueCacheValid() const override { return m_valid; }
                int64_t GetInt(bool verify, bool ignoreCache) override;
                void SetInt(int64_t value, bool verify) override;
                void GetSymbolics(std::vector<std::string>& out) override;
                void GetEntries(std::vector<NodeImpl*>& out) override;
                NodeImpl* GetEntryByName(const char* symbolic) override;
                NodeImpl* GetEntryByValue(int64_t value) override;
                NodeImpl* GetCurrentEntry(bool verify, bool ignoreCache) override;
                std::string ToString(bool verify, bool ignoreCache) override;
                void FromString(const std::string& text, bool verify) override;
                // Delegated to the value source, which answers for this node.
                const NodeImpl* UnconnectedRegister() const override { return m_source.UnconnectedRegister(*this); }
                // There is no duplicate check, so an entry added twice appears twice in every
                // listing.
                void AddEntry(EnumEntryImpl* entry) { m_entries.push_back(entry); }

              protected:
                EAccessMode OwnAccessMode() override;

              private:
                ValueSource m_source;
                // Kept in the order added; lookups scan it linearly and return the first match.
                std::vector<EnumEntryImpl*> m_entries;
                // m_cached has meaning only while m_valid is true; SetInt and InvalidateOwn clear
                // m_valid.
                int64_t m_cached = 0;
                bool m_valid = false;
            };

            /** EnumEntry. */
            class EnumEntryImpl : public NodeImpl
            {
              public:
                using NodeImpl::NodeImpl;
                EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
                bool ConfigureElement(NodeLoader& loader, pugi::xml_node element) override;
                int64_t GetEntryValue() override { return m_value; }
                // Both flags are ignored: the integer is the configured value, with no access
                // check.
                int64_t GetInt(bool, bool) override { return m_value; }
                std::string GetSymbolic() const override { return m_symbolic; }
                // Without a NumericValue element the integer value is returned as a double, so 5
                // gives 5.0.
                double GetNumericValue() override { return m_hasNumeric ? m_numeric : static_cast<double>(m_value); }
                bool IsSelfClearing() override { return m_selfClearing; }
                std::string ToString(bool verify, bool ignoreCache) override;
                // Returns a reference, letting GetEntryByName compare without copying the string.
                const std::string& GetSymbolicRef() const { return m_symbolic; }
                void SetSymbolic(std::string symbolic) { m_symbolic = std::move(symbolic); }
                // Called by the enumeration's ConfigureElement to link the entry back to its
                // enumeration.
                void SetEnumeration(EnumerationImpl* e) { m_enum = e; }

              private:
                // Stays 0 when no Value element is given.
                int64_t m_value = 0;
                double m_numeric = 0.0;
                bool m_hasNumeric = false;
                bool m_selfClearing = false;
                std::string m_symbolic;
                EnumerationImpl* m_enum = nullptr;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
