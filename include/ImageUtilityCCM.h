#ifndef OSTREL_IMAGE_UTILITY_CCM_H
#define OSTREL_IMAGE_UTILITY_CCM_H

#include <string>

#include "ImagePtr.h"
#include "OstrelDefs.h"
#include "OstrelPlatform.h"

namespace Ostrel
{
    /** What colour correction does: which built-in matrix, or a custom one, and how. */
    struct OSTREL_API CCMSettings
    {
        /** Microscopy, linear, IMX250 under 4649 K LED light, to sRGB; no custom matrix. */
        CCMSettings()
            : Application(OSTREL_CCM_APPLICATION_MICROSCOPY),
              Type(OSTREL_CCM_TYPE_LINEAR),
              Sensor(OSTREL_CCM_SENSOR_IMX250),
              ColorTemperature(OSTREL_CCM_COLOR_TEMP_LED_4649K),
              ColorSpace(OSTREL_CCM_COLOR_SPACE_SRGB),
              CustomCCMCode()
        {
        }

        /** What the built-in matrix is tuned for: natural colours, or stained samples. */
        CCMApplication Application;
        /**
         * Linear applies the matrix and clips each channel; advanced keeps the hue of colours
         * the matrix pushes out of range by moving them towards grey of the same luminance.
         */
        CCMType Type;
        /** The sensor whose built-in matrix is used. */
        CCMSensor Sensor;
        /** The light the scene is lit by, which the matrix balances to neutral. */
        CCMColorTemperature ColorTemperature;
        /** Off leaves the corrected values linear; sRGB encodes them with the sRGB curve. */
        CCMColorSpace ColorSpace;
        /**
         * A matrix of the user's own, as EncryptColorCorrectionMatrix makes it; when not
         * empty it replaces the built-in matrix (Application, Sensor and ColorTemperature are
         * then not used).
         */
        std::string CustomCCMCode;
    };

    /**
     * Colour correction of RGB and BGR images (8 to 16 bits, with or without alpha, and
     * 32-bit float) with a 3 x 3 matrix. The source is taken as linear sensor data; the
     * result has the source's pixel format. Bayer images are refused: demosaic them first
     * with ImageProcessor.
     *
     * The built-in matrices are Ostrel's own, made from a model rather than measured: a
     * white balance that takes the chosen light to neutral (the light's chromaticity from the
     * Planckian locus, or from daylight for the daylight and shade settings, adapted to D65),
     * times a per-sensor correction of colour crosstalk (stronger for smaller pixels), times
     * a saturation boost of 1.2 for microscopy and the H&E lights. The white of the chosen
     * light becomes neutral grey of the same green level. For exact colours, measure a chart
     * and give the matrix as CustomCCMCode. All methods are static.
     */
    class OSTREL_API ImageUtilityCCM
    {
      public:
        /**
         * A colour-corrected copy of an image.
         *
         * @param srcImage An RGB or BGR image.
         * @param settings Which matrix, and how it is applied.
         * @return The corrected image, in the source's pixel format.
         */
        static ImagePtr CreateColorCorrected(const ImagePtr& srcImage, const CCMSettings& settings);

        /**
         * Makes a colour-corrected copy of an image in a destination image.
         *
         * @param srcImage An RGB or BGR image.
         * @param destImage Receives the corrected image.
         * @param settings Which matrix, and how it is applied.
         */
        static void CreateColorCorrected(const ImagePtr& srcImage, ImagePtr& destImage, const CCMSettings& settings);

        /**
         * The name of an application ("Generic", "Microscopy").
         *
         * @param application The application.
         * @return Its name.
         */
        static std::string ApplicationToString(const CCMApplication& application);

        /**
         * The name of a kind of matrix ("Linear", "Advanced").
         *
         * @param type The kind.
         * @return Its name.
         */
        static std::string TypeToString(const CCMType& type);

        /**
         * The name of a sensor ("IMX250", ...).
         *
         * @param sensor The sensor.
         * @return Its name.
         */
        static std::string SensorToString(const CCMSensor& sensor);

        /**
         * The name of a light ("LED 4649K", ...).
         *
         * @param colorTemperature The light.
         * @return Its name.
         */
        static std::string ColorTemperatureToString(const CCMColorTemperature& colorTemperature);

        /**
         * The name of an output colour space ("Off", "sRGB").
         *
         * @param colorSpace The colour space.
         * @return Its name.
         */
        static std::string ColorSpaceToString(const CCMColorSpace& colorSpace);

        /**
         * The code of a custom matrix, for CCMSettings::CustomCCMCode. The code carries the
         * nine entries and a checksum, so that a mistyped code is refused instead of
         * correcting with a wrong matrix; it hides nothing (a colour matrix is no secret).
         *
         * @param ccmMatrixEntries The nine entries, row by row, separated by blanks or commas
         *     ("1.5 -0.3 -0.2 -0.2 1.4 -0.2 -0.1 -0.4 1.5").
         * @return The code.
         */
        static std::string EncryptColorCorrectionMatrix(const std::string& ccmMatrixEntries);
    };
} // namespace Ostrel

#endif
