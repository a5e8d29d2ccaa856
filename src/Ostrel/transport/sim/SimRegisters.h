/*
 * Register addresses of the simulated camera, grouped in blocks by feature: device information
 * from 0x0000, image format from 0x0200, acquisition and triggers from 0x0300, analog settings
 * from 0x0400, user sets from 0x0500, file access from 0x0600, events from 0x0700 and chunks from
 * 0x0800. Registers marked "+ 4 * n" are arrays of 4-byte entries indexed by a selector's number,
 * and FileAccessBuffer lies apart from the other blocks at 0x1000.
 */
#ifndef OSTREL_TRANSPORT_SIM_SIMREGISTERS_H
#define OSTREL_TRANSPORT_SIM_SIMREGISTERS_H

// The register addresses of the simulated camera, as its description (SimCamera.xml) names
// them.

#include <cstdint>

namespace Ostrel
{
    namespace Transport
    {
        namespace SimRegister
        {
            // Each text register takes TextLength (32, or 0x20) bytes, so each one starts 0x20
            // after the previous one; DeviceUserID, at 0x00A0, ends at 0x00C0, which is below the
            // version numbers at 0x0100.
            constexpr uint64_t DeviceVendorName = 0x0000;
            constexpr uint64_t DeviceModelName = 0x0020;
            constexpr uint64_t DeviceVersion = 0x0040;
            constexpr uint64_t DeviceFirmwareVersion = 0x0060;
            constexpr uint64_t DeviceSerialNumber = 0x0080;
            constexpr uint64_t DeviceUserID = 0x00A0;
            constexpr unsigned TextLength = 32;
            constexpr uint64_t DeviceSFNCVersionMajor = 0x0100;
            constexpr uint64_t DeviceSFNCVersionMinor = 0x0104;
            constexpr uint64_t DeviceSFNCVersionSubMinor = 0x0108;
            constexpr uint64_t DeviceTemperature = 0x0110;
            constexpr uint64_t TimestampLatch = 0x0118;
            constexpr uint64_t TimestampReset = 0x011C;
            constexpr uint64_t TimestampLatchValue = 0x0120;
            constexpr uint64_t DeviceReset = 0x0128;

            constexpr uint64_t SensorWidth = 0x0200;
            constexpr uint64_t SensorHeight = 0x0204;
            constexpr uint64_t Width = 0x0208;
            constexpr uint64_t Height = 0x020C;
            constexpr uint64_t OffsetX = 0x0210;
            constexpr uint64_t OffsetY = 0x0214;
            constexpr uint64_t BinningHorizontal = 0x0218;
            constexpr uint64_t BinningVertical = 0x021C;
            constexpr uint64_t PixelFormat = 0x0220;
            constexpr uint64_t TestPattern = 0x0224;
            constexpr uint64_t PayloadSize = 0x0228;
            constexpr uint64_t TLParamsLocked = 0x022C;

            constexpr uint64_t AcquisitionMode = 0x0300;
            constexpr uint64_t AcquisitionStart = 0x0304;
            constexpr uint64_t AcquisitionStop = 0x0308;
            constexpr uint64_t AcquisitionFrameCount = 0x030C;
            constexpr uint64_t AcquisitionFrameRateEnable = 0x0310;
            // The frame rate, exposure and analog registers lie 8 bytes apart, which leaves room
            // for 64-bit values such as the double frameRate, gain and gamma of SimSettings.
            constexpr uint64_t AcquisitionFrameRate = 0x0318;
            constexpr uint64_t AcquisitionResultingFrameRate = 0x0320;
            constexpr uint64_t ExposureTime = 0x0328;
            constexpr uint64_t TriggerSelector = 0x0340;
            // Indexed by SimTrigger: FrameStart (0) has its TriggerMode at 0x0350 and
            // AcquisitionStart (1) at 0x0354. Each array has 0x10 bytes before the next one
            // begins, which is room for four triggers.
            constexpr uint64_t TriggerMode = 0x0350;     // + 4 * trigger
            constexpr uint64_t TriggerSource = 0x0360;   // + 4 * trigger
            constexpr uint64_t TriggerSoftware = 0x0370; // + 4 * trigger

            constexpr uint64_t Gain = 0x0400;
            constexpr uint64_t BlackLevel = 0x0408;
            constexpr uint64_t Gamma = 0x0410;

            // The user set commands act on the set that UserSetSelector chooses; UserSetDefault is
            // kept in the producer's camera memory, not per open device.
            constexpr uint64_t UserSetSelector = 0x0500;
            constexpr uint64_t UserSetLoad = 0x0504;
            constexpr uint64_t UserSetSave = 0x0508;
            constexpr uint64_t UserSetDefault = 0x050C;

            constexpr uint64_t FileSelector = 0x0600;
            constexpr uint64_t FileOperationSelector = 0x0604;
            constexpr uint64_t FileOpenMode = 0x0608;
            constexpr uint64_t FileOperationExecute = 0x060C;
            constexpr uint64_t FileAccessOffset = 0x0610;
            constexpr uint64_t FileAccessLength = 0x0614;
            constexpr uint64_t FileOperationStatus = 0x0618;
            constexpr uint64_t FileOperationResult = 0x061C;
            constexpr uint64_t FileSize = 0x0620;
            // The 128-byte message runs from 0x0640 to 0x06C0, which ends below EventSelector at
            // 0x0700.
            constexpr uint64_t FileOperationMessage = 0x0640;
            constexpr unsigned FileOperationMessageLength = 128;
            constexpr uint64_t FileAccessBuffer = 0x1000; // SimFileAccess::kBufferLength bytes

            constexpr uint64_t EventSelector = 0x0700;
            constexpr uint64_t TestEventGenerate = 0x0704;
            // One 4-byte notification switch for each event number, starting at 0x0710.
            constexpr uint64_t EventNotification = 0x0710; // + 4 * event

            constexpr uint64_t ChunkModeActive = 0x0800;
            constexpr uint64_t ChunkSelector = 0x0804;
            // One 4-byte enable for each chunk number. These match the per-chunk bits of
            // SimSettings::chunkEnabled.
            constexpr uint64_t ChunkEnable = 0x0810; // + 4 * chunk
            // The 8-byte counter fills 0x0880 to 0x0887, so CounterReset follows it directly at
            // 0x0888.
            constexpr uint64_t CounterValue = 0x0880; // 8 bytes
            constexpr uint64_t CounterReset = 0x0888;
        } // namespace SimRegister
    } // namespace Transport
} // namespace Ostrel

#endif
