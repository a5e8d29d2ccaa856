// ImageUtilityStereo::FilterSpeckles: small patches of similar disparity that stand apart
// from their surroundings are mismatches of the stereo matcher; they are made invalid.

#include <cmath>
#include <cstring>
#include <vector>

#include "ImageUtilityStereo.h"
#include "utility/Samples.h"
#include "utility/StereoGeometry.h"
#include "utility/UtilityImages.h"

namespace Ostrel
{
    namespace
    {
        using namespace UtilityInternal;

        // Validated filter settings: a patch size limit in pixels, a neighbour difference limit in
        // raw sample units, and the sample value that marks invalid pixels.
        struct SpeckleSettings
        {
            size_t maxSize;
            double maxDifference; // in samples
            uint16_t invalid;
        };

        SpeckleSettings CheckSettings(int maxSpeckleSize, int speckleThreshold, float disparityScaleFactor,
                                      float invalidDataValue)
        {
            // Checked before the casts below, which would otherwise turn negatives into huge
            // sizes.
            if (maxSpeckleSize < 0 || speckleThreshold < 0)
                Raise(OSTREL_ERR_STEREO_SPECKLE_FILTER,
                      "maxSpeckleSize and speckleThreshold must not be negative (they are " +
                          std::to_string(maxSpeckleSize) + " and " + std::to_string(speckleThreshold) + ").",
                      OSTREL_HERE);
            // NaN fails both tests; zero and negatives are refused because the factor is a
            // divisor.
            if (!std::isfinite(disparityScaleFactor) || !(disparityScaleFactor > 0.0f))
                Raise(OSTREL_ERR_STEREO_SPECKLE_FILTER,
                      "disparityScaleFactor must be a number above 0, not " + std::to_string(disparityScaleFactor) + ".",
                      OSTREL_HERE);
            // Rounded first so that 0.4 counts as 0; NaN fails the range test because every
            // comparison with it is false.
            const double invalid = std::round(static_cast<double>(invalidDataValue));
            if (!(invalid >= 0.0 && invalid <= 65535.0))
                Raise(OSTREL_ERR_STEREO_SPECKLE_FILTER,
                      "invalidDataValue must be a sample value of a disparity image, 0 to 65535, not " +
                          std::to_string(invalidDataValue) + ".",
                      OSTREL_HERE);
            // The threshold is divided by the scale to give a limit in stored samples: threshold 2
            // with scale 0.0625 allows neighbours up to 32 apart.
            return {static_cast<size_t>(maxSpeckleSize), speckleThreshold / static_cast<double>(disparityScaleFactor),
                    static_cast<uint16_t>(invalid)};
        }

        /**
         * Rows of samples, filtered in place: every patch of valid pixels (four-connected,
         * neighbours at most maxDifference apart) with at most maxSize pixels becomes invalid.
         */
        void Filter(std::vector<uint16_t>& samples, size_t width, size_t height, const SpeckleSettings& settings)
        {
            // No patch can have at most zero pixels, so nothing would change.
            if (settings.maxSize == 0)
                return;
            // One flag per sample, so each valid pixel is explored once and belongs to exactly one
            // patch.
            std::vector<uint8_t> visited(samples.size(), 0);
            std::vector<size_t> patch;
            std::vector<size_t> pending;
            // Compares a neighbour with the current pixel, not the patch's first one, so a gradual
            // slope such as 10, 12, 14 with limit 2 forms one patch.
            const auto close = [&](size_t a, size_t b) {
                return samples[b] != settings.invalid &&
                       std::fabs(static_cast<double>(samples[a]) - samples[b]) <= settings.maxDifference;
            };
            // Row-major scan; each unvisited valid sample starts a new patch.
            for (size_t start = 0; start < samples.size(); ++start)
            {
                if (visited[start] || samples[start] == settings.invalid)
                    continue;
                patch.clear();
                // An explicit stack instead of recursion, so a large patch cannot exhaust the call
                // stack.
                pending.assign(1, start);
                visited[start] = 1;
                while (!pending.empty())
                {
                    const size_t at = pending.back();
                    pending.pop_back();
                    patch.push_back(at);
                    const size_t x = at % width, y = at / width;
                    // A neighbour outside the image is replaced by the pixel itself, which the
                    // next != at test below skips.
                    const size_t neighbours[4] = {x > 0 ? at - 1 : at, x + 1 < width ? at + 1 : at,
                                                  y > 0 ? at - width : at, y + 1 < height ? at + width : at};
                    for (size_t next : neighbours)
                        if (next != at && !visited[next] && close(at, next))
                        {
                            visited[next] = 1;
                            pending.push_back(next);
                        }
                }
                // Inclusive limit: with maxSize 100, a 100-pixel patch is invalidated and a
                // 101-pixel one is kept. Its pixels stay marked visited, so later patches never
                // take them up again.
                if (patch.size() <= settings.maxSize)
                    for (size_t at : patch)
                        samples[at] = settings.invalid;
            }
        }

