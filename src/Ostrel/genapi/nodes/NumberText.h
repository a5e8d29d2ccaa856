#ifndef OSTREL_GENAPI_ENGINE_NUMBERTEXT_H
#define OSTREL_GENAPI_ENGINE_NUMBERTEXT_H

// Numbers as text, the way node values are shown to users and read back from feature bags.

#include <cstdint>
#include <string>

#include "OstrelGenApi/Types.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** An integer in its representation: decimal, "0x.." hexadecimal, dotted IPv4 or a MAC address. */
            std::string IntegerToText(int64_t value, ERepresentation representation);
            /** Reads decimal, hexadecimal ("0x"), dotted IPv4 and colon-separated MAC texts. */
            bool TextToInteger(const std::string& text, int64_t& value);
            /** A float in its display notation and precision (like printf %g, %f, %e). */
            std::string FloatToText(double value, EDisplayNotation notation, int64_t precision);
            /** Reads a floating-point text; the whole text must be a number. */
            bool TextToFloat(const std::string& text, double& value);
            /** The value of a hexadecimal digit, or -1. */
            int HexDigit(char c);
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
