// ImageUtilityCCM: colour correction of RGB and BGR images with a 3 x 3 matrix.

#include <cmath>

#include "ImageUtilityCCM.h"
#include "utility/CcmMatrix.h"
#include "utility/CcmTables.h"
#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        // Weights of red, green and blue in a colour's luminance; they add up to 1, so blending a
        // colour towards its own grey, as KeepHue does, leaves the luminance unchanged.
        constexpr double kLuminance[3] = {0.2126, 0.7152, 0.0722};

        /** The sRGB transfer curve of a linear value in 0 to 1. */
        inline double EncodeSrgb(double v)
        {
            // Values up to the threshold are scaled linearly, larger ones follow the power curve;
            // for instance 0.5 becomes 1.055 * 0.5^(1/2.4) - 0.055, about 0.735.
            return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        }

        /** Moves a colour towards the grey of its luminance until every channel lies in 0 to 1. */
        inline void KeepHue(double (&c)[3])
        {
            // The weighted sum gives the luminance that the grey keeps and that every channel is
            // pulled towards.
            const double y = kLuminance[0] * c[0] + kLuminance[1] * c[1] + kLuminance[2] * c[2];
            // When the luminance itself lies outside 0 to 1, no blend can reach that range while
            // keeping the luminance, so the result is plain black or plain white.
            if (y <= 0.0)
            {
                c[0] = c[1] = c[2] = 0.0;
                return;
            }
            if (y >= 1.0)
            {
                c[0] = c[1] = c[2] = 1.0;
                return;
            }
            // t is the share of each channel's distance from grey that survives; 1 leaves the
            // colour unchanged.
            double t = 1.0;
            // Each channel outside 0 to 1 asks for the t that puts it exactly on the bound, and
            // the smallest such t wins. For {1.5, 0.5, 0.2}, y is about 0.691 and t = 0.309 /
            // 0.809, about 0.382, which gives about {1.0, 0.618, 0.503}.
            for (double v : c)
            {
                if (v > 1.0)
                    t = std::fmin(t, (1.0 - y) / (v - y));
                else if (v < 0.0)
                    t = std::fmin(t, y / (y - v));
            }
            for (double& v : c)
                v = y + t * (v - y);
        }

        // Settings resolved once per call and read for every pixel: the matrix, whether hue is
        // kept before clamping, and whether the sRGB curve is applied.
        struct Correction
        {
            Matrix3 matrix;
            bool keepHue;
            bool srgb;
        };

        template <class T>
        void Correct(const ImagePixelView& view, const SampleLayout& layout, bool bgr, const Correction& correction,
                     const ImagePtr& result)
        {
            // Float samples are taken as 0 to 1, integer ones as 0 to the format's largest value.
            const double scale = layout.type == SampleType::F32 ? 1.0 : layout.absoluteMax;
            // Green always sits at channel 1; only red and blue swap places between RGB and BGR
            // layouts.
            const int red = bgr ? 2 : 0;
            const int blue = bgr ? 0 : 2;
            uint8_t* pixels = Pixels(result);
            const size_t stride = result->GetStride();
            for (size_t y = 0; y < view.height; ++y)
            {
                const uint8_t* in = RowOf(view, y);
                uint8_t* out = pixels + y * stride;
                // Input and result share one pixel format, so both pointers advance by the same
                // bytesPerPixel.
                for (size_t x = 0; x < view.width; ++x, in += layout.bytesPerPixel, out += layout.bytesPerPixel)
                {
                    // Samples are gathered in R, G, B order whatever the memory order, so one
                    // matrix serves both layouts.
                    const double rgb[3] = {LoadSample<T>(in + red * sizeof(T)) / scale,
                                           LoadSample<T>(in + sizeof(T)) / scale,
                                           LoadSample<T>(in + blue * sizeof(T)) / scale};
                    double c[3];
                    // Row i of the matrix gives output channel i as a weighted sum of the input's
                    // red, green and blue.
                    for (int i = 0; i < 3; ++i)
                        c[i] = correction.matrix.m[i][0] * rgb[0] + correction.matrix.m[i][1] * rgb[1] +
                               correction.matrix.m[i][2] * rgb[2];
                    // Hue is kept before the clamp, so the clamp below only catches rounding
                    // residue; without it, the clamp cuts each channel on its own and can shift
                    // the hue.
                    if (correction.keepHue)
                        KeepHue(c);
                    for (double& v : c)
                    {
                        // The clamp comes before the curve because std::pow of a negative base
                        // with a fractional exponent yields NaN.
                        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
                        if (correction.srgb)
                            v = EncodeSrgb(v);
                    }
                    // Results go back to the sample scale, with 0 and scale given to ToSample as
                    // its bounds, and are written in the layout's own channel order.
                    StoreSample<T>(out + red * sizeof(T), ToSample<T>(c[0] * scale, 0.0, scale));
                    StoreSample<T>(out + sizeof(T), ToSample<T>(c[1] * scale, 0.0, scale));
                    StoreSample<T>(out + blue * sizeof(T), ToSample<T>(c[2] * scale, 0.0, scale));
                    if (layout.channels == 4) // alpha passes unchanged
                        std::memcpy(out + 3 * sizeof(T), in + 3 * sizeof(T), sizeof(T));
                }
            }
        }

        ImagePtr ColorCorrected(const ImagePtr& srcImage, const CCMSettings& settings)
        {
            Correction correction;
            // The matrix is chosen first, so unusable settings raise before any image work starts.
            correction.matrix = ChooseMatrix(settings, OSTREL_HERE);
            // Both names are looked up only for their checks and the results are discarded;
            // otherwise an unknown Type or ColorSpace would silently count as neither advanced nor
            // sRGB.
            TypeName(settings.Type, OSTREL_HERE);             // refuses unknown values
            ColorSpaceName(settings.ColorSpace, OSTREL_HERE); // likewise
            correction.keepHue = settings.Type == OSTREL_CCM_TYPE_ADVANCED;
            correction.srgb = settings.ColorSpace == OSTREL_CCM_COLOR_SPACE_SRGB;
            const ImagePixelView view = SourceView(srcImage, "srcImage", OSTREL_HERE);
            SampleLayout layout;
            const std::string family = FormatFamily(view.pixelFormat);
            const bool known = DescribeSamples(view.pixelFormat, layout) &&
                               (family == "RGB" || family == "RGBa" || family == "BGR" || family == "BGRa");
            if (!known)
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      "Colour correction does not support " + FormatName(view.pixelFormat) +
                          ": it needs an RGB or BGR image (RGB8, BGR8, RGBa8, BGRa8, RGB16, RGB32f, ...). "
                          "Convert the image first with ImageProcessor.Convert (to RGB8, for instance).",
                      OSTREL_HERE);
            // The families accepted above all start with 'R' or 'B', so the first letter is enough
            // to tell the channel order.
            const bool bgr = family[0] == 'B';
            ImagePtr result = NewImage(view.width, view.height, view.pixelFormat);
            VisitSampleType(layout.type, [&](auto sample) {
                Correct<decltype(sample)>(view, layout, bgr, correction, result);
            });
            return result;
        }
    } // namespace

    ImagePtr ImageUtilityCCM::CreateColorCorrected(const ImagePtr& srcImage, const CCMSettings& settings)
    {
        return ColorCorrected(srcImage, settings);
    }

    // The destination is checked before any correction is computed, and the new image is handed to
    // it only once it is complete.
    void ImageUtilityCCM::CreateColorCorrected(const ImagePtr& srcImage, ImagePtr& destImage, const CCMSettings& settings)
    {
        RequireDestination(destImage, "destImage", OSTREL_HERE);
        Deliver(ColorCorrected(srcImage, settings), destImage, "destImage", OSTREL_HERE);
    }

    std::string ImageUtilityCCM::ApplicationToString(const CCMApplication& application)
    {
        return ApplicationName(application, OSTREL_HERE);
    }

    std::string ImageUtilityCCM::TypeToString(const CCMType& type)
    {
        return TypeName(type, OSTREL_HERE);
    }

    std::string ImageUtilityCCM::SensorToString(const CCMSensor& sensor)
    {
        // The sensor name comes from the same table that refuses unknown values.
        return SensorOf(sensor, OSTREL_HERE).name;
    }

    std::string ImageUtilityCCM::ColorTemperatureToString(const CCMColorTemperature& colorTemperature)
    {
        // The light's name comes from its table entry, so an unknown temperature is refused in the
        // same way.
        return LightOf(colorTemperature, OSTREL_HERE).name;
    }

    std::string ImageUtilityCCM::ColorSpaceToString(const CCMColorSpace& colorSpace)
    {
        return ColorSpaceName(colorSpace, OSTREL_HERE);
    }

    std::string ImageUtilityCCM::EncryptColorCorrectionMatrix(const std::string& ccmMatrixEntries)
    {
        return EncodeMatrix(ccmMatrixEntries, OSTREL_HERE);
    }
} // namespace Ostrel
