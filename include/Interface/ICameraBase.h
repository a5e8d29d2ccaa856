#ifndef OSTREL_INTERFACE_ICAMERABASE_H
#define OSTREL_INTERFACE_ICAMERABASE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "OstrelDefs.h"
#include "OstrelGenApi/GCString.h"
#include "OstrelGenApi/INodeMap.h"
#include "OstrelGenApi/Types.h"
#include "OstrelPlatform.h"
#include "OstrelTypes.h"
#include "TransportLayerDevice.h"
#include "TransportLayerStream.h"

namespace Ostrel
{
    class ImagePtr;
    class ImageList;
    class EventHandler;
    class DeviceEventHandler;
    class ImageEventHandler;

    /**
     * A camera: its connection (Init/DeInit), its node maps, acquisition, its event handlers
     * and raw register access. Reached through a CameraPtr from a CameraList.
     *
     * Acquisition in short: Init(); configure features; BeginAcquisition(); repeatedly
     * GetNextImage(timeout) and Release() each image; EndAcquisition(); DeInit().
     */
    class OSTREL_API ICameraBase
    {
      public:
        virtual ~ICameraBase();

        /**
         * Connects to the device and builds its node map from the device's GenICam
         * description. Nothing happens if the camera is initialised already.
         *
         * @throws Exception OSTREL_ERR_INVALID_CAMERA if the camera was removed or its system
         *     released.
         */
        virtual void Init() = 0;

        /**
         * Disconnects from the device and destroys its node map; nodes taken from it are
         * orphaned and refuse every call. A camera still streaming is stopped first, as by
         * EndAcquisition(); images still held stay valid until released.
         */
        virtual void DeInit() = 0;

        /** Whether Init() has connected the camera. */
        virtual bool IsInitialized() = 0;

        /** Whether the camera can still be used: false once it was removed or its system released. */
        virtual bool IsValid() = 0;

        /**
         * The camera's own node map (its features).
         *
         * @throws Exception OSTREL_ERR_NOT_INITIALIZED before Init().
         */
        virtual GenApi::INodeMap& GetNodeMap() const = 0;

        /** The transport-layer node map of the device; available before Init(). */
        virtual GenApi::INodeMap& GetTLDeviceNodeMap() const = 0;

        /**
         * The transport-layer node map of a stream (buffer settings and statistics);
         * available before Init().
         *
         * @param streamIndex The stream, from 0.
         */
        virtual GenApi::INodeMap& GetTLStreamNodeMap(uint64_t streamIndex) const = 0;

        /** How this program may use the device: RW once initialised, NA before, NI once removed. */
        virtual GenApi::EAccessMode GetAccessMode() const = 0;

        /**
         * Reads device memory through the control port.
         *
         * @param iAddress The address of the first byte.
         * @param pBuffer  Receives iSize bytes.
         * @param iSize    The number of bytes.
         */
        virtual void ReadPort(uint64_t iAddress, void* pBuffer, size_t iSize) = 0;

        /**
         * Writes device memory through the control port.
         *
         * @param iAddress The address of the first byte.
         * @param pBuffer  The iSize bytes to write.
         * @param iSize    The number of bytes.
         */
        virtual void WritePort(uint64_t iAddress, const void* pBuffer, size_t iSize) = 0;

        /**
         * Starts acquisition: prepares the stream's buffers as the stream node map's settings
         * say, locks the transport-layer parameters and starts the device.
         */
        virtual void BeginAcquisition() = 0;

        /**
         * Stops acquisition. Images still held stay valid and return their buffers when
         * released; a GetNextImage() waiting on another thread wakes with an exception.
         */
        virtual void EndAcquisition() = 0;

        /** Who provides the stream buffers: OSTREL_BUFFER_OWNERSHIP_SYSTEM (default) or _USER. */
        virtual BufferOwnership GetBufferOwnership() = 0;

        /**
         * Chooses who provides the stream buffers, for the next BeginAcquisition().
         *
         * @param mode OSTREL_BUFFER_OWNERSHIP_SYSTEM or OSTREL_BUFFER_OWNERSHIP_USER.
         */
        virtual void SetBufferOwnership(const BufferOwnership mode) = 0;

        /** The number of user buffers set with SetUserBuffers (for one block: as divided at the last BeginAcquisition). */
        virtual uint64_t GetUserBufferCount() = 0;

        /** The size of each user buffer in bytes. */
        virtual uint64_t GetUserBufferSize() = 0;

        /** The total size of the user buffers in bytes. */
        virtual uint64_t GetUserBufferTotalSize() = 0;

        /**
         * Gives the camera one block of memory to divide into stream buffers of the payload
         * size at BeginAcquisition(). The memory must stay valid until acquisition has ended
         * and every image from it has been released.
         *
         * @param pMemBuffers The block.
         * @param totalSize   Its size in bytes.
         */
        virtual void SetUserBuffers(void* const pMemBuffers, uint64_t totalSize) = 0;

        /**
         * Gives the camera separate stream buffers of one size.
         *
         * @param ppMemBuffers The buffers.
         * @param bufferCount  Their number.
         * @param bufferSize   The size of each in bytes; at least the payload size.
         */
        virtual void SetUserBuffers(void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize) = 0;

