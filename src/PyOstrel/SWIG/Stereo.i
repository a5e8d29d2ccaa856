// Stereo processing. The depth thresholds are SDK variables published through cvar.

%{
#include "ImageUtilityStereo.h"
%}

%nothread Ostrel::ImageUtilityStereo::maxDepthThresholdInMm;
%nothread Ostrel::ImageUtilityStereo::maxDepthThresholdInMeter;
%include "ImageUtilityStereo.h"
