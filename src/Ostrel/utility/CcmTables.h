#ifndef OSTREL_UTILITY_CCMTABLES_H
#define OSTREL_UTILITY_CCMTABLES_H

// The names of the colour-correction settings and what the built-in matrices are made from.

#include "OstrelDefs.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        /** Where a light's white point comes from. */
        enum class WhiteSource
        {
            Planckian, // a glowing body (lamps, and the LEDs and fluorescents that imitate one)
            Daylight,  // the CIE daylight series
            None       // no white balance
        };

        struct CcmLight
        {
            const char* name;
            double kelvin;
            WhiteSource source;
            bool stained; // tuned for H&E-stained samples: microscopy saturation whatever the application
        };

        struct CcmSensorInfo
        {
            const char* name;
            double pixelMicrometres; // nominal pixel pitch, which sets how much the colours cross-talk
        };

        /** One entry per CCMColorTemperature. */
        const CcmLight& LightOf(CCMColorTemperature temperature, const SourceLocation& where);
        /** One entry per CCMSensor. */
        const CcmSensorInfo& SensorOf(CCMSensor sensor, const SourceLocation& where);
        const char* ApplicationName(CCMApplication application, const SourceLocation& where);
        const char* TypeName(CCMType type, const SourceLocation& where);
        const char* ColorSpaceName(CCMColorSpace colorSpace, const SourceLocation& where);
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