        /**
         * Waits for the next image of a stream and hands it out; the image holds its stream
         * buffer until Release().
         *
         * @param grabTimeout How long to wait, in milliseconds; EVENT_TIMEOUT_INFINITE waits
         *     until an image arrives or acquisition stops.
         * @param streamIndex The stream.
         * @throws Exception OSTREL_ERR_TIMEOUT when no image came in time; OSTREL_ERR_ABORT
         *     when acquisition was ended or the camera de-initialised while waiting;
         *     OSTREL_ERR_INVALID_CAMERA when the camera was removed.
         */
        virtual ImagePtr GetNextImage(uint64_t grabTimeout = EVENT_TIMEOUT_INFINITE, uint64_t streamIndex = 0) = 0;

        /**
         * Waits for the next image of every active stream and hands them out together.
         *
         * @param grabTimeout How long to wait, in milliseconds.
         */
        virtual ImageList GetNextImageSync(uint64_t grabTimeout = EVENT_TIMEOUT_INFINITE) = 0;

        /** The device identifier the transport layer reports. */
        virtual GenICam::gcstring GetDeviceID() = 0;

        /** The camera's serial number. */
        virtual GenICam::gcstring GetUniqueID() = 0;

        /** Whether acquisition has been begun and not ended. */
        virtual bool IsStreaming() const = 0;

        /** The device's GenICam description, uncompressed. */
        virtual GenICam::gcstring GetGuiXml() const = 0;

        /**
         * Registers a handler for the events its class receives: images of stream 0 for an
         * image event handler, every device event for a device event handler.
         *
         * @param evtHandlerToRegister The handler; it must stay alive until unregistered.
         */
        virtual void RegisterEventHandler(EventHandler& evtHandlerToRegister) = 0;

        /**
         * Registers a handler for one device event.
         *
         * @param evtHandlerToRegister The handler.
         * @param eventName            The event's name, for example "EventExposureEnd".
         */
        virtual void RegisterEventHandler(DeviceEventHandler& evtHandlerToRegister, const GenICam::gcstring& eventName) = 0;

        /**
         * Registers a handler for the images of one stream.
         *
         * @param evtHandlerToRegister The handler.
         * @param streamIndex          The stream.
         */
        virtual void RegisterEventHandler(ImageEventHandler& evtHandlerToRegister, uint64_t streamIndex) = 0;

        /**
         * Ends every registration of a handler with this camera.
         *
         * @param evtHandlerToUnregister The handler.
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE when it is not registered here.
         */
        virtual void UnregisterEventHandler(EventHandler& evtHandlerToUnregister) = 0;

        /** The number of images from this camera not yet released. */
        virtual unsigned int GetNumImagesInUse() = 0;

        /** The number of streams acquiring now. */
        virtual unsigned int GetActiveNumDataStreams() = 0;

        /** The number of streams the device offers. */
        virtual unsigned int GetNumDataStreams() = 0;

        /** The largest packet size usable on a GigE Vision camera's link. */
        virtual unsigned int DiscoverMaxPacketSize() = 0;

        /** Gives a GigE Vision camera on a wrong subnet an address that the host can reach. */
        virtual void ForceIP() = 0;

#ifndef SWIG
        // The two forms below come after every other operation so that the operations above
        // keep their places in the table of virtual functions.

        /**
         * SetUserBuffers(pMemBuffers, totalSize) for memory that memoryOwner keeps alive. The
         * buffers stay set as those of the form without an owner do, across acquisitions,
         * ownership changes and DeInit/Init, and the camera holds memoryOwner until other user
         * buffers are set or the camera itself goes, and in either case until the last image
         * lent from the memory is released. The camera never frees the memory itself; this is
         * how a binding lends memory of its own language without keeping it for ever.
         *
         * @param pMemBuffers The block.
         * @param totalSize   Its size in bytes.
         * @param memoryOwner Keeps the block alive; an empty owner is the form without one.
         */
        virtual void SetUserBuffers(void* const pMemBuffers, uint64_t totalSize, std::shared_ptr<void> memoryOwner) = 0;

        /**
         * SetUserBuffers(ppMemBuffers, bufferCount, bufferSize) for memory that memoryOwner
         * keeps alive, held as the form with one block holds it. The address list itself is
         * copied during the call.
         *
         * @param ppMemBuffers The buffers.
         * @param bufferCount  Their number.
         * @param bufferSize   The size of each in bytes; at least the payload size.
         * @param memoryOwner  Keeps every buffer alive; an empty owner is the form without one.
         */
        virtual void SetUserBuffers(
            void** const ppMemBuffers, uint64_t bufferCount, uint64_t bufferSize, std::shared_ptr<void> memoryOwner) = 0;
#endif

        /** The features of the device's transport-layer node map. */
        TransportLayerDevice& TLDevice;

        /** The features of stream 0's transport-layer node map. */
        TransportLayerStream& TLStream;

      protected:
        /**
         * @param tlDevice The device's transport-layer features, owned by the implementation.
         * @param tlStream Stream 0's transport-layer features, owned by the implementation.
         */
        ICameraBase(TransportLayerDevice& tlDevice, TransportLayerStream& tlStream);

      private:
        ICameraBase(const ICameraBase&);
        ICameraBase& operator=(const ICameraBase&);
    };
} // namespace Ostrel

#endif