        /** The filtered samples of a disparity image, in rows without padding. */
        std::vector<uint16_t> FilteredSamples(const ImagePixelView& view, const SpeckleSettings& settings)
        {
            // Copied into rows without padding, so index y * width + x addresses pixel (x, y)
            // whatever the image's stride.
            std::vector<uint16_t> samples(view.width * view.height);
            for (size_t v = 0; v < view.height; ++v)
                std::memcpy(&samples[v * view.width], RowOf(view, v), view.width * sizeof(uint16_t));
            Filter(samples, view.width, view.height, settings);
            return samples;
        }

        ImagePtr Filtered(const ImagePtr& disparityImage, int maxSpeckleSize, int speckleThreshold,
                          float disparityScaleFactor, float invalidDataValue)
        {
            const SpeckleSettings settings =
                CheckSettings(maxSpeckleSize, speckleThreshold, disparityScaleFactor, invalidDataValue);
            const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
            const std::vector<uint16_t> samples = FilteredSamples(view, settings);
            // Same size and format as the input; rows are written at the result's own stride.
            ImagePtr result = NewImage(view.width, view.height, view.pixelFormat);
            uint8_t* pixels = Pixels(result);
            for (size_t v = 0; v < view.height; ++v)
                std::memcpy(pixels + v * result->GetStride(), &samples[v * view.width], view.width * sizeof(uint16_t));
            return result;
        }
    } // namespace

    ImagePtr ImageUtilityStereo::FilterSpeckles(const ImagePtr& disparityImage, int maxSpeckleSize, int speckleThreshold,
                                                float disparityScaleFactor, float invalidDataValue)
    {
        return Filtered(disparityImage, maxSpeckleSize, speckleThreshold, disparityScaleFactor, invalidDataValue);
    }

    void ImageUtilityStereo::FilterSpecklesFromImage(ImagePtr& disparityImage, int maxSpeckleSize, int speckleThreshold,
                                                     float disparityScaleFactor, float invalidDataValue)
    {
        // Filtered apart and written back into the image's own buffer (caller memory included),
        // which the view keeps alive meanwhile.
        const SpeckleSettings settings =
            CheckSettings(maxSpeckleSize, speckleThreshold, disparityScaleFactor, invalidDataValue);
        // The settings are checked before the image is touched, so bad settings leave the image
        // unchanged.
        const ImagePixelView view = DisparityView(disparityImage, OSTREL_HERE);
        const std::vector<uint16_t> samples = FilteredSamples(view, settings);
        uint8_t* pixels = static_cast<uint8_t*>(const_cast<void*>(view.data));
        // Rows go back at the view's stride, so only the first width samples of each row are
        // written and any padding is left as it was.
        for (size_t v = 0; v < view.height; ++v)
            std::memcpy(pixels + v * view.stride, &samples[v * view.width], view.width * sizeof(uint16_t));
    }
} // namespace Ostrel
