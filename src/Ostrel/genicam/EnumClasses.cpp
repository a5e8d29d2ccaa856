/*
 * Converts each GenApi enumeration to and from the text used for it in GenICam descriptions, using
 * one compile-time table per enumeration. FromStringOf scans the table for an exact,
 * case-sensitive match of the whole text. On a match it stores the value through pValue and
 * returns true; otherwise it returns false and leaves *pValue as it was. TextOf scans the table
 * for the value and falls back to "(undefined)". The macro at the end gives each E##Class its
 * FromString and two ToString members, which add only the null-pointer check and the class name
 * used in the error text.
 */
#include "OstrelGenApi/EnumClasses.h"

#include <cstring>
#include <string>

#include "OstrelException.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace
        {
            // One value of an enumeration and its text in GenICam descriptions. The length
            // is computed once, at compile time, so that parsing compares lengths first and
            // bytes only for a candidate of the right length.
            template <class E>
            struct EnumText
            {
                // Marked constexpr so every table below is built at compile time. char_traits
                // length counts the bytes before the terminating NUL, so "Guru" gives a length of
                // 4.
                constexpr EnumText(E enumValue, const char* enumText)
                    : value(enumValue), text(enumText), length(std::char_traits<char>::length(enumText))
                {
                }
                E value;
                // Always points at a string literal from a table below, so the text lives for the
                // whole program and can be returned without copying.
                const char* text;
                // Holds the text's length without the NUL. FromStringOf compares it with the size
                // of the parsed string before it reads any byte.
                size_t length;
            };

            // The table of texts of each enumeration; every value appears exactly once.
            template <class E>
            struct EnumTexts;

            template <>
            struct EnumTexts<ESign>
            {
                // Besides the defined values, this table lists the undefined value under the text
                // "(undefined)". FromString("(undefined)") therefore yields _UndefinedSign, and
                // the undefined value round-trips like the others.
                static constexpr EnumText<ESign> table[] = {
                    {Signed, "Signed"},
                    {Unsigned, "Unsigned"},
                    {_UndefinedSign, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EEndianess>
            {
                static constexpr EnumText<EEndianess> table[] = {
                    {BigEndian, "BigEndian"},
                    {LittleEndian, "LittleEndian"},
                    {_UndefinedEndian, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<ERepresentation>
            {
                static constexpr EnumText<ERepresentation> table[] = {
                    {Linear, "Linear"},
                    {Logarithmic, "Logarithmic"},
                    {Boolean, "Boolean"},
                    {PureNumber, "PureNumber"},
                    {HexNumber, "HexNumber"},
                    {IPV4Address, "IPV4Address"},
                    {MACAddress, "MACAddress"},
                    {_UndefinedRepresentation, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EVisibility>
            {
                static constexpr EnumText<EVisibility> table[] = {
                    {Beginner, "Beginner"},
                    {Expert, "Expert"},
                    {Guru, "Guru"},
                    {Invisible, "Invisible"},
                    {_UndefinedVisibility, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EAccessMode>
            {
                // Two internal values have texts in parentheses, and both round-trip: "(cycle
                // detect)" parses back to _CycleDetectAccesMode.
                static constexpr EnumText<EAccessMode> table[] = {
                    {NI, "NI"},
                    {NA, "NA"},
                    {WO, "WO"},
                    {RO, "RO"},
                    {RW, "RW"},
                    {_UndefinedAccesMode, "(undefined)"},
                    {_CycleDetectAccesMode, "(cycle detect)"},
                };
            };

            template <>
            struct EnumTexts<ECachingMode>
            {
                static constexpr EnumText<ECachingMode> table[] = {
                    {NoCache, "NoCache"},
                    {WriteThrough, "WriteThrough"},
                    {WriteAround, "WriteAround"},
                    {_UndefinedCachingMode, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<ENameSpace>
            {
                static constexpr EnumText<ENameSpace> table[] = {
                    {Custom, "Custom"},
                    {Standard, "Standard"},
                    {_UndefinedNameSpace, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EYesNo>
            {
                static constexpr EnumText<EYesNo> table[] = {
                    {Yes, "Yes"},
                    {No, "No"},
                    {_UndefinedYesNo, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EStandardNameSpace>
            {
                // The underscore belongs only to the enumerator. The text is plain "None", and
                // parsing "_None" fails.
                static constexpr EnumText<EStandardNameSpace> table[] = {
                    {_None, "None"},
                    {GEV, "GEV"},
                    {IIDC, "IIDC"},
                    {CL, "CL"},
                    {USB, "USB"},
                    {_UndefinedStandardNameSpace, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<ESlope>
            {
                static constexpr EnumText<ESlope> table[] = {
                    {Increasing, "Increasing"},
                    {Decreasing, "Decreasing"},
                    {Varying, "Varying"},
                    {Automatic, "Automatic"},
                    {_UndefinedESlope, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EDisplayNotation>
            {
                // Texts need not match enumerator names: fnAutomatic is written "Automatic".
                // ESlope uses the same text for its Automatic, which causes no clash because each
                // lookup scans only its own table.
                static constexpr EnumText<EDisplayNotation> table[] = {
                    {fnAutomatic, "Automatic"},
                    {fnFixed, "Fixed"},
                    {fnScientific, "Scientific"},
                    {_UndefinedEDisplayNotation, "(undefined)"},
                };
            };

            template <>
            struct EnumTexts<EInputDirection>
            {
                // This table has no undefined entry, so "(undefined)" does not parse for this
                // enumeration. A value missing from the table still prints as "(undefined)"
                // through TextOf's fallback, so for such a value the two directions do not
                // round-trip.
                static constexpr EnumText<EInputDirection> table[] = {
                    {idFrom, "From"},
                    {idTo, "To"},
                    {idNone, "None"},
                };
            };

            template <>
            struct EnumTexts<EGenApiSchemaVersion>
            {
                static constexpr EnumText<EGenApiSchemaVersion> table[] = {
                    {v1_0, "v1_0"},
                    {v1_1, "v1_1"},
                    {_Undefined, "(undefined)"},
                };
            };

            // Returned by TextOf for a value that is absent from its table. It carries the same
            // text as the tables' undefined entries.
            const char* const undefinedText = "(undefined)";

            // Uses a linear scan, which is enough because the largest table, ERepresentation, has
            // eight entries.
            template <class E>
            bool FromStringOf(const GenICam::gcstring& valueStr, E* pValue, const char* className)
            {
                // The null check comes before parsing, so a null pValue throws even for text that
                // would not have matched.
                if (!pValue)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        (std::string(className) + "::FromString: pValue is a null pointer").c_str());
                }
                // Uses size() rather than the NUL-terminated length, so embedded NUL bytes count.
                // "RW" followed by a NUL byte has size 3 and matches no entry.
                const size_t length = valueStr.size();
                for (const EnumText<E>& entry : EnumTexts<E>::table)
                {
                    // Comparing lengths first means memcmp never reads past either text. For
                    // example, "Expert" (length 6) is byte-compared only with entries of length 6.
                    if (entry.length == length && std::memcmp(entry.text, valueStr.c_str(), length) == 0)
                    {
                        *pValue = entry.value;
                        return true;
                    }
                }
                // When nothing matches, *pValue is untouched and the caller sees false. Empty text
                // always ends here, since no entry has length 0.
                return false;
            }

            template <class E>
            const char* TextOf(E value)
            {
                for (const EnumText<E>& entry : EnumTexts<E>::table)
                {
                    if (entry.value == value)
                    {
                        return entry.text;
                    }
                }
                // Enumeration arguments reach the SDK unchecked (from Python, any integer);
                // a number that names no value is reported like an undefined one.
                return undefinedText;
            }

            template <class E>
            void ToStringOf(GenICam::gcstring& valueStr, E* pValue, const char* className)
            {
                if (!pValue)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_INVALID_ARGUMENT,
                        (std::string(className) + "::ToString: pValue is a null pointer").c_str());
                }
                // Assigns the table's static text. Through gcstring's const char* assignment,
                // valueStr gets its own copy in its std::string.
                valueStr = TextOf(*pValue);
            }
        } // namespace

// The three members of each helper class forward to the shared templates above.
#define OSTREL_DEFINE_ENUM_CLASS(E)                                                  \
    bool E##Class::FromString(const GenICam::gcstring& ValueStr, E* pValue)          \
    {                                                                                \
        return FromStringOf(ValueStr, pValue, #E "Class");                           \
    }                                                                                \
    void E##Class::ToString(GenICam::gcstring& ValueStr, E* pValue)                  \
    {                                                                                \
        ToStringOf(ValueStr, pValue, #E "Class");                                    \
    }                                                                                \
    GenICam::gcstring E##Class::ToString(E Value)                                    \
    {                                                                                \
        return GenICam::gcstring(TextOf(Value));                                     \
    }

        // There are thirteen expansions, one for each table above. An enumeration added here also
        // needs an EnumTexts specialization, because the primary template is only declared and the
        // templates would not compile without it.
        OSTREL_DEFINE_ENUM_CLASS(ESign)
        OSTREL_DEFINE_ENUM_CLASS(EEndianess)
        OSTREL_DEFINE_ENUM_CLASS(ERepresentation)
        OSTREL_DEFINE_ENUM_CLASS(EVisibility)
        OSTREL_DEFINE_ENUM_CLASS(EAccessMode)
        OSTREL_DEFINE_ENUM_CLASS(ECachingMode)
        OSTREL_DEFINE_ENUM_CLASS(ENameSpace)
        OSTREL_DEFINE_ENUM_CLASS(EYesNo)
        OSTREL_DEFINE_ENUM_CLASS(EStandardNameSpace)
        OSTREL_DEFINE_ENUM_CLASS(ESlope)
        OSTREL_DEFINE_ENUM_CLASS(EDisplayNotation)
        OSTREL_DEFINE_ENUM_CLASS(EInputDirection)
        OSTREL_DEFINE_ENUM_CLASS(EGenApiSchemaVersion)

#undef OSTREL_DEFINE_ENUM_CLASS
    } // namespace GenApi
} // namespace Ostrel
