#ifndef OSTREL_GENAPI_ENUMCLASSES_H
#define OSTREL_GENAPI_ENUMCLASSES_H

#include "OstrelPlatform.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/Types.h"

namespace Ostrel
{
    namespace GenApi
    {
        /**
         * Converts the signedness of an integer register (ESign) to and from the texts
         * used in GenICam descriptions: "Signed", "Unsigned", "(undefined)".
         */
        class OSTREL_API ESignClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Signed"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, ESign* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, ESign* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(ESign Value);
        };

        /**
         * Converts the byte order of a register (EEndianess) to and from the texts used
         * in GenICam descriptions: "BigEndian", "LittleEndian", "(undefined)".
         */
        class OSTREL_API EEndianessClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "BigEndian"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EEndianess* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EEndianess* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EEndianess Value);
        };

        /**
         * Converts the presentation of a number (ERepresentation) to and from the texts
         * used in GenICam descriptions: "Linear", "Logarithmic", "Boolean",
         * "PureNumber", "HexNumber", "IPV4Address", "MACAddress", "(undefined)".
         */
        class OSTREL_API ERepresentationClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Linear"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, ERepresentation* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, ERepresentation* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(ERepresentation Value);
        };

        /**
         * Converts the visibility of a feature (EVisibility) to and from the texts used
         * in GenICam descriptions: "Beginner", "Expert", "Guru", "Invisible",
         * "(undefined)".
         */
        class OSTREL_API EVisibilityClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Beginner"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EVisibility* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EVisibility* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EVisibility Value);
        };

        /**
         * Converts the access mode of a node (EAccessMode) to and from the texts used
         * in GenICam descriptions: "NI", "NA", "WO", "RO", "RW", "(undefined)", "(cycle
         * detect)".
         */
        class OSTREL_API EAccessModeClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "NI"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EAccessMode* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EAccessMode* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EAccessMode Value);
        };

        /**
         * Converts the caching mode of a node (ECachingMode) to and from the texts used
         * in GenICam descriptions: "NoCache", "WriteThrough", "WriteAround",
         * "(undefined)".
         */
        class OSTREL_API ECachingModeClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "NoCache"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, ECachingMode* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, ECachingMode* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(ECachingMode Value);
        };

        /**
         * Converts the name space of a node (ENameSpace) to and from the texts used in
         * GenICam descriptions: "Custom", "Standard", "(undefined)".
         */
        class OSTREL_API ENameSpaceClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Custom"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, ENameSpace* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, ENameSpace* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(ENameSpace Value);
        };

        /**
         * Converts a yes/no answer (EYesNo) to and from the texts used in GenICam
         * descriptions: "Yes", "No", "(undefined)".
         */
        class OSTREL_API EYesNoClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Yes"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EYesNo* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EYesNo* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EYesNo Value);
        };

        /**
         * Converts the standard of a node map (EStandardNameSpace) to and from the
         * texts used in GenICam descriptions: "None", "GEV", "IIDC", "CL", "USB",
         * "(undefined)".
         */
        class OSTREL_API EStandardNameSpaceClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "None"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EStandardNameSpace* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EStandardNameSpace* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EStandardNameSpace Value);
        };

        /**
         * Converts the monotony of a converter formula (ESlope) to and from the texts
         * used in GenICam descriptions: "Increasing", "Decreasing", "Varying",
         * "Automatic", "(undefined)".
         */
        class OSTREL_API ESlopeClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Increasing"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, ESlope* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, ESlope* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(ESlope Value);
        };

        /**
         * Converts the notation of a float (EDisplayNotation) to and from the texts
         * used in GenICam descriptions: "Automatic", "Fixed", "Scientific",
         * "(undefined)".
         */
        class OSTREL_API EDisplayNotationClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "Automatic"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EDisplayNotation* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EDisplayNotation* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EDisplayNotation Value);
        };

        /**
         * Converts the direction of a converter formula (EInputDirection) to and from
         * the texts used in GenICam descriptions: "From", "To", "None".
         */
        class OSTREL_API EInputDirectionClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "From"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EInputDirection* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EInputDirection* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EInputDirection Value);
        };

        /**
         * Converts the schema version of a GenICam description (EGenApiSchemaVersion)
         * to and from the texts used in GenICam descriptions: "v1_0", "v1_1",
         * "(undefined)".
         */
        class OSTREL_API EGenApiSchemaVersionClass
        {
          public:
            /**
             * Parses a text of a GenICam description.
             *
             * @param ValueStr The text, for example "v1_0"; it must match exactly.
             * @param pValue   Receives the value; left unchanged when the text is unknown.
             * @return True when the text names a value, false otherwise.
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static bool FromString(const GenICam::gcstring& ValueStr, EGenApiSchemaVersion* pValue);
            /**
             * Writes the text of the value pValue points at into ValueStr.
             *
             * @throws Ostrel::Exception OSTREL_ERR_GENICAM_INVALID_ARGUMENT when pValue is null.
             */
            static void ToString(GenICam::gcstring& ValueStr, EGenApiSchemaVersion* pValue);
            /** The text of Value; "(undefined)" for a number that names no value. */
            static GenICam::gcstring ToString(EGenApiSchemaVersion Value);
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
