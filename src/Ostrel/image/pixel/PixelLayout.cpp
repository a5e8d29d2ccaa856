/*
 * Builds the Layout of every pixel format once from the pixel-format table and hands it out by
 * enum value. Derive first screens an entry for compression, non-image data, non-Bayer filters and
 * signed or float samples. It then sets the components from the channel count and the format's
 * name, works out the container width from the packing, and rejects entries whose bit counts do
 * not add up. Each rejection records its reason in unsupportedBecause. Layouts holds one entry per
 * format plus one for out-of-range values and is built on the first call to LayoutOf. RowBytes
 * turns a layout and a width into a row's byte count through PackedBytes.
 */
#include "image/pixel/PixelLayout.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "image/pixel/PixelPacking.h"

namespace Ostrel
{
    namespace Pixel
    {
        namespace
        {
            using PixelFormatTable::Packing;
            using PixelFormatTable::Pattern;

            // When name is shorter than prefix, compare sees only name's characters and reports a
            // difference, so a short name simply fails the test.
            bool StartsWith(const std::string& name, const char* prefix)
            {
                return name.compare(0, std::strlen(prefix), prefix) == 0;
            }

            bool EndsWith(const std::string& name, const char* suffix)
            {
                const size_t n = std::strlen(suffix);
                return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
            }

            bool Contains(const std::string& name, const char* part)
            {
                return name.find(part) != std::string::npos;
            }

            // Every other field keeps its default, so model is Model::Unsupported.
            Layout Unsupported(const char* because)
            {
                Layout layout;
                layout.unsupportedBecause = because;
                return layout;
            }

            // groupSamples counts the listed components. The lists passed here hold at most six,
            // the size of components.
            void SetComponents(Layout& layout, unsigned groupPixels, std::initializer_list<Component> components)
            {
                layout.groupPixels = groupPixels;
                layout.groupSamples = 0;
                for (Component c : components)
                    layout.components[layout.groupSamples++] = c;
            }

            // Patterns other than the four Bayer cells give RG, so non-Bayer formats carry phase
            // RG.
            BayerPhase PhaseOf(Pattern pattern)
            {
                switch (pattern)
                {
                case Pattern::BayerGR:
                    return BayerPhase::GR;
                case Pattern::BayerGB:
                    return BayerPhase::GB;
                case Pattern::BayerBG:
                    return BayerPhase::BG;
                default:
                    return BayerPhase::RG;
                }
            }

            /**
             * The order of the samples of a colour format. PFNC and GigE Vision name the order
             * in the format's name: an explicit suffix (_CbYCr, _CbYCrY, _UYVY, ...) or, without
             * one, the PFNC default of the family (Y first).
             */
            bool SetColourComponents(Layout& layout, const std::string& name)
            {
                using C = Component;
                // RGBa and BGRa are tested before RGB and BGR because those shorter prefixes also
                // match the alpha names. Any name starting with one of these prefixes lands here,
                // whatever its depth or packing.
                if (StartsWith(name, "RGBa"))
                    SetComponents(layout, 1, {C::R, C::G, C::B, C::A});
                else if (StartsWith(name, "BGRa"))
                    SetComponents(layout, 1, {C::B, C::G, C::R, C::A});
                else if (StartsWith(name, "RGB"))
                    SetComponents(layout, 1, {C::R, C::G, C::B});
                else if (StartsWith(name, "BGR"))
                    SetComponents(layout, 1, {C::B, C::G, C::R});
                else if (StartsWith(name, "YCbCr") || StartsWith(name, "YUV"))
                {
                    // 411 is tested before 422. A name that contains neither is treated as 4:4:4
                    // with one pixel per group.
                    if (Contains(name, "411"))
                    {
                        if (EndsWith(name, "_CbYYCrYY") || EndsWith(name, "_UYYVYY") || name == "YUV411Packed")
                            SetComponents(layout, 4, {C::Cb, C::Y, C::Y, C::Cr, C::Y, C::Y});
                        else
                            SetComponents(layout, 4, {C::Y, C::Y, C::Cb, C::Y, C::Y, C::Cr});
                    }
                    else if (Contains(name, "422"))
                    {
                        if (EndsWith(name, "_CbYCrY") || EndsWith(name, "_UYVY") || name == "YUV422Packed")
                            SetComponents(layout, 2, {C::Cb, C::Y, C::Cr, C::Y});
                        else
                            SetComponents(layout, 2, {C::Y, C::Cb, C::Y, C::Cr});
                    }
                    else if (EndsWith(name, "_CbYCr") || EndsWith(name, "_UYV") || name == "YUV444Packed")
                        SetComponents(layout, 1, {C::Cb, C::Y, C::Cr});
                    else
                        SetComponents(layout, 1, {C::Y, C::Cb, C::Cr});
                    // The YCbCr branch returns here, so it never reaches the Rgb model or hasAlpha
                    // below.
                    layout.model = Model::YCbCr;
                    // The range and weights come from the name alone. 709 is checked before 601,
                    // and a name with neither is taken as full-range BT.601.
                    layout.matrix = Contains(name, "709")   ? YCbCrMatrix::Limited709
                                    : Contains(name, "601") ? YCbCrMatrix::Limited601
                                                            : YCbCrMatrix::Full601;
                    return true;
                }
                else
                    return false;
                // This is reached only by the four RGB/BGR cases; a fourth sample means alpha.
                layout.model = Model::Rgb;
                layout.hasAlpha = layout.groupSamples == 4;
                return true;
            }

