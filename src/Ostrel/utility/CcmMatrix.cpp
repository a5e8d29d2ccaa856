/*
 * Produces the 3 x 3 colour correction matrix for a set of CCM settings. A built-in matrix
 * combines white-balance gains for the light's chromaticity with a crosstalk-correcting saturation
 * scaled by the sensor's pixel pitch. For microscopy or stained lights, an extra luminance-keeping
 * saturation is added, and products are arranged so the rightmost factor acts first on a pixel. A
 * custom matrix travels as text instead: a prefix, nine numbers with nine significant digits, and
 * a checksum of those numbers that decoding verifies before parsing.
 */
#include "utility/CcmMatrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "utility/CcmTables.h"

namespace Ostrel
{
    namespace UtilityInternal
    {
        namespace
        {
            // Linear sRGB from CIE XYZ (D65 white).
            constexpr double kXyzToRgb[3][3] = {
                {3.2404542, -1.5371385, -0.4985314},
                {-0.9692660, 1.8760108, 0.0415560},
                {0.0556434, -0.2040259, 1.0572252},
            };
            // The luminance of linear sRGB.
            constexpr double kLuminance[3] = {0.2126, 0.7152, 0.0722};
            // The crosstalk correction of a sensor with 3.45 um pixels; smaller pixels leak more
            // light into their neighbours' colours, as the square root of the pitch ratio.
            constexpr double kCrosstalkAt345 = 0.3;
            constexpr double kMicroscopySaturation = 0.2;

            /** Chromaticity of a glowing body (Kim et al.'s cubic fit of the Planckian locus, 1667 K to 25000 K). */
            void Planckian(double t, double& x, double& y)
            {
                const double t2 = t * t, t3 = t2 * t;
                // Temperatures outside 1667 K to 25000 K still compute but fall outside the fit's
                // range. The Planckian lights in kLights run from 2765 K to 4665 K.
                x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                              : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
                const double x2 = x * x, x3 = x2 * x;
                if (t <= 2222)
                    y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
                else if (t <= 4000)
                    y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
                else
                    y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
            }

            /** Chromaticity of CIE daylight (4000 K to 25000 K). */
            void Daylight(double t, double& x, double& y)
            {
                const double t2 = t * t, t3 = t2 * t;
                x = t <= 7000 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063
                              : -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
                // Here y follows from x alone. The daylight entries in kLights run from 5000 K to
                // 8000 K.
                y = -3.0 * x * x + 2.870 * x - 0.275;
            }

            Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
            {
                // This starts at zero, because the loop only adds into it.
                Matrix3 c{};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        for (int k = 0; k < 3; ++k)
                            c.m[i][j] += a.m[i][k] * b.m[k][j];
                return c;
            }

            /** Gains that take the light's white to grey, green's gain 1. */
            Matrix3 WhiteBalance(const CcmLight& light)
            {
                Matrix3 gains{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
                if (light.source == WhiteSource::None)
                    return gains;
                double x, y;
                if (light.source == WhiteSource::Planckian)
                    Planckian(light.kelvin, x, y);
                else
                    Daylight(light.kelvin, x, y);
                // Only ratios matter, since each gain is a quotient of two channels, so Y is fixed
                // at 1.
                const double xyz[3] = {x / y, 1.0, (1.0 - x - y) / y};
                double rgb[3];
                for (int i = 0; i < 3; ++i)
                    rgb[i] = kXyzToRgb[i][0] * xyz[0] + kXyzToRgb[i][1] * xyz[1] + kXyzToRgb[i][2] * xyz[2];
                // Dividing green by each channel makes the light's white equal in all three
                // channels after the gains. Green's own gain is rgb[1] / rgb[1] = 1.
                for (int i = 0; i < 3; ++i)
                    gains.m[i][i] = rgb[1] / rgb[i];
                return gains;
            }

            /** (1 + s) I - s * 1 w^T: keeps grey and its luminance, widens everything else. */
            Matrix3 Saturation(double s, const double (&weights)[3])
            {
                Matrix3 m{};
                // Each row sums to (1 + s) - s * (w0 + w1 + w2). Both weight sets used here sum to
                // 1, so each row sums to 1 and grey stays grey.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        m.m[i][j] = (i == j ? 1.0 + s : 0.0) - s * weights[j];
                return m;
            }

            /** A 32-bit FNV-1a hash: the checksum of a code. */
            unsigned long Checksum(const std::string& text)
            {
                uint32_t hash = 2166136261u;
                for (unsigned char c : text)
                {
                    hash ^= c;
                    hash *= 16777619u;
                }
                return hash;
            }

            constexpr const char* kCodePrefix = "ccm1:";

            /** The numbers of a text whose separators are blanks, commas, semicolons and brackets. */
            bool ParseNumbers(const std::string& text, std::vector<double>& numbers)
            {
                std::string token;
                auto flush = [&]() {
                    // Separators in a row leave an empty token, which adds nothing, so "1,,2"
                    // gives two numbers.
                    if (token.empty())
                        return true;
                    char* end = nullptr;
                    const double value = std::strtod(token.c_str(), &end);
                    // The whole token must be a number: "1.5x" is refused because end stops at x,
                    // and nan and inf are refused too.
                    if (end == token.c_str() || *end != '\0' || !std::isfinite(value))
                        return false;
                    numbers.push_back(value);
                    token.clear();
                    return true;
                };
                for (char c : text)
                {
                    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';' || c == '[' || c == ']')
                    {
                        if (!flush())
                            return false;
                    }
                    else
                        token += c;
                }
                return flush();
            }
        } // namespace

