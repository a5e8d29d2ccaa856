#ifndef OSTREL_TRANSPORT_GEV_DEVICEDESCRIPTIONURL_H
#define OSTREL_TRANSPORT_GEV_DEVICEDESCRIPTIONURL_H

// Where a GigE Vision device keeps its GenICam description, as its first URL register says:
//   Local:name.xml;10000;3c2a          in device memory at 0x10000, 0x3c2a bytes (hex, "0x" allowed)
//   Local:///name.zip;0x8000;0x1200?SchemaVersion=1.1.0
//   File:///opt/vendor/camera.xml      a file on the host
//   http://vendor.example/camera.xml   on the vendor's web site
// The SDK reads the first two kinds itself and unzips what is zipped; it fetches nothing from
// the web (that would send packets to a host of the device's choosing), and says so.

#include <cstdint>
#include <functional>
#include <string>

namespace Ostrel
{
    namespace Transport
    {
        struct DeviceDescriptionUrl
        {
            enum class Kind
            {
                DeviceMemory,
                HostFile,
                Web,
            };
            Kind kind = Kind::DeviceMemory;
            std::string fileName; // the file's name (memory) or path (host file); the URL (web)
            uint64_t address = 0;
            uint64_t length = 0;
        };

        /**
         * Reads a URL register's text (up to its first zero byte).
         *
         * @throws Exception OSTREL_ERR_INVALID_PARAMETER naming the URL when it is malformed.
         */
        DeviceDescriptionUrl ParseDeviceDescriptionUrl(const std::string& url);

        /**
         * The description as XML text, unzipped where the file is zipped.
         *
         * @param readMemory Reads device memory: (address, buffer, length).
         * @throws Exception when it cannot be read, or for a web URL.
         */
        std::string ReadDeviceDescription(const DeviceDescriptionUrl& url,
                                          const std::function<void(uint64_t, void*, size_t)>& readMemory);
    } // namespace Transport
} // namespace Ostrel

#endif
