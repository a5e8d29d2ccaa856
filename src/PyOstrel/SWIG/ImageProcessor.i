// The image processor: IImageProcessor and the class ImageProcessor, which Python may
// subclass. Every one of its ten operations is overridable; the SDK's own list and
// destination forms of Convert call the returning Convert through the class, so a Python
// override of Convert is called with two or three arguments, whichever form was used.

%{
#include "ImageProcessor.h"
%}

%feature("director") Ostrel::ImageProcessor;

OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, SetColorProcessing)
OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, GetColorProcessing)
OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, SetNumDecompressionThreads)
OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, GetNumDecompressionThreads)
OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, Convert)
OSTREL_OVERRIDABLE(Ostrel::ImageProcessor, ApplyGamma)

%ignore Ostrel::ImageProcessor::operator=;

%include "Interface/IImageProcessor.h"
%include "ImageProcessor.h"