        Matrix3 BuiltInMatrix(CCMSensor sensor, CCMColorTemperature temperature, CCMApplication application,
                              const SourceLocation& where)
        {
            const CcmSensorInfo& info = SensorOf(sensor, where);
            const CcmLight& light = LightOf(temperature, where);
            ApplicationName(application, where); // refuses an unknown application
            // A 1.85 um pitch gives 0.3 * sqrt(3.45 / 1.85) = 0.3 * 1.366 = 0.41, and 6.9 um gives
            // 0.3 * 0.707 = 0.21.
            const double crosstalk = kCrosstalkAt345 * std::sqrt(3.45 / info.pixelMicrometres);
            const double equal[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
            // White balance acts on a pixel first, then crosstalk correction, whose equal weights
            // keep the plain channel average.
            Matrix3 matrix = Multiply(Saturation(crosstalk, equal), WhiteBalance(light));
            if (application == OSTREL_CCM_APPLICATION_MICROSCOPY || light.stained)
                matrix = Multiply(Saturation(kMicroscopySaturation, kLuminance), matrix);
            return matrix;
        }

        std::string EncodeMatrix(const std::string& entries, const SourceLocation& where)
        {
            std::vector<double> numbers;
            // Empty text gives no numbers and fails the count check like any count other than
            // nine.
            if (!ParseNumbers(entries, numbers) || numbers.size() != 9)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "The matrix must be nine finite numbers, row by row, separated by blanks or commas "
                      "(\"1.5 -0.3 -0.2 -0.2 1.4 -0.2 -0.1 -0.4 1.5\"); got \"" + entries + "\".",
                      where);
            std::string payload;
            char number[32];
            for (size_t i = 0; i < numbers.size(); ++i)
            {
                // With %.9g, 1.5 is written as 1.5, and entries are joined by commas with no
                // spaces, so equal matrices always give the same payload and checksum.
                std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", numbers[i]);
                payload += number;
            }
            char checksum[16];
            // The checksum becomes a colon and eight lowercase hex digits, which are the nine
            // characters DecodeMatrix checks for at the end.
            std::snprintf(checksum, sizeof checksum, ":%08lx", Checksum(payload));
            return kCodePrefix + payload + checksum;
        }

        Matrix3 DecodeMatrix(const std::string& code, const SourceLocation& where)
        {
            const std::string prefix(kCodePrefix);
            // The last colon is the checksum's, since the payload's numbers hold none. A code
            // whose only colon is the prefix's has its colon at 4, below the prefix size of 5, and
            // is refused.
            const size_t colon = code.rfind(':');
            std::vector<double> numbers;
            bool valid = code.compare(0, prefix.size(), prefix) == 0 && colon != std::string::npos &&
                         colon >= prefix.size() && code.size() - colon == 9;
            if (valid)
            {
                const std::string payload = code.substr(prefix.size(), colon - prefix.size());
                char expected[16];
                std::snprintf(expected, sizeof expected, "%08lx", Checksum(payload));
                // The digits are compared as written, so a code with uppercase hex fails even when
                // the value matches.
                valid = code.compare(colon + 1, 8, expected) == 0 && ParseNumbers(payload, numbers) &&
                        numbers.size() == 9;
            }
            if (!valid)
                Raise(OSTREL_ERR_INVALID_PARAMETER,
                      "CustomCCMCode \"" + code +
                          "\" is not a code of a matrix, or was changed: make it with "
                          "ImageUtilityCCM.EncryptColorCorrectionMatrix, or leave it empty for the built-in matrix.",
                      where);
            Matrix3 matrix;
            // Entries fill the matrix row by row: entry 5 goes to m[1][2].
            for (int i = 0; i < 9; ++i)
                matrix.m[i / 3][i % 3] = numbers[i];
            return matrix;
        }

        Matrix3 ChooseMatrix(const CCMSettings& settings, const SourceLocation& where)
        {
            // Any nonempty code takes precedence, and the sensor, light and application then go
            // unchecked.
            if (!settings.CustomCCMCode.empty())
                return DecodeMatrix(settings.CustomCCMCode, where);
            return BuiltInMatrix(settings.Sensor, settings.ColorTemperature, settings.Application, where);
        }
    } // namespace UtilityInternal
} // namespace Ostrel
