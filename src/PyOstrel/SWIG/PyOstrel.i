// The PyOstrel module: one interface file per area, included in the order in which the
// module registers its constants at import.
%module(directors="1", allprotected="1") PyOstrel

%include "Frame.i"

// SDK-level constant groups: error codes first.
%include "OstrelDefs.h"

// The exception class exists from here on; every wrapper below may raise it.
%include "Exception.i"

%include "CameraDefs.h"

%include "GenApiTypes.i"
%include "GCString.i"
%include "GCUtilities.i"
%include "Containers.i"

%include "TransportLayerDefs.h"
%include "InferenceDefs.h"
%include "OstrelVersion.h"

// GenApi nodes, pointers, node maps and callbacks (no constants). The typed
// enumerations need every enumeration type declared first.
%include "GenApiNodes.i"
%include "GenApiPointers.i"
%include "GenApiNodeMap.i"
%include "GenApiEnumerations.i"
// A member of a transport-layer view refers into the view, and keeps working after the view
// is deleted explicitly.
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::TransportLayerSystem, TransportLayerSystem)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::TransportLayerInterface, TransportLayerInterface)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::TransportLayerDevice, TransportLayerDevice)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::TransportLayerStream, TransportLayerStream)
%include "TransportLayer.i"
%include "NodeCallback.i"
%include "GenApiNodeClasses.i"

// What the handles, the lists and the classes Python may subclass share.
%include "Handles.i"
%include "Directors.i"
%include "Sequences.i"

// A member or object reached through a handle lives in the object the handle keeps: an
// explicit delete of the handle leaves its proxy reaching nothing but must not free that object
// while something taken from it is still held.
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::BasePtr, BasePtr)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::ImagePtr, ImagePtr)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::SystemPtr, SystemPtr)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::InterfacePtr, InterfacePtr)
OSTREL_MEMBERS_OUTLIVE_DELETE(Ostrel::CameraPtr, CameraPtr)

// The image file options, which Image.Save takes.
%include "ImageFiles.i"

// Images, image lists, the system, its interfaces and cameras, their lists, and the event
// handlers. None (or a deleted proxy) as the object of one of their methods would run the
// operation on a null object: it is refused with that object's argument error.
OSTREL_SELF_ARGUMENT(true)
%include "ChunkData.i"
%include "ImageStatistics.i"
%include "Image.i"
%include "ImageList.i"
%include "ImageProcessor.i"
%include "Camera.i"
%include "CameraList.i"
%include "Interface.i"
%include "InterfaceList.i"
%include "System.i"
%include "EventHandlers.i"
OSTREL_SELF_ARGUMENT(false)

%include "ImageUtility.i"
%include "Stereo.i"
%include "Video.i"

// Firmware update (libOstrelUpdate).
%include "Update.i"
