#ifndef OSTREL_H
#define OSTREL_H

// Everything a program of the Ostrel SDK needs, in one include.

#include "OstrelPlatform.h"
#include "OstrelVersion.h"
#include "OstrelDefs.h"
#include "OstrelTypes.h"
#include "OstrelException.h"
#include "CameraDefs.h"
#include "TransportLayerDefs.h"
#include "InferenceDefs.h"
#include "ImageUtilityStereo.h"
#include "Image.h"
#include "ImageList.h"
#include "ImagePixel.h"
#include "OstrelGenApi/GenApi.h"
#include "TransportLayerSystem.h"
#include "TransportLayerInterface.h"
#include "TransportLayerDevice.h"
#include "TransportLayerStream.h"

#endif