            Layout Derive(const PixelFormatTable::Entry& entry)
            {
                // Copied into a std::string so the name helpers above can test it.
                const std::string name = entry.name;
                // The tests run in this order, so a compressed format is reported as compressed
                // whatever its other fields say.
                if (entry.packing == Packing::Compressed)
                    return Unsupported("its pixels are compressed");
                if (StartsWith(name, "Coord3D") || StartsWith(name, "Confidence"))
                    return Unsupported("it holds 3-D coordinates or confidence values, not an image");
                switch (entry.pattern)
                {
                case Pattern::BiColorRGBG:
                case Pattern::BiColorBGRG:
                case Pattern::SCF1WBWG:
                case Pattern::SCF1WGWB:
                case Pattern::SCF1WGWR:
                case Pattern::SCF1WRWG:
                    return Unsupported("its colour filter is not a Bayer mosaic");
                default:
                    break;
                }
                switch (entry.intType)
                {
                case OSTREL_INT_TYPE_INT8:
                case OSTREL_INT_TYPE_INT16:
                    return Unsupported("its samples are signed");
                case OSTREL_INT_TYPE_FLOAT32:
                    return Unsupported("its samples are floating point");
                default:
                    break;
                }

                Layout layout;
                layout.packing = entry.packing;
                layout.sampleBits = entry.sampleBits;
                // One-channel formats are grey, a single colour, or a mosaic.
                if (entry.numChannels == 1)
                {
                    // R8, G10, B16, ...: one colour channel, read as grey, written from that channel.
                    const bool oneColour = name.size() >= 2 && (name[0] == 'R' || name[0] == 'G' || name[0] == 'B') &&
                                           name[1] >= '0' && name[1] <= '9';
                    // "G12" gives G. "BayerRG8" starts with B, but its second character is not a
                    // digit, so it stays Grey.
                    SetComponents(layout, 1,
                                  {!oneColour         ? Component::Grey
                                   : name[0] == 'R'   ? Component::R
                                   : name[0] == 'G'   ? Component::G
                                                      : Component::B});
                    const bool bayer = entry.pattern == Pattern::BayerRG || entry.pattern == Pattern::BayerGB ||
                                       entry.pattern == Pattern::BayerGR || entry.pattern == Pattern::BayerBG;
                    // A single-channel format is Bayer only with one of the four mosaic patterns;
                    // any other pattern makes it Mono.
                    layout.model = bayer ? Model::Bayer : Model::Mono;
                    layout.phase = PhaseOf(entry.pattern);
                }
                else if (!SetColourComponents(layout, name))
                    return Unsupported("its samples are no known colour layout");

                // For Packing::None the container is the bits of a group shared among its samples:
                // a 4:2:2 entry of 16 bits per pixel gets 16 * 2 / 4 = 8. Lsb and Gev samples take
                // exactly their significant bits.
                if (entry.packing == Packing::Planar)
                {
                    if (layout.model != Model::Rgb || layout.groupPixels != 1)
                        return Unsupported("planar layouts other than RGB are not read");
                    // A planar entry's bits per pixel cover all planes, so 24 bits per pixel give
                    // each plane 24 / 3 = 8-bit samples.
                    layout.containerBits = entry.bitsPerPixel / layout.groupSamples;
                }
                else if (entry.packing == Packing::None)
                    layout.containerBits = entry.bitsPerPixel * layout.groupPixels / layout.groupSamples;
                else
                    layout.containerBits = layout.sampleBits;

                // The table's bits per pixel must be what the samples add up to; formats with
                // padding bits inside a pixel (RGB10p32) or samples of unequal width (RGB565p)
                // are not read.
                // (GigE Vision packing keeps 10-bit samples in 12 bits of the stream, two in three bytes.)
                const unsigned groupBits = entry.bitsPerPixel * layout.groupPixels;
                const unsigned storedBits = entry.packing == Packing::Gev ? 12 : layout.containerBits;
                // The divisions above truncate, and this product catches any remainder they lost.
                // A 4:2:2 entry of 16 bits per pixel passes with 8 * 4 = 32 = 16 * 2. A Gev entry
                // must come to 12 bits per sample.
                const bool consistent = storedBits * layout.groupSamples == groupBits &&
                                        (entry.packing == Packing::None || entry.packing == Packing::Planar
                                             ? layout.containerBits == 8 || layout.containerBits == 16
                                             : layout.containerBits <= 16) &&
                                        (entry.packing != Packing::Gev || layout.sampleBits == 10 || layout.sampleBits == 12);
                // More than 16 significant bits would not fit a 16-bit working sample, and 0 would
                // make MaxSample 0.
                if (!consistent || layout.sampleBits == 0 || layout.sampleBits > 16)
                    return Unsupported("its samples have padding or unequal widths");
                return layout;
            }

