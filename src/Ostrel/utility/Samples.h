#ifndef OSTREL_UTILITY_SAMPLES_H
#define OSTREL_UTILITY_SAMPLES_H

// Typed access to the samples of unpacked pixel formats, where every sample takes whole
// bytes and every pixel has all its channels (Mono, RGB, BGR with or without alpha, Bayer and
// polarised mosaics of whole bytes, Coord3D of one type). The utilities compute on these;
// packed and sub-sampled formats are the image processor's to convert first.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "CameraDefs.h"
#include "Interface/IImage.h"
#include "OstrelDefs.h"
#include "PixelFormatTable.h"
#include "core/SourceLocation.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        enum class SampleType
        {
            U8,
            S8,
            U16,
            S16,
            F32
        };

        /** How the samples of an unpacked format lie. */
        struct SampleLayout
        {
            SampleType type = SampleType::U8;
            size_t channels = 0;
            size_t bytesPerSample = 0;
            size_t bytesPerPixel = 0;
            double absoluteMin = 0.0; // the smallest and largest value a sample may hold
            double absoluteMax = 0.0;
            PixelFormatTable::Pattern pattern = PixelFormatTable::Pattern::None;
        };

        /**
         * The family of a format: its name without the sample size (Mono8 and Mono16s are
         * Mono, BayerRG12 is BayerRG, RGBa32f is RGBa).
         */
        std::string FormatFamily(PixelFormatEnums format);

        /** The layout of a format; false for packed, planar, sub-sampled, compressed and unknown ones. */
        bool DescribeSamples(PixelFormatEnums format, SampleLayout& layout);

        /**
         * The layout of a format that an operation needs unpacked.
         *
         * @param operation What refuses it ("Scaling", ...), for the message.
         * @throws Exception OSTREL_ERR_IM_NOT_SUPPORTED naming the format otherwise.
         */
        SampleLayout RequireUnpacked(PixelFormatEnums format, const char* operation, const SourceLocation& where);

        /** Calls f with a value of the C++ type of a sample type (the value itself means nothing). */
        template <class F>
        decltype(auto) VisitSampleType(SampleType type, F&& f)
        {
            switch (type)
            {
            case SampleType::S8:
                return f(int8_t());
            case SampleType::U16:
                return f(uint16_t());
            case SampleType::S16:
                return f(int16_t());
            case SampleType::F32:
                return f(float());
            case SampleType::U8:
            default:
                return f(uint8_t());
            }
        }

        /** The sample at p; memcpy, since rows of caller memory need not be aligned. */
        template <class T>
        inline T LoadSample(const uint8_t* p)
        {
            T value;
            std::memcpy(&value, p, sizeof(T));
            return value;
        }

        template <class T>
        inline void StoreSample(uint8_t* p, T value)
        {
            std::memcpy(p, &value, sizeof(T));
        }

        /**
         * A value as a sample of type T within low to high: rounded to the nearest integer for
         * integer types, NaN as low.
         */
        template <class T>
        inline T ToSample(double value, double low, double high)
        {
            if (!(value >= low)) // also NaN
                value = low;
            else if (value > high)
                value = high;
            if (std::is_floating_point<T>::value)
                return static_cast<T>(value);
            return static_cast<T>(std::lround(value));
        }
    } // namespace UtilityInternal
} // namespace Ostrel

#endif
