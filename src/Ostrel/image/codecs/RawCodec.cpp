// Raw: the image's bytes exactly as they are in memory, rows with their padding, no header.
// It holds every pixel format, packed and compressed ones included; since nothing in the file
// says what it is, a raw file cannot be loaded back by name alone (the SDK's own file can).

#include "OstrelException.h"
#include "image/codecs/Codecs.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        void WriteRaw(const IImage& image, AtomicFile& file)
        {
            const ImagePixelView view = image.GetPixelView();
            if (view.data == nullptr)
                OSTREL_THROW(OSTREL_ERR_NO_DATA, "The image has no pixels to save: it is empty or was released.");
            file.Write(view.data, view.imageSize);
        }
    } // namespace ImageFiles
} // namespace Ostrel