            struct Layouts
            {
                // There is one slot per table entry plus a final slot that stands for every
                // out-of-range value.
                Layout entries[NUM_PIXELFORMAT + 1];

                Layouts()
                {
                    // UNKNOWN_PIXELFORMAT is overwritten after this loop, so whatever Derive gave
                    // it is replaced.
                    for (unsigned i = 0; i < static_cast<unsigned>(NUM_PIXELFORMAT); ++i)
                        entries[i] = Derive(PixelFormatTable::kEntries[i]);
                    entries[UNKNOWN_PIXELFORMAT] = Unsupported("the pixel format is unknown");
                    entries[NUM_PIXELFORMAT] = Unsupported("it is not a pixel format");
                }
            };
        } // namespace

        const Layout& LayoutOf(PixelFormatEnums format)
        {
            // C++ runs the initialisation of a function-local static exactly once, even with
            // concurrent first callers.
            static const Layouts layouts;
            // The unsigned cast turns negative values into large ones, so they also reach the
            // final slot.
            const unsigned index = static_cast<unsigned>(format);
            return layouts.entries[index < static_cast<unsigned>(NUM_PIXELFORMAT) ? index : static_cast<unsigned>(NUM_PIXELFORMAT)];
        }

        size_t RowBytes(const Layout& layout, size_t width)
        {
            // Pixels that do not fill a whole group are not counted: width 641 at 4:2:2 gives 320
            // * 4 = 1280 samples.
            const size_t samples = width / layout.groupPixels * layout.groupSamples;
            // Planar layouts have one-pixel groups, so each plane holds width samples.
            const size_t perPlane = layout.packing == Packing::Planar ? samples / layout.groupSamples : samples;
            return PackedBytes(layout.packing, perPlane, layout.containerBits);
        }
    } // namespace Pixel
} // namespace Ostrel
