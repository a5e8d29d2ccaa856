// ImageUtilityHeatmap: single-channel images as RGB8 false colour, and the settings kept for
// CreateHeatmap without explicit ones.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "ImageUtilityHeatmap.h"
#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        // Stop colours are kept on a 0 to 255 scale as doubles, so interpolation between stops is
        // not truncated.
        struct Rgb
        {
            double r, g, b;
        };

        // The colour stops, in the order the gradient runs, indexed by HeatmapColor - 1.
        constexpr Rgb kStops[] = {
            {0, 0, 0},       // black
            {0, 0, 255},     // blue
            {0, 255, 255},   // cyan
            {0, 255, 0},     // green
            {255, 255, 0},   // yellow
            {255, 0, 0},     // red
            {255, 255, 255}, // white
        };

        // Process-wide defaults for CreateHeatmap overloads without explicit settings, every
        // access made under the mutex. Any pair of equal low and high values, not only 0 and 0,
        // selects an automatic range in Heatmap.
        struct Settings
        {
            std::mutex mutex;
            unsigned int low = 0;
            unsigned int high = 0; // an empty range: the pixel format's full range
            HeatmapColor lowColor = OSTREL_HEATMAP_COLOR_BLUE;
            HeatmapColor highColor = OSTREL_HEATMAP_COLOR_RED;
        };

        // The settings are created on first use, and the initialisation of the function-local
        // static is thread-safe. The object is never deleted, so the mutex still exists during
        // static destruction at exit.
        Settings& Kept()
        {
            static Settings* settings = new Settings; // outlives every caller, also at exit
            return *settings;
        }

        // Colours 1 to 7 map to kStops indices 0 to 6, so this check keeps every gradient lookup
        // inside the table.
        void RequireColor(HeatmapColor color, const char* what, const SourceLocation& where)
        {
            if (color < OSTREL_HEATMAP_COLOR_BLACK || color > OSTREL_HEATMAP_COLOR_WHITE)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      std::string(what) + " " + std::to_string(static_cast<int>(color)) +
                          " is no heat-map colour; use OSTREL_HEATMAP_COLOR_BLACK (1) to OSTREL_HEATMAP_COLOR_WHITE (7).",
                      where);
        }

        /** The colours from the low colour to the high one through the stops between them. */
        class Gradient
        {
          public:
            // The constructor stores the low colour's stop index, the number of stretches between
            // the two colours, and whether the gradient runs up or down the table. The default
            // blue to red gives first 1, steps 4, direction +1.
            Gradient(HeatmapColor lowColor, HeatmapColor highColor)
                : m_first(static_cast<int>(lowColor) - 1),
                  m_steps(std::abs(static_cast<int>(highColor) - static_cast<int>(lowColor))),
                  m_direction(highColor >= lowColor ? 1 : -1)
            {
            }

            /** The colour at t, 0 to 1, each stretch between two stops the same share. */
            void Colour(double t, uint8_t* rgb) const
            {
                const Rgb* a = &kStops[m_first];
                const Rgb* b = a;
                double within = 0.0;
                // Equal colours give zero steps, so a and b stay on one stop and every t paints
                // that colour.
                if (m_steps > 0)
                {
                    // Trace for blue to red at t = 0.6: position 2.4, stretch 2, within 0.4, a is
                    // green (0,255,0) and b is yellow (255,255,0), giving (102,255,0).
                    const double position = t * m_steps;
                    int stretch = static_cast<int>(position);
                    // At t = 1 the position equals m_steps; clamping to the last stretch with
                    // within = 1 lands exactly on the high colour instead of reading past it.
                    if (stretch >= m_steps)
                        stretch = m_steps - 1;
                    within = position - stretch;
                    // With direction -1 the walk goes down the table, so red to blue passes
                    // through yellow, green and cyan in reverse.
                    a = &kStops[m_first + m_direction * stretch];
                    b = &kStops[m_first + m_direction * (stretch + 1)];
                }
                // Interpolated values stay within 0 to 255, so the rounded results fit in a byte.
                rgb[0] = static_cast<uint8_t>(std::lround(a->r + (b->r - a->r) * within));
                rgb[1] = static_cast<uint8_t>(std::lround(a->g + (b->g - a->g) * within));
                rgb[2] = static_cast<uint8_t>(std::lround(a->b + (b->b - a->b) * within));
            }

          private:
            int m_first;
            int m_steps;
            int m_direction;
        };

        // Used only for float images, and reads one sample per pixel because Heatmap admits
        // single-channel formats only.
        template <class T>
        void DataLimits(const ImagePixelView& view, double& low, double& high)
        {
            low = std::numeric_limits<double>::infinity();
            high = -low;
            for (size_t y = 0; y < view.height; ++y)
            {
                const uint8_t* row = RowOf(view, y);
                for (size_t x = 0; x < view.width; ++x)
                {
                    const double value = LoadSample<T>(row + x * sizeof(T));
                    // Comparisons with NaN are false, so NaN samples never move either limit.
                    low = value < low ? value : low;
                    high = value > high ? value : high;
                }
            }
            // An empty image or an all-NaN one leaves low above high; both then become 0.
            if (low > high)
                low = high = 0.0;
        }

        template <class T>
        void Paint(
            const ImagePixelView& view, uint8_t* out, size_t outStride, double low, double high,
            const Gradient& gradient, bool checkInvalid, double invalid)
        {
            const double span = high - low;
            for (size_t y = 0; y < view.height; ++y)
            {
                const uint8_t* row = RowOf(view, y);
                uint8_t* target = out + y * outStride;
                for (size_t x = 0; x < view.width; ++x, target += 3)
                {
                    const double value = LoadSample<T>(row + x * sizeof(T));
                    // The invalid value is compared exactly, and matching pixels are painted black
                    // whatever the gradient.
                    if (checkInvalid && value == invalid)
                    {
                        target[0] = target[1] = target[2] = 0;
                        continue;
                    }
                    // A zero span, such as float data of one value, paints values at or above high
                    // with the high colour and the rest with the low one. A low above high gives a
                    // negative span and runs the gradient backwards over the values.
                    double t = span == 0.0 ? (value >= high ? 1.0 : 0.0) : (value - low) / span;
                    // Writing the test as not greater than 0 sends negative t and NaN alike to the
                    // low colour.
                    if (!(t > 0.0)) // also NaN
                        t = 0.0;
                    else if (t > 1.0)
                        t = 1.0;
                    gradient.Colour(t, target);
                }
            }
        }

        ImagePtr Heatmap(
            const ImagePtr& srcImage, double low, double high, HeatmapColor lowColor, HeatmapColor highColor,
            bool checkInvalid, double invalid)
        {
            RequireColor(lowColor, "lowColor", OSTREL_HERE);
            RequireColor(highColor, "highColor", OSTREL_HERE);
            // The float arguments of the explicit overload can be infinite or NaN; rejecting them
            // here keeps the span and t computations finite.
            if (!std::isfinite(low) || !std::isfinite(high))
                Raise(OSTREL_ERR_INVALID_PARAMETER, "The heat-map range must be finite numbers.", OSTREL_HERE);
            const ImagePixelView view = SourceView(srcImage, "srcImage", OSTREL_HERE);
            SampleLayout layout;
            // A mosaic pattern is refused as well as more than one channel, since Paint treats
            // every sample as one pixel.
            if (!DescribeSamples(view.pixelFormat, layout) || layout.channels != 1 ||
                layout.pattern != PixelFormatTable::Pattern::None)
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      "A heat map cannot be made of " + FormatName(view.pixelFormat) +
                          ": it needs an image of one channel whose samples are whole bytes (Mono8, Mono16, Mono32f, "
                          "Coord3D_C16, ...). Convert the image first with ImageProcessor.Convert.",
                      OSTREL_HERE);
            // Equal limits ask for an automatic range: float images take the limits of their data,
            // integer ones the full range of their format.
            if (low == high)
            {
                if (layout.type == SampleType::F32)
                    DataLimits<float>(view, low, high);
                else
                {
                    low = layout.absoluteMin;
                    high = layout.absoluteMax;
                }
            }
            const Gradient gradient(lowColor, highColor);
            // The output is always RGB8, which matches the three-byte step of the target pointer
            // in Paint.
            ImagePtr result = NewImage(view.width, view.height, PixelFormat_RGB8);
            uint8_t* out = Pixels(result);
            const size_t stride = result->GetStride();
            VisitSampleType(layout.type, [&](auto sample) {
                Paint<decltype(sample)>(view, out, stride, low, high, gradient, checkInvalid, invalid);
            });
            return result;
        }

        // The four settings are copied under the lock and the lock is released before painting, so
        // setters never wait on image work and the range and colours used always come from the
        // same moment.
        ImagePtr HeatmapWithKeptSettings(const ImagePtr& srcImage)
        {
            Settings& kept = Kept();
            unsigned int low, high;
            HeatmapColor lowColor, highColor;
            {
                std::lock_guard<std::mutex> lock(kept.mutex);
                low = kept.low;
                high = kept.high;
                lowColor = kept.lowColor;
                highColor = kept.highColor;
            }
            return Heatmap(srcImage, low, high, lowColor, highColor, false, 0.0);
        }
    } // namespace

    ImagePtr ImageUtilityHeatmap::CreateHeatmap(const ImagePtr& srcImage)
    {
        return HeatmapWithKeptSettings(srcImage);
    }

    // The float limits and the unsigned invalid value are widened to double, so for float images
    // only whole non-negative values can be marked invalid.
    ImagePtr ImageUtilityHeatmap::CreateHeatmap(
        const ImagePtr& srcImage, float min, float max, HeatmapColor lowColor, HeatmapColor highColor,
        bool doCheckInvalidVal, unsigned int invalidVal)
    {
        return Heatmap(srcImage, min, max, lowColor, highColor, doCheckInvalidVal, invalidVal);
    }

    void ImageUtilityHeatmap::CreateHeatmap(const ImagePtr& srcImage, ImagePtr& destImage)
    {
        RequireDestination(destImage, "destImage", OSTREL_HERE);
        Deliver(HeatmapWithKeptSettings(srcImage), destImage, "destImage", OSTREL_HERE);
    }

    // No order is enforced: equal values select the automatic range, and a low above a high
    // reverses the gradient.
    void ImageUtilityHeatmap::SetHeatmapRange(unsigned int newLowValue, unsigned int newHighValue)
    {
        Settings& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.low = newLowValue;
        kept.high = newHighValue;
    }

    // Both colours are validated before the lock is taken, so a bad pair leaves the kept gradient
    // unchanged.
    void ImageUtilityHeatmap::SetHeatmapColorGradient(HeatmapColor newLowColor, HeatmapColor newHighColor)
    {
        RequireColor(newLowColor, "newLowColor", OSTREL_HERE);
        RequireColor(newHighColor, "newHighColor", OSTREL_HERE);
        Settings& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.lowColor = newLowColor;
        kept.highColor = newHighColor;
    }

    void ImageUtilityHeatmap::GetHeatmapRange(unsigned int& currentLowValue, unsigned int& currentHighValue)
    {
        Settings& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        currentLowValue = kept.low;
        currentHighValue = kept.high;
    }

    void ImageUtilityHeatmap::GetHeatmapColorGradient(HeatmapColor& currentLowColor, HeatmapColor& currentHighColor)
    {
        Settings& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        currentLowColor = kept.lowColor;
        currentHighColor = kept.highColor;
    }
} // namespace Ostrel
