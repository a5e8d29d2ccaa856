#ifndef OSTREL_UTILITY_CCMMATRIX_H
#define OSTREL_UTILITY_CCMMATRIX_H

// The 3 x 3 matrices of colour correction: the built-in ones, made from a model of light and
// sensor, and custom ones carried in a checked code.

#include <string>

#include "ImageUtilityCCM.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        struct Matrix3
        {
            double m[3][3];
        };

        /** The matrix the settings choose: the custom one when its code is set, else the built-in one. */
        Matrix3 ChooseMatrix(const CCMSettings& settings, const SourceLocation& where);

        /** The built-in matrix of a sensor, light and application. */
        Matrix3 BuiltInMatrix(CCMSensor sensor, CCMColorTemperature temperature, CCMApplication application,
                              const SourceLocation& where);

        /** The code of nine entries given as text. */
        std::string EncodeMatrix(const std::string& entries, const SourceLocation& where);

        /** The matrix of a code made by EncodeMatrix. */
        Matrix3 DecodeMatrix(const std::string& code, const SourceLocation& where);
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
