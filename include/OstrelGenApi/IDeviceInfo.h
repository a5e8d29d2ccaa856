#ifndef OSTREL_GENAPI_IDEVICEINFO_H
#define OSTREL_GENAPI_IDEVICEINFO_H

#include <cstdint>

#include "OstrelGenApi/GCString.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    namespace GenICam
    {
#ifndef OSTREL_GENICAM_VERSION_T_DEFINED
#define OSTREL_GENICAM_VERSION_T_DEFINED
        /** A three-part version number. */
        struct Version_t
        {
            /** Creates the version 0.0.0. */
            Version_t() : Major(0), Minor(0), SubMinor(0) {}
            /** The major version. */
            uint16_t Major;
            /** The minor version. */
            uint16_t Minor;
            /** The sub-minor version. */
            uint16_t SubMinor;
        };
#endif
    } // namespace GenICam

    namespace GenApi
    {
        /** What a node map's description says about the device it describes. */
        class OSTREL_API IDeviceInfo
        {
          public:
            /** The device's model name. */
            virtual GenICam::gcstring GetModelName() = 0;

            /** The device's vendor name. */
            virtual GenICam::gcstring GetVendorName() = 0;

            /** The description's tool tip. */
            virtual GenICam::gcstring GetToolTip() = 0;

            /** The standard name space of the description ("None", "GEV", "IIDC", "CL", "USB"). */
            virtual GenICam::gcstring GetStandardNameSpace() = 0;

            /**
             * The version of the GenApi engine that loaded the description.
             *
             * @param Version Receives the version.
             * @param Build   Receives the build number.
             */
            virtual void GetGenApiVersion(GenICam::Version_t& Version, uint16_t& Build) = 0;

            /**
             * The schema version of the description.
             *
             * @param Version Receives the version.
             */
            virtual void GetSchemaVersion(GenICam::Version_t& Version) = 0;

            /**
             * The version of the description itself.
             *
             * @param Version Receives the version.
             */
            virtual void GetDeviceVersion(GenICam::Version_t& Version) = 0;

            /** The product GUID of the description. */
            virtual GenICam::gcstring GetProductGuid() = 0;

            /** The version GUID of the description. */
            virtual GenICam::gcstring GetVersionGuid() = 0;

          protected:
            ~IDeviceInfo() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
