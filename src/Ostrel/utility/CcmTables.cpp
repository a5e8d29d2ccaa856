/*
 * Holds the fixed tables of lights, sensor pixel pitches and setting names for colour correction,
 * and maps each setting's integer value to its entry. Every lookup goes through Pick, which uses
 * the value as an index into its table. Any value outside the table is refused with a message
 * naming the constant family and the valid range.
 */
#include "utility/CcmTables.h"

#include <string>

namespace Ostrel
{
    namespace UtilityInternal
    {
        namespace
        {
            // Each light's position is its CCMColorTemperature value, so entries must keep their
            // order. The last field marks stained lights, which BuiltInMatrix saturates further.
            // "General" has WhiteSource::None, so its 6504 K is never used.
            constexpr CcmLight kLights[] = {
                {"Incandescent 2765K", 2765, WhiteSource::Planckian, false},
                {"Tungsten 2800K", 2800, WhiteSource::Planckian, false},
                {"Warm Fluorescent 3000K", 3000, WhiteSource::Planckian, false},
                {"Halogen 3188K", 3188, WhiteSource::Planckian, false},
                {"Cool Fluorescent 4000K", 4000, WhiteSource::Planckian, false},
                {"LED 4649K", 4649, WhiteSource::Planckian, false},
                {"LED H&E 4649K", 4649, WhiteSource::Planckian, true},
                {"Fluorescent 4665K", 4665, WhiteSource::Planckian, false},
                {"Sunny 5000K", 5000, WhiteSource::Daylight, false},
                {"Daylight 5034K", 5034, WhiteSource::Daylight, false},
                {"Daylight H&E 5034K", 5034, WhiteSource::Daylight, true},
                {"Cloudy 6500K", 6500, WhiteSource::Daylight, false},
                {"Shade 8000K", 8000, WhiteSource::Daylight, false},
                {"General", 6504, WhiteSource::None, false},
            };

            // Nominal pixel pitches of the sensors' data sheets, rounded.
            constexpr CcmSensorInfo kSensors[] = {
                {"IMX226", 1.85}, {"IMX249", 5.86}, {"IMX250", 3.45}, {"IMX252", 3.45}, {"IMX253", 3.45},
                {"IMX255", 3.45}, {"IMX264", 3.45}, {"IMX265", 3.45}, {"IMX267", 3.45}, {"IMX273", 3.45},
                {"IMX287", 6.9},  {"IMX296", 3.45}, {"IMX297", 3.45}, {"IMX304", 3.45}, {"IMX327", 2.9},
                {"IMX334", 2.0},  {"IMX342", 3.45}, {"IMX367", 2.74}, {"IMX387", 2.74}, {"IMX392", 3.45},
                {"IMX420", 4.5},  {"IMX421", 4.5},  {"IMX422", 4.5},  {"IMX425", 4.5},  {"IMX428", 4.5},
                {"IMX429", 4.5},  {"IMX430", 4.5},
            };

            // These name tables are indexed by the matching enum value, like the lights.
            constexpr const char* kApplications[] = {"Generic", "Microscopy"};
            constexpr const char* kTypes[] = {"Linear", "Advanced"};
            constexpr const char* kColorSpaces[] = {"Off", "sRGB"};

            template <class Entry, size_t N>
            const Entry& Pick(const Entry (&table)[N], int value, const char* what, const char* constants,
                              const SourceLocation& where)
            {
                // With the 14 lights, 14 or -1 is refused and the message ends "(0 to 13)."; the
                // 27 sensors give "0 to 26".
                if (value < 0 || static_cast<size_t>(value) >= N)
                    Raise(OSTREL_ERR_INVALID_PARAMETER,
                          std::to_string(value) + " is no " + what + "; use one of the " + constants +
                              " constants (0 to " + std::to_string(N - 1) + ").",
                          where);
                return table[value];
            }
        } // namespace

        // The light and sensor lookups return references into the static tables, which stay valid
        // for the whole program.
        const CcmLight& LightOf(CCMColorTemperature temperature, const SourceLocation& where)
        {
            return Pick(kLights, temperature, "CCMColorTemperature", "OSTREL_CCM_COLOR_TEMP_", where);
        }

        const CcmSensorInfo& SensorOf(CCMSensor sensor, const SourceLocation& where)
        {
            return Pick(kSensors, sensor, "CCMSensor", "OSTREL_CCM_SENSOR_", where);
        }

        // BuiltInMatrix calls this only to refuse an unknown application; the returned name goes
        // unused there.
        const char* ApplicationName(CCMApplication application, const SourceLocation& where)
        {
            return Pick(kApplications, application, "CCMApplication", "OSTREL_CCM_APPLICATION_", where);
        }

        const char* TypeName(CCMType type, const SourceLocation& where)
        {
            return Pick(kTypes, type, "CCMType", "OSTREL_CCM_TYPE_", where);
        }

        const char* ColorSpaceName(CCMColorSpace colorSpace, const SourceLocation& where)
        {
            return Pick(kColorSpaces, colorSpace, "CCMColorSpace", "OSTREL_CCM_COLOR_SPACE_", where);
        }
    } // namespace UtilityInternal
} // namespace Ostrel
