/*
 * Copies the identification attributes of the description's root element into the node map's
 * fields when a document loads, resets them when the map is cleared, and returns them through
 * getters. ReadDeviceInfo and ClearDeviceInfo take no lock of their own; their shown callers
 * (LoadDocument, Clear) already hold the recursive mutex. Each getter takes a MapLock, so it
 * throws on a retired map and returns a copy made under the lock.
 */
#include "genapi/nodemap/NodeMapImpl.h"

// What the node map tells about the device (IDeviceInfo): the attributes of the description's
// root element.

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            // With pugixml, a missing attribute gives an empty string from value() and 0 from
            // as_uint(), so a root without these attributes leaves empty strings and version
            // 0.0.0.
            void NodeMapImpl::ReadDeviceInfo(pugi::xml_node root)
            {
                m_modelName = root.attribute("ModelName").value();
                m_vendorName = root.attribute("VendorName").value();
                m_toolTip = root.attribute("ToolTip").value();
                m_standardNameSpace = root.attribute("StandardNameSpace").value();
                m_productGuid = root.attribute("ProductGuid").value();
                m_versionGuid = root.attribute("VersionGuid").value();
                // as_uint() returns unsigned int; the cast keeps the low 16 bits, so
                // SchemaMajorVersion="65537" is stored as 1.
                m_schemaVersion.Major = static_cast<uint16_t>(root.attribute("SchemaMajorVersion").as_uint());
                m_schemaVersion.Minor = static_cast<uint16_t>(root.attribute("SchemaMinorVersion").as_uint());
                m_schemaVersion.SubMinor = static_cast<uint16_t>(root.attribute("SchemaSubMinorVersion").as_uint());
                m_deviceVersion.Major = static_cast<uint16_t>(root.attribute("MajorVersion").as_uint());
                m_deviceVersion.Minor = static_cast<uint16_t>(root.attribute("MinorVersion").as_uint());
                m_deviceVersion.SubMinor = static_cast<uint16_t>(root.attribute("SubMinorVersion").as_uint());
            }

            // Resets every field that ReadDeviceInfo sets. After a failed load or ClearAllNodes,
            // the getters then return empty strings and default versions, not values left from the
            // previous description.
            void NodeMapImpl::ClearDeviceInfo()
            {
                m_modelName.clear();
                m_vendorName.clear();
                m_toolTip.clear();
                m_standardNameSpace.clear();
                m_productGuid.clear();
                m_versionGuid.clear();
                m_schemaVersion = GenICam::Version_t();
                m_deviceVersion = GenICam::Version_t();
            }

            // The string is copied while the lock is held, so a concurrent load cannot change it
            // during the copy.
            GenICam::gcstring NodeMapImpl::GetModelName() { MapLock lock(*this); return GenICam::gcstring(m_modelName); }
            GenICam::gcstring NodeMapImpl::GetVendorName() { MapLock lock(*this); return GenICam::gcstring(m_vendorName); }
            GenICam::gcstring NodeMapImpl::GetToolTip() { MapLock lock(*this); return GenICam::gcstring(m_toolTip); }
            GenICam::gcstring NodeMapImpl::GetStandardNameSpace() { MapLock lock(*this); return GenICam::gcstring(m_standardNameSpace); }
            GenICam::gcstring NodeMapImpl::GetProductGuid() { MapLock lock(*this); return GenICam::gcstring(m_productGuid); }
            GenICam::gcstring NodeMapImpl::GetVersionGuid() { MapLock lock(*this); return GenICam::gcstring(m_versionGuid); }

            // Returns fixed values and reads no member, so it takes no lock and does not throw on
            // a retired map.
            void NodeMapImpl::GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build)
            {
                Version.Major = 3;
                Version.Minor = 4;
                Version.SubMinor = 0;
                Build = 0;
            }

            // Copied under the lock, so Major, Minor and SubMinor all come from the same loaded
            // description.
            void NodeMapImpl::GetSchemaVersion(GenICam::Version_t& Version)
            {
                MapLock lock(*this);
                Version = m_schemaVersion;
            }

            void NodeMapImpl::GetDeviceVersion(GenICam::Version_t& Version)
            {
                MapLock lock(*this);
                Version = m_deviceVersion;
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
