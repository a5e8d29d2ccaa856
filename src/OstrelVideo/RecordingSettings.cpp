/*
 * Turns the three option records into one RecordingSettings, refusing any out-of-range field with
 * OSTREL_ERR_INVALID_PARAMETER and a message naming the record, the field and the values it may
 * take. Each CheckOptions checks its own fields first, then hands the rate and size to
 * CheckCommon, which builds the settings and sets the codec. The frame rate is kept as an exact
 * fraction of the shortest decimal that reads back as the caller's float. CheckVideoSize and
 * CheckFileName are also called on their own, for the first image's size and when a file is
 * opened.
 */
#include "RecordingSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "VideoError.h"

namespace Ostrel
{
    namespace Video
    {
        namespace
        {
            [[noreturn]] void Refuse(const std::string& message)
            {
                ThrowVideoError(OSTREL_ERR_INVALID_PARAMETER, message);
            }

            // A float as the caller would write it: 29.97, not 29.969999.
            std::string ShortNumber(float value)
            {
                char text[32];
                // Tries 1 to 9 significant digits and keeps the first that reads back as the same
                // float; nine always suffice for a float. For 29.97f, "3e+01", "30" and "30" read
                // back as 30, and "29.97" is the first match.
                for (int digits = 1; digits <= 9; ++digits)
                {
                    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
                    // NaN never compares equal to itself, so the isnan test ends the loop on its
                    // first pass.
                    if (std::strtof(text, nullptr) == value || std::isnan(value))
                    {
                        break;
                    }
                }
                return text;
            }

            // Playback rates outside these are no rates any player honours; the lower bound
            // also keeps a frame's duration a fraction that fits in a file.
            constexpr float MinFrameRate = 0.001f;
            constexpr float MaxFrameRate = 100000.0f;

            RecordingSettings CheckCommon(
                const char* record, VideoCodec codec, float frameRate, unsigned int width, unsigned int height)
            {
                // Written as negated comparisons so that NaN, which fails both, is refused as
                // well.
                if (!(frameRate >= MinFrameRate) || !(frameRate <= MaxFrameRate))
                {
                    Refuse(std::string(record) + ".frameRate is " + ShortNumber(frameRate) +
                           ": it goes from 0.001 to 100000 frames per second.");
                }
                // One side 0 and the other not is refused; both 0 records images at their own
                // size, and both set scales them.
                if ((width == 0) != (height == 0))
                {
                    Refuse(std::string(record) + " sets " + (width == 0 ? "height" : "width") +
                           " but not " + (width == 0 ? "width" : "height") +
                           ": set both to scale every image to that size, or leave both 0 to record "
                           "the images at their own size.");
                }
                RecordingSettings settings;
                settings.codec = codec;
                settings.frameRate = FrameRateFraction(frameRate);
                settings.width = width;
                settings.height = height;
                // Width and height are both zero or both nonzero here, so width alone decides.
                settings.scaleToSize = width != 0;
                if (settings.scaleToSize)
                {
                    // Only a size set by the caller is checked now; otherwise the size comes from
                    // the first image and is checked then.
                    CheckVideoSize(codec, width, height);
                }
                return settings;
            }

            const char* ContainerName(VideoContainer container)
            {
                return container == VideoContainer::Mp4 ? "MP4" : "AVI";
            }
        } // namespace

        RecordingSettings CheckOptions(const AVIOption& option)
        {
            return CheckCommon("AVIOption", VideoCodec::Uncompressed, option.frameRate, option.width, option.height);
        }

        RecordingSettings CheckOptions(const MJPGOption& option)
        {
            // Quality is checked before the common fields, so a record wrong in both reports the
            // quality.
            if (option.quality < 1 || option.quality > 100)
            {
                Refuse("MJPGOption.quality is " + std::to_string(option.quality) +
                       ": JPEG quality goes from 1 (smallest file) to 100 (best picture).");
            }
            RecordingSettings settings =
                CheckCommon("MJPGOption", VideoCodec::MotionJpeg, option.frameRate, option.width, option.height);
            settings.jpegQuality = option.quality;
            return settings;
        }

