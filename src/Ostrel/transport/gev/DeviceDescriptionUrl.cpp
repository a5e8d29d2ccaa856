/*
 * Turns the text of a device's description URL register into a DeviceDescriptionUrl, then fetches
 * the XML it points to. ParseDeviceDescriptionUrl matches the scheme regardless of case; for
 * Local: it splits name;address;length and checks both numbers. ReadDeviceDescription takes that
 * result, reads a host file or calls the caller's memory reader, and unzips the data when the name
 * or the content shows it is zipped. Malformed text ends in an invalid-parameter exception that
 * quotes the URL.
 */
#include "transport/gev/DeviceDescriptionUrl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "OstrelException.h"
#include "genapi/xml/DescriptionSources.h"

namespace Ostrel
{
    namespace Transport
    {
        namespace
        {
            // A description larger than this is no description but a misread length.
            constexpr uint64_t kMaxDescriptionBytes = uint64_t(64) << 20;

            std::string Lower(std::string text)
            {
                // Each char passes through unsigned char before tolower, so bytes above 127 never
                // reach it as negative values.
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                return text;
            }

            bool StartsWith(const std::string& text, const std::string& prefix)
            {
                return text.compare(0, prefix.size(), prefix) == 0;
            }

            bool EndsWith(const std::string& text, const std::string& suffix)
            {
                // The size test comes first, so the subtraction cannot wrap when the suffix is
                // longer than the text.
                return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
            }

            [[noreturn]] void Malformed(const std::string& url, const std::string& why)
            {
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, ("The device's description URL '" + url + "' is malformed: " + why).c_str());
            }

            uint64_t ParseHex(const std::string& url, std::string text, const char* what)
            {
                // An optional 0x or 0X prefix is dropped. The rest must be 1 to 16 hex digits, so
                // the value fits in 64 bits and strtoull never sees a sign, a space or an
                // overflow; "0x8000" gives 32768.
                if (StartsWith(Lower(text), "0x"))
                    text = text.substr(2);
                if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || text.size() > 16)
                    Malformed(url, std::string("its ") + what + " is no hexadecimal number");
                return std::strtoull(text.c_str(), nullptr, 16);
            }

            bool IsZipped(const DeviceDescriptionUrl& url, const std::string& data)
            {
                // Zipped when the name ends in .zip in any case, or when the data opens with these
                // four signature bytes, so a zip behind an .xml name is still unpacked.
                return EndsWith(Lower(url.fileName), ".zip") || StartsWith(data, std::string("PK\x03\x04", 4));
            }
        } // namespace

        DeviceDescriptionUrl ParseDeviceDescriptionUrl(const std::string& text)
        {
            // The register's text ends at its first zero byte; what follows is not part of the
            // URL.
            const std::string url = text.substr(0, text.find('\0'));
            DeviceDescriptionUrl parsed;
            const std::string lower = Lower(url);
            if (StartsWith(lower, "http:") || StartsWith(lower, "https:"))
            {
                parsed.kind = DeviceDescriptionUrl::Kind::Web;
                parsed.fileName = url;
                return parsed;
            }
            if (StartsWith(lower, "file:"))
            {
                std::string path = url.substr(5);
                // file:///path and file:/path name the same file.
                while (StartsWith(path, "//"))
                    path = path.substr(1);
                path = path.substr(0, path.find('?'));
                if (path.empty())
                    Malformed(url, "it names no file");
                parsed.kind = DeviceDescriptionUrl::Kind::HostFile;
                parsed.fileName = path;
                return parsed;
            }
            if (!StartsWith(lower, "local:"))
                Malformed(url, "it is none of Local:, File: or http:");
            std::string rest = url.substr(6);
            rest = rest.substr(0, rest.find('?'));
            while (StartsWith(rest, "/"))
                rest = rest.substr(1);
            const size_t first = rest.find(';');
            const size_t second = first == std::string::npos ? std::string::npos : rest.find(';', first + 1);
            // Two semicolons are required. The name may be empty, and anything after the second
            // one, a third semicolon included, is parsed as the length and fails as non-hex.
            if (second == std::string::npos)
                Malformed(url, "Local: takes name;address;length");
            parsed.kind = DeviceDescriptionUrl::Kind::DeviceMemory;
            parsed.fileName = rest.substr(0, first);
            // "name.xml;10000;3c2a" gives address 0x10000 (65536) and length 0x3c2a (15402 bytes).
            parsed.address = ParseHex(url, rest.substr(first + 1, second - first - 1), "address");
            parsed.length = ParseHex(url, rest.substr(second + 1), "length");
            // The length is held to 1 byte up to 64 MiB because ReadDeviceDescription allocates
            // that many bytes before it reads.
            if (parsed.length == 0 || parsed.length > kMaxDescriptionBytes)
                Malformed(url, "its length is 0 or larger than 64 MB");
            return parsed;
        }

        std::string ReadDeviceDescription(const DeviceDescriptionUrl& url, const std::function<void(uint64_t, void*, size_t)>& readMemory)
        {
            std::string data;
            switch (url.kind)
            {
            case DeviceDescriptionUrl::Kind::Web:
                // A web URL is refused with not-available and nothing is read, so this case needs
                // no break.
                OSTREL_THROW(OSTREL_ERR_NOT_AVAILABLE,
                             ("The device's description is on the web (" + url.fileName +
                              "); the SDK does not download it. Save it and load it with the node map's LoadXMLFromFile")
                                 .c_str());
            case DeviceDescriptionUrl::Kind::HostFile:
                data = GenApi::detail::ReadDescriptionFile(url.fileName);
                break;
            case DeviceDescriptionUrl::Kind::DeviceMemory:
                // The buffer is sized from the parsed length and the caller's reader fills it; an
                // exception from the reader passes straight out.
                data.resize(size_t(url.length));
                readMemory(url.address, &data[0], data.size());
                break;
            }
            // The zip test comes before the zero-byte cut, since zipped data can hold zero bytes
            // anywhere.
            if (IsZipped(url, data))
                return GenApi::detail::UnzipDescriptionData(data.data(), data.size());
            // Memory is read whole; the text ends at its first zero byte.
            return data.substr(0, data.find('\0'));
        }
    } // namespace Transport
} // namespace Ostrel
