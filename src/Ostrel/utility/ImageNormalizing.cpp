// ImageUtility::CreateNormalized: a linear stretch of every sample from a source range onto
// a target range, into the same or another pixel format of the same layout.

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "ImageUtility.h"
#include "utility/Samples.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        struct Range
        {
            double low;
            double high;
        };

        /** The limits of a format's samples; float samples count as 0 to 1. */
        Range FullRange(const SampleLayout& layout)
        {
            // Float samples have no format limits, so 0 to 1 stands for their full range.
            if (layout.type == SampleType::F32)
                return {0.0, 1.0};
            return {layout.absoluteMin, layout.absoluteMax};
        }

        template <class T>
        Range DataRange(const ImagePixelView& view, const SampleLayout& layout)
        {
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            // Every channel of a pixel is scanned, so a colour image gets one range across all of
            // its channels.
            const size_t count = view.width * layout.channels;
            for (size_t y = 0; y < view.height; ++y)
            {
                const uint8_t* row = RowOf(view, y);
                for (size_t i = 0; i < count; ++i)
                {
                    const double value = LoadSample<T>(row + i * sizeof(T));
                    if (value < low)
                        low = value;
                    if (value > high)
                        high = value;
                }
            }
            // NaN never passes either comparison, so without this guard low would stay at infinity
            // and high at minus infinity.
            if (low > high) // an image of no samples, or only NaN
                return {0.0, 0.0};
            return {low, high};
        }

        Range SourceRange(const ImagePixelView& view, const SampleLayout& layout, SourceDataRange srcDataRange)
        {
            const Range absolute = FullRange(layout);
            // The absolute choice returns before scanning, so only the three data-based choices
            // cost a pass over the image.
            if (srcDataRange == OSTREL_SOURCE_DATA_RANGE_ABSOLUTE_DATA_RANGE)
                return absolute;
            const Range data = VisitSampleType(layout.type, [&](auto sample) {
                return DataRange<decltype(sample)>(view, layout);
            });
            switch (srcDataRange)
            {
            case OSTREL_SOURCE_DATA_RANGE_IMAGE_DATA_RANGE:
                return data;
            case OSTREL_SOURCE_DATA_RANGE_IMAGE_MIN_ABSOLUTE_MAX:
                return {data.low, absolute.high};
            // Values above the last constant are refused in Normalize, and the absolute choice
            // returned earlier, so only ABSOLUTE_MIN_IMAGE_MAX reaches this branch.
            default: // OSTREL_SOURCE_DATA_RANGE_ABSOLUTE_MIN_IMAGE_MAX
                return {absolute.low, data.high};
            }
        }

        template <class In, class Out>
        void Stretch(
            const ImagePixelView& view, const SampleLayout& in, const ImagePtr& result, const SampleLayout& out,
            Range from, Range to)
        {
            const double span = from.high - from.low;
            // A zero source span sends every sample to to.low. Otherwise it is a plain linear map:
            // from {10, 20} to {0, 255} gives a scale of 25.5, so 14 becomes 102.
            const double scale = span == 0.0 ? 0.0 : (to.high - to.low) / span;
            const auto map = [&](double value) {
                return ToSample<Out>(to.low + (value - from.low) * scale, out.absoluteMin, out.absoluteMax);
            };
            const size_t count = view.width * in.channels;
            uint8_t* pixels = Pixels(result);
            const size_t stride = result->GetStride();
            // Integer samples of 8 or 16 bits take few values: each is mapped once, into a table.
            constexpr bool tabled = std::is_integral<In>::value && sizeof(In) <= 2;
            // The table holds 256 entries for 8-bit input and 65536 for 16-bit input; for wider or
            // float input it stays empty and each sample is mapped directly.
            std::vector<Out> table(tabled ? size_t(1) << (8 * sizeof(In)) : 0);
            // Subtracting the type's lowest value turns signed samples into table indices; for
            // int8, -128 becomes index 0.
            const double lowest = static_cast<double>(std::numeric_limits<In>::lowest());
            for (size_t i = 0; i < table.size(); ++i)
                table[i] = map(lowest + static_cast<double>(i));
            for (size_t y = 0; y < view.height; ++y)
            {
                const uint8_t* source = RowOf(view, y);
                uint8_t* target = pixels + y * stride;
                for (size_t i = 0; i < count; ++i)
                {
                    const In value = LoadSample<In>(source + i * sizeof(In));
                    const Out mapped = tabled ? table[static_cast<size_t>(static_cast<double>(value) - lowest)]
                                              : map(static_cast<double>(value));
                    StoreSample<Out>(target + i * sizeof(Out), mapped);
                }
            }
        }

        ImagePtr Normalize(
            const ImagePtr& srcImage, const double* min, const double* max, PixelFormatEnums destFormat,
            SourceDataRange srcDataRange)
        {
            // The cast to unsigned turns a negative value into a huge one, so this one comparison
            // refuses values below 0 as well as above 3.
            if (static_cast<unsigned>(srcDataRange) > static_cast<unsigned>(OSTREL_SOURCE_DATA_RANGE_ABSOLUTE_MIN_IMAGE_MAX))
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "Source data range " + std::to_string(static_cast<int>(srcDataRange)) +
                          " is unknown; use one of the OSTREL_SOURCE_DATA_RANGE_ constants (0 to 3).",
                      OSTREL_HERE);
            // Only the limits actually given are checked; the overloads without limits pass null
            // pointers.
            if ((min && !std::isfinite(*min)) || (max && !std::isfinite(*max)))
                Raise(OSTREL_ERR_INVALID_PARAMETER, "min and max must be finite numbers.", OSTREL_HERE);
            const ImagePixelView view = SourceView(srcImage, "srcImage", OSTREL_HERE);
            const SampleLayout in = RequireUnpacked(view.pixelFormat, "Normalising", OSTREL_HERE);
            // An unknown destination format here means keeping the source's format; the public
            // overloads refuse it themselves before this point.
            if (destFormat == UNKNOWN_PIXELFORMAT)
                destFormat = view.pixelFormat;
            SampleLayout out;
            // Only the sample type may change: the channel count, mosaic pattern and format family
            // must all match the source.
            if (!DescribeSamples(destFormat, out) || out.channels != in.channels || out.pattern != in.pattern ||
                FormatFamily(destFormat) != FormatFamily(view.pixelFormat))
                Raise(OSTREL_ERR_IM_NOT_SUPPORTED,
                      "Normalising cannot make " + FormatName(destFormat) + " from " + FormatName(view.pixelFormat) +
                          ": it keeps the layout of the pixels and changes only their range (" +
                          FormatFamily(view.pixelFormat) +
                          " to another sample size). Convert the image with ImageProcessor.Convert for other layouts.",
                      OSTREL_HERE);
            const Range from = SourceRange(view, in, srcDataRange);
            Range to = FullRange(out);
            // Explicit limits replace the destination format's full range only when both are
            // given. A min above max gives a negative scale in Stretch and so inverts the values.
            if (min && max)
                to = {*min, *max};
            ImagePtr result = NewImage(view.width, view.height, destFormat);
            // The nested visits resolve the input and output sample types separately, so every
            // pairing is covered by one Stretch template.
            VisitSampleType(in.type, [&](auto inSample) {
                VisitSampleType(out.type, [&](auto outSample) {
                    Stretch<decltype(inSample), decltype(outSample)>(view, in, result, out, from, to);
                });
            });
            return result;
        }

        /** The format a destination asks for: its own when normalising can make it, else none. */
        PixelFormatEnums DestinationFormat(const ImagePtr& destImage)
        {
            SampleLayout layout;
            const PixelFormatEnums format = destImage->GetPixelFormat();
            // Any format that DescribeSamples knows is accepted here; whether its layout matches
            // the source is decided in ChooseFormat.
            return DescribeSamples(format, layout) ? format : UNKNOWN_PIXELFORMAT;
        }

        /** Keeps the destination's format when it is of the source's layout, else the source's. */
        PixelFormatEnums ChooseFormat(const ImagePtr& srcImage, const ImagePtr& destImage)
        {
            const PixelFormatEnums wanted = DestinationFormat(destImage);
            // An invalid source is not reported here; returning UNKNOWN lets Normalize fall back,
            // and its SourceView call raises the proper error.
            if (wanted == UNKNOWN_PIXELFORMAT || !srcImage.IsValid())
                return UNKNOWN_PIXELFORMAT;
            SampleLayout in;
            SampleLayout out;
            const PixelFormatEnums source = srcImage->GetPixelFormat();
            if (!DescribeSamples(source, in) || !DescribeSamples(wanted, out))
                return UNKNOWN_PIXELFORMAT;
            const bool sameLayout =
                in.channels == out.channels && in.pattern == out.pattern && FormatFamily(source) == FormatFamily(wanted);
            // UNKNOWN makes Normalize keep the source's format, so a destination of another layout
            // receives an image in the source's format.
            return sameLayout ? wanted : UNKNOWN_PIXELFORMAT;
        }
    } // namespace

    ImagePtr ImageUtility::CreateNormalized(
        const ImagePtr& srcImage, PixelFormatEnums destPixelFormat, SourceDataRange srcDataRange)
    {
        // Normalize would take UNKNOWN as "keep the source's format", so an explicit request for
        // it is refused here instead.
        if (destPixelFormat == UNKNOWN_PIXELFORMAT)
            Raise(OSTREL_ERR_IM_NOT_SUPPORTED, "Normalising cannot make an unknown pixel format.", OSTREL_HERE);
        return Normalize(srcImage, nullptr, nullptr, destPixelFormat, srcDataRange);
    }

    ImagePtr ImageUtility::CreateNormalized(const ImagePtr& srcImage, double min, double max, SourceDataRange srcDataRange)
    {
        // No destination format is named, so the result keeps the source's format and the target
        // range is min to max.
        return Normalize(srcImage, &min, &max, UNKNOWN_PIXELFORMAT, srcDataRange);
    }

    ImagePtr ImageUtility::CreateNormalized(
        const ImagePtr& srcImage, double min, double max, PixelFormatEnums destPixelFormat, SourceDataRange srcDataRange)
    {
        if (destPixelFormat == UNKNOWN_PIXELFORMAT)
            Raise(OSTREL_ERR_IM_NOT_SUPPORTED, "Normalising cannot make an unknown pixel format.", OSTREL_HERE);
        return Normalize(srcImage, &min, &max, destPixelFormat, srcDataRange);
    }

    // The destination keeps its own pixel format when that format has the source's layout;
    // otherwise the result takes the source's format.
    void ImageUtility::CreateNormalized(const ImagePtr& srcImage, ImagePtr& destImage, SourceDataRange srcDataRange)
    {
        RequireDestination(destImage, "destImage", OSTREL_HERE);
        Deliver(Normalize(srcImage, nullptr, nullptr, ChooseFormat(srcImage, destImage), srcDataRange), destImage,
                "destImage", OSTREL_HERE);
    }

    void ImageUtility::CreateNormalized(
        const ImagePtr& srcImage, ImagePtr& destImage, double min, double max, SourceDataRange srcDataRange)
    {
        RequireDestination(destImage, "destImage", OSTREL_HERE);
        Deliver(Normalize(srcImage, &min, &max, ChooseFormat(srcImage, destImage), srcDataRange), destImage,
                "destImage", OSTREL_HERE);
    }
} // namespace Ostrel