        RecordingSettings CheckOptions(const H264Option& option)
        {
            if (option.crf > 51)
            {
                Refuse("H264Option.crf is " + std::to_string(option.crf) +
                       ": the constant rate factor goes from 0 (lossless) to 51 (smallest file).");
            }
            RecordingSettings settings = CheckCommon("H264Option", VideoCodec::H264, option.frameRate, option.width, option.height);
            // Only H.264 picks the container; the other records keep the default AVI.
            settings.container = option.useMP4 ? VideoContainer::Mp4 : VideoContainer::Avi;
            settings.crf = option.crf;
            settings.maxBitrate = option.bitrate;
            return settings;
        }

        void CheckVideoSize(VideoCodec codec, unsigned int width, unsigned int height)
        {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            if (width == 0 || height == 0 || width > MaxVideoSide || height > MaxVideoSide)
            {
                Refuse("A video of " + size + " pixels cannot be written: width and height go from 1 to " +
                       std::to_string(MaxVideoSide) + ".");
            }
            // H.264 stores colour at half resolution in both directions, in whole samples.
            if (codec == VideoCodec::H264 && (width % 2 != 0 || height % 2 != 0))
            {
                Refuse("An H.264 video needs an even width and height, and " + size +
                       " is not: set H264Option.width and height to even values, and the images are scaled to them.");
            }
        }

        void CheckFileName(const char* fileName, VideoContainer container)
        {
            if (fileName == nullptr || *fileName == '\0')
            {
                Refuse("The video file needs a name.");
            }
            // The extension follows the last dot, unless that dot lies in a directory name before
            // the last '/': "clips.v2/out" has none and is accepted.
            const char* dot = std::strrchr(fileName, '.');
            const char* slash = std::strrchr(fileName, '/');
            if (dot == nullptr || (slash != nullptr && dot < slash))
            {
                return;
            }
            const char* other = container == VideoContainer::Mp4 ? ".avi" : ".mp4";
            // Compared without case, so ".MP4" counts; any other extension, such as ".mkv",
            // passes.
            if (strcasecmp(dot, other) == 0)
            {
                Refuse(std::string("The file name '") + fileName + "' ends in " + other + ", but the options ask for an " +
                       ContainerName(container) + " file: name it ." +
                       (container == VideoContainer::Mp4 ? "mp4" : "avi") +
                       (container == VideoContainer::Mp4 ? " or set H264Option.useMP4 to False."
                                                         : " or use H264Option with useMP4 set to True."));
            }
        }

        AVRational FrameRateFraction(float frameRate)
        {
            // The caller wrote a decimal number (29.97, 12.5); its float is not exactly that
            // decimal, so the file gets the shortest decimal that reads back as the same float,
            // as a fraction: 29.97 is stored as 2997/100, not as the float's 31425167/1048576.
            const double value = std::strtod(ShortNumber(frameRate).c_str(), nullptr);
            // Tries denominators 1, 10, up to 1000000, and takes the first that makes the value a
            // whole number within 1e-6 and within int range. 29.97 gives 299.7 at 10 and 2997 at
            // 100, so 2997/100; 12.5 gives 125 at 10, reduced to 25/2.
            for (int den = 1; den <= 1000000; den *= 10)
            {
                const double num = value * den;
                if (std::fabs(num - std::round(num)) < 1e-6 && num < 2147483647.0)
                {
                    AVRational fraction;
                    av_reduce(&fraction.num, &fraction.den, static_cast<int64_t>(std::round(num)), den, INT32_MAX);
                    return fraction;
                }
            }
            // Only a decimal with more than six places, such as 0.0012345, gets here; av_d2q gives
            // the nearest fraction with terms up to 1000000.
            return av_d2q(value, 1000000);
        }
    } // namespace Video
} // namespace Ostrel
