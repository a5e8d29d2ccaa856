/*
 * Converts between 64-bit integers or doubles and the text users see, and back. IntegerToText
 * picks a format from the representation: decimal, 0x hexadecimal, dotted IPv4, colon MAC or
 * true/false. TextToInteger tries those forms in a fixed order: boolean words, then dotted, then
 * colon-separated, then signed decimal or hexadecimal. The float pair wraps printf and strtod.
 * HexDigit is used on its own by callers that parse byte strings.
 */
#include "genapi/nodes/NumberText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            // Accepts both letter cases, so 'b' and 'B' both give 11; any other character,
            // including whitespace and signs, gives -1.
            int HexDigit(char c)
            {
                if (c >= '0' && c <= '9')
                    return c - '0';
                if (c >= 'a' && c <= 'f')
                    return c - 'a' + 10;
                if (c >= 'A' && c <= 'F')
                    return c - 'A' + 10;
                return -1;
            }

            std::string IntegerToText(int64_t value, ERepresentation representation)
            {
                char buf[64];
                // Working on the unsigned bit pattern lets the shifts and %llx act on the
                // two's-complement bits, so -1 prints as 0xffffffffffffffff rather than with a
                // sign.
                const uint64_t u = static_cast<uint64_t>(value);
                switch (representation)
                {
                case HexNumber:
                    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(u));
                    break;
                case IPV4Address:
                    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned((u >> 24) & 255), unsigned((u >> 16) & 255),
                        unsigned((u >> 8) & 255), unsigned(u & 255));
                    break;
                case Boolean:
                    // Returns directly, since no formatting into buf is needed; any nonzero value,
                    // negative included, is "true".
                    return value != 0 ? "true" : "false";
                case MACAddress:
                    // Only the low 48 bits are shown, six lower-case two-digit groups with the
                    // most significant byte first.
                    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", unsigned((u >> 40) & 255),
                        unsigned((u >> 32) & 255), unsigned((u >> 24) & 255), unsigned((u >> 16) & 255), unsigned((u >> 8) & 255),
                        unsigned(u & 255));
                    break;
                default:
                    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
                    break;
                }
                return buf;
            }

            namespace
            {
                // Splits "a<sep>b<sep>..." into exactly count numbers of the given base, each below limit.
                bool Parts(const std::string& text, char sep, int count, int base, unsigned limit, uint64_t& out)
                {
                    // out starts at zero so each part shifts in 8 bits: four parts fill 32 bits
                    // and six fill 48.
                    out = 0;
                    size_t pos = 0;
                    for (int i = 0; i < count; ++i)
                    {
                        size_t end = text.find(sep, pos);
                        // The separator must follow every part except the last, so with count 4
                        // both "1.2.3" and "1.2.3.4.5" fail.
                        if ((end == std::string::npos) != (i == count - 1))
                            return false;
                        const std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
                        // At most three characters per part, which fits "255" and hexadecimal "ff"
                        // but rejects long runs of leading zeros.
                        if (part.empty() || part.size() > 3)
                            return false;
                        char* stop = nullptr;
                        const unsigned long v = std::strtoul(part.c_str(), &stop, base);
                        // The whole part must be consumed by strtoul and be below limit, so "1a"
                        // in a dotted address or "256" both fail.
                        if (*stop != '\0' || v >= limit)
                            return false;
                        out = (out << 8) | v;
                        pos = end + 1;
                    }
                    return true;
                }
            } // namespace

            bool TextToInteger(const std::string& text, int64_t& value)
            {
                // Surrounding spaces, tabs and line breaks are ignored; a text made only of them
                // is rejected.
                size_t b = text.find_first_not_of(" \t\r\n");
                size_t e = text.find_last_not_of(" \t\r\n");
                if (b == std::string::npos)
                    return false;
                const std::string t = text.substr(b, e - b + 1);
                if (t == "true" || t == "false")
                {
                    value = t == "true" ? 1 : 0;
                    return true;
                }
                uint64_t u;
                if (t.find('.') != std::string::npos && Parts(t, '.', 4, 10, 256, u))
                {
                    value = static_cast<int64_t>(u);
                    return true;
                }
                // "00:1a:2b:3c:4d:5e" gives 0x001A2B3C4D5E. A malformed colon text falls through
                // and fails below.
                if (t.find(':') != std::string::npos && Parts(t, ':', 6, 16, 256, u))
                {
                    value = static_cast<int64_t>(u);
                    return true;
                }
                const char* s = t.c_str();
                bool negative = false;
                // At most one sign is taken; strtoull then sees the digits without it, so the
                // range checks below can treat the magnitude alone.
                if (*s == '-' || *s == '+')
                {
                    negative = *s == '-';
                    ++s;
                }
                char* stop = nullptr;
                // errno is cleared first so that an ERANGE left over from an earlier call is not
                // taken as an overflow of this one.
                errno = 0;
                if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
                {
                    // A bare "0x" with no digits is rejected. Hexadecimal text may use all 64
                    // bits, so "0xFFFFFFFFFFFFFFFF" becomes -1 after the final cast.
                    if (s[2] == '\0')
                        return false;
                    u = std::strtoull(s + 2, &stop, 16);
                }
                else
                {
                    // A digit must come right after the optional sign, so "--5" and "-" fail here.
                    if (*s < '0' || *s > '9')
                        return false;
                    u = std::strtoull(s, &stop, 10);
                    if (!negative && u > static_cast<uint64_t>(INT64_MAX))
                        return false;
                    // The negative bound is one larger, so "-9223372036854775808" is accepted
                    // while "9223372036854775808" is not.
                    if (negative && u > static_cast<uint64_t>(INT64_MAX) + 1)
                        return false;
                }
                if (*stop != '\0' || errno == ERANGE)
                    return false;
                // Negating in unsigned arithmetic keeps INT64_MIN defined: 0 - 2^63 wraps to the
                // same bit pattern.
                value = negative ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
                return true;
            }

            std::string FloatToText(double value, EDisplayNotation notation, int64_t precision)
            {
                // A negative precision falls back to 6 and anything above 30 is clamped, which
                // keeps the output inside buf: even a fixed 1e308 with 30 decimals needs about 341
                // characters.
                if (precision < 0)
                    precision = 6;
                if (precision > 30)
                    precision = 30;
                char buf[512];
                // Any notation other than fixed or scientific, including automatic, uses %g.
                const char* format = notation == fnFixed ? "%.*f" : notation == fnScientific ? "%.*e" : "%.*g";
                std::snprintf(buf, sizeof buf, format, static_cast<int>(precision), value);
                return buf;
            }

            bool TextToFloat(const std::string& text, double& value)
            {
                size_t b = text.find_first_not_of(" \t\r\n");
                if (b == std::string::npos)
                    return false;
                const char* s = text.c_str() + b;
                char* stop = nullptr;
                // strtod accepts what the C library reads, including "inf", "nan" and hexadecimal
                // floats; stop == s means no number was found.
                value = std::strtod(s, &stop);
                if (stop == s)
                    return false;
                // Trailing whitespace is allowed, but anything else after the number, as in
                // "1.5mm", makes the text invalid.
                while (*stop == ' ' || *stop == '\t' || *stop == '\r' || *stop == '\n')
                    ++stop;
                return *stop == '\0';
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
