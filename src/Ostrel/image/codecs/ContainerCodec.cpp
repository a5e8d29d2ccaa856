// The SDK's own image file: see ContainerFormat.h for its layout.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "Image.h"
#include "OstrelException.h"
#include "PixelFormatTable.h"
#include "image/ImageLayout.h"
#include "image/ImageState.h"
#include "image/chunk/ChunkValuesFile.h"
#include "image/codecs/Codecs.h"
#include "image/codecs/ContainerFormat.h"
#include "image/codecs/Raster.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            using ImageInternal::ImageState;
            using StatePtr = std::shared_ptr<const ImageState>;

            class Writer
            {
              public:
                // Packs integers into a caller-supplied buffer, lowest byte first, with no bounds
                // check: the caller must size the buffer for every field it writes, as WriteOne
                // and WriteFileHeader do with fixed header arrays.
                explicit Writer(uint8_t* at) : m_at(at) {}
                // Little-endian, so U16(0x1234) writes 0x34 then 0x12 and moves the cursor two
                // bytes.
                void U16(uint16_t v) { Bytes(v, 2); }
                void U32(uint32_t v) { Bytes(v, 4); }
                // A negative value is stored as its 32-bit two's complement pattern, so -1 becomes
                // FF FF FF FF; Reader::I32 turns that back into -1.
                void I32(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
                void U64(uint64_t v) { Bytes(v, 8); }

              private:
                // Shifts out one byte per step from the least significant end; only the low count
                // bytes of v are written, the rest are dropped.
                void Bytes(uint64_t v, int count)
                {
                    for (int i = 0; i < count; ++i)
                        *m_at++ = static_cast<uint8_t>(v >> (8 * i));
                }
                uint8_t* m_at;
            };

            class Reader
            {
              public:
                // Mirror of Writer with no bounds check of its own: ReadOne and ReadContainer
                // check that enough bytes remain before they read through it.
                explicit Reader(const uint8_t* at) : m_at(at) {}
                uint16_t U16() { return static_cast<uint16_t>(Bytes(2)); }
                uint32_t U32() { return static_cast<uint32_t>(Bytes(4)); }
                int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Bytes(4))); }
                uint64_t U64() { return Bytes(8); }

              private:
                // Builds the value from count bytes, first byte least significant, so bytes 34 12
                // read by U16 give 0x1234.
                uint64_t Bytes(int count)
                {
                    uint64_t v = 0;
                    for (int i = 0; i < count; ++i)
                        v |= uint64_t(*m_at++) << (8 * i);
                    return v;
                }
                const uint8_t* m_at;
            };

            // zlib's crc32 takes a uInt length, so the buffer is fed in pieces of at most 2^30
            // bytes and sizes above that range still get one running checksum; a size of 0 skips
            // the loop, so data is never read.
            uint32_t Crc32(const void* data, size_t size)
            {
                uLong crc = crc32(0L, Z_NULL, 0);
                const Bytef* at = static_cast<const Bytef*>(data);
                while (size != 0)
                {
                    // std::min<size_t> keeps the comparison in size_t before narrowing, so the
                    // cast never truncates a length.
                    const uInt chunk = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
                    crc = crc32(crc, at, chunk);
                    at += chunk;
                    size -= chunk;
                }
                return static_cast<uint32_t>(crc);
            }

            /** Description and bytes of an image of one instant. */
            StatePtr SnapshotOf(const IImage& image)
            {
                // An Image of this SDK hands over its shared state as it is, chunk data included.
                if (const Image* own = dynamic_cast<const Image*>(&image))
                    return ImageInternal::ImageFactory::StateOf(*own);
                // Another implementation of IImage: its pixel view is consistent, the rest is
                // read beside it.
                ImagePixelView view = image.GetPixelView();
                // Describe lays out geometry and format; the remaining fields are then copied from
                // the getters one by one.
                auto state = std::make_shared<ImageState>(ImageInternal::Describe(
                    view.width, view.height, image.GetXOffset(), image.GetYOffset(), image.GetXPadding(),
                    image.GetYPadding(), view.pixelFormat, image.GetTLPayloadType()));
                state->imageSize = view.imageSize;
                state->tlPixelFormat = image.GetTLPixelFormat();
                state->tlPixelFormatNamespace = image.GetTLPixelFormatNamespace();
                state->colorProcessing = image.GetColorProcessing();
                state->id = image.GetID();
                state->frameId = image.GetFrameID();
                state->timestamp = image.GetTimeStamp();
                state->streamIndex = image.GetStreamIndex();
                state->chunkLayoutId = image.GetChunkLayoutId();
                state->validPayloadSize = image.GetValidPayloadSize();
                state->incomplete = image.IsIncomplete();
                state->status = image.GetImageStatus();
                // The const_cast is only for the shared state's field type: the writer reads this
                // buffer and never writes to it.
                state->data = const_cast<void*>(view.data);
                // Only the image bytes of the view are taken, so the checksum and the written data
                // cover view.imageSize bytes.
                state->bufferSize = view.imageSize;
                // Holding the view's owner keeps the pixel buffer alive for as long as the
                // snapshot exists, even if the image releases it meanwhile.
                state->storage = std::const_pointer_cast<void>(view.hold);
                return state;
            }

            /** Writes an image; with chunk values (and their header fields) in a version 2 file. */
            void WriteOne(const ImageState& state, AtomicFile& file, bool withChunkValues)
            {
                // Zero-filled, so the pixel format name is padded with zero bytes and nothing
                // uninitialised reaches the file; it is sized for the larger version 2 header, and
                // only the part the version needs is written.
                uint8_t header[Container::kImageHeaderSizeWithChunkValues] = {};
                const char* name = PixelFormatTable::Lookup(state.pixelFormat).name;
                // Copies at most kPixelFormatNameSize - 1 characters, so the last byte of the name
                // field stays zero and ReadOne's strnlen always finds an end.
                std::strncpy(reinterpret_cast<char*>(header), name, Container::kPixelFormatNameSize - 1);
                Writer w(header + Container::kPixelFormatNameSize);
                // The field order here must match ReadOne exactly; moving, adding or resizing a
                // field changes the file layout for both sides.
                w.U64(state.width);
                w.U64(state.height);
                w.U64(state.offsetX);
                w.U64(state.offsetY);
                w.U64(state.paddingX);
                w.U64(state.paddingY);
                w.U64(state.tlPixelFormat);
                w.I32(state.tlPixelFormatNamespace);
                w.I32(state.tlPayloadType);
                w.I32(state.colorProcessing);
                w.I32(state.status);
                w.U64(state.frameId);
                w.U64(state.timestamp);
                w.U64(state.id);
                w.U64(state.streamIndex);
                w.U64(state.chunkLayoutId);
                w.U64(state.bufferSize);
                // The checksum covers the bufferSize bytes written below, not just imageSize, so
                // ReadOne checks it against the full data it reads.
                w.U32(Crc32(state.data, state.bufferSize));
                w.U32(state.incomplete ? Container::kFlagIncomplete : 0);
                w.U64(state.validPayloadSize);
                w.U64(state.imageSize);
                std::vector<uint8_t> chunkValues;
                // Version 2 files give every image the chunk-value fields; an image without chunk
                // data records a size of 0 and the checksum of no bytes.
                if (withChunkValues && state.chunkData)
                    chunkValues = ImageInternal::EncodeChunkValues(*state.chunkData);
                if (withChunkValues)
                {
                    w.U64(chunkValues.size());
                    w.U32(Crc32(chunkValues.data(), chunkValues.size()));
                }
                // The header length written here must equal the image header size that
                // WriteFileHeader put in the file header, or ReadContainer would start reading the
                // next image at the wrong place.
                file.Write(header, withChunkValues ? Container::kImageHeaderSizeWithChunkValues : Container::kImageHeaderSize);
                file.Write(state.data, state.bufferSize);
                // The chunk values follow the pixel data directly, in the order ReadOne reads
                // them.
                if (!chunkValues.empty())
                    file.Write(chunkValues.data(), chunkValues.size());
            }

            // One image with chunk data is enough to make the whole file version 2, since every
            // image of a file shares one header size.
            bool AnyChunkValues(const std::vector<StatePtr>& states)
            {
                for (const StatePtr& state : states)
                    if (state->chunkData)
                        return true;
                return false;
            }

            // Layout: the 8-byte signature, then version, file header size, image header size, a
            // reserved zero and the image count, all little-endian; ReadContainer reads it back in
            // this order.
            void WriteFileHeader(uint32_t count, bool withChunkValues, AtomicFile& file)
            {
                uint8_t header[Container::kFileHeaderSize] = {};
                std::memcpy(header, Container::kMagic, sizeof(Container::kMagic));
                Writer w(header + 8);
                w.U16(withChunkValues ? Container::kVersionWithChunkValues : Container::kVersion);
                w.U16(Container::kFileHeaderSize);
                w.U16(withChunkValues ? Container::kImageHeaderSizeWithChunkValues : Container::kImageHeaderSize);
                w.U16(0);
                w.U32(count);
                file.Write(header, sizeof(header));
            }

            std::shared_ptr<void> AllocateData(size_t size)
            {
                constexpr size_t kAlignment = 64;
                // aligned_alloc wants a size that is a multiple of the alignment, so the size is
                // rounded up: 100 becomes 128, 64 stays 64.
                const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
                // An empty image still gets a 64-byte block, so the loaded image has a non-null
                // data pointer like the saved one had.
                void* block = std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded);
                if (block == nullptr)
                    OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, "Unable to allocate memory for the loaded image.");
                // The deleter is std::free, the release that matches aligned_alloc; the block
                // lives as long as the last shared owner.
                return std::shared_ptr<void>(block, std::free);
            }

            /** Reads the image whose header starts at position; moves position past its data. */
            ImagePtr ReadOne(const FileBytes& file, size_t& position, size_t headerSize, bool withChunkValues, uint32_t index)
            {
                const std::vector<uint8_t>& bytes = file.bytes;
                const std::string which = "image " + std::to_string(index);
                // Written as a subtraction from the remaining length, so a huge headerSize cannot
                // overflow position + headerSize; position never exceeds bytes.size() here.
                if (headerSize > bytes.size() - position)
                    ThrowBadFile(file, "an SDK image file", "it is truncated within the header of " + which);
                const uint8_t* header = bytes.data() + position;
                // Moving by the declared headerSize, not the fields read, skips any extra bytes a
                // larger image header carries.
                position += headerSize;
                const char* nameBytes = reinterpret_cast<const char*>(header);
                // strnlen stops at the field's size, so a name with no zero byte cannot run past
                // it.
                const std::string name(nameBytes, strnlen(nameBytes, Container::kPixelFormatNameSize));
                // The literal name "Unknown" stands for UNKNOWN_PIXELFORMAT; any other name the
                // table cannot find is refused below.
                const PixelFormatEnums format = name == "Unknown" ? UNKNOWN_PIXELFORMAT : PixelFormatTable::FindByName(name.c_str());
                if (format == UNKNOWN_PIXELFORMAT && name != "Unknown")
                    ThrowUnsupportedFile(file, "an SDK image file", "an image of pixel format '" + name + "', which this SDK does not know,");

                Reader r(header + Container::kPixelFormatNameSize);
                const uint64_t width = r.U64(), height = r.U64(), offsetX = r.U64(), offsetY = r.U64();
                const uint64_t paddingX = r.U64(), paddingY = r.U64();
                const uint64_t tlPixelFormat = r.U64();
                const int32_t tlNamespace = r.I32(), tlPayloadType = r.I32(), colorProcessing = r.I32(), status = r.I32();
                const uint64_t frameId = r.U64(), timestamp = r.U64(), id = r.U64(), streamIndex = r.U64();
                const uint64_t chunkLayoutId = r.U64();
                const uint64_t dataSize = r.U64();
                const uint32_t crc = r.U32();
                const uint32_t flags = r.U32();
                const uint64_t validPayloadSize = r.U64();
                const uint64_t imageSize = r.U64();
                // Version 1 headers have no chunk-value fields, so the size and checksum default
                // to zero and no chunk values are read.
                const uint64_t chunkValuesSize = withChunkValues ? r.U64() : 0;
                const uint32_t chunkValuesCrc = withChunkValues ? r.U32() : 0;

                // Checked before Describe and before any data is touched, in the same
                // overflow-free form as the header check.
                if (dataSize > bytes.size() - position)
                    ThrowBadFile(
                        file, "an SDK image file",
                        which + " declares " + std::to_string(dataSize) + " bytes of data, but only " +
                            std::to_string(bytes.size() - position) + " follow (the file is truncated)");
                ImageState state;
                try
                {
                    // Describe throws when the geometry is too large to address; that becomes a
                    // damaged-file error naming the image.
                    state = ImageInternal::Describe(
                        width, height, offsetX, offsetY, paddingX, paddingY, format, static_cast<TLPayloadType>(tlPayloadType));
                }
                catch (const Exception&)
                {
                    ThrowBadFile(file, "an SDK image file", "the size of " + which + " is too large to address");
                }
                const bool compressed = ImageInternal::IsCompressedPayload(format, state.tlPayloadType);
                // Compressed payloads only need imageSize to fit in the data; otherwise imageSize
                // must equal the size Describe computes and the data must be at least that long:
                // if Describe gives 1000, imageSize 1000 with dataSize 1024 is accepted, dataSize
                // 900 is refused.
                if (compressed ? imageSize > dataSize : (imageSize != state.imageSize || dataSize < imageSize))
                    ThrowBadFile(file, "an SDK image file", "the size of " + which + " does not match its data");
                const uint8_t* data = bytes.data() + position;
                position += dataSize;
                // The data are checked against their checksum before anything is copied or
                // decoded.
                if (Crc32(data, dataSize) != crc)
                    ThrowBadFile(file, "an SDK image file", "the data of " + which + " do not match their checksum (the file is damaged)");
                // A version 1 file passes a zero size here, so this check and the chunk-value
                // checksum then cover no bytes.
                if (chunkValuesSize > bytes.size() - position)
                    ThrowBadFile(file, "an SDK image file",
                                 which + " declares " + std::to_string(chunkValuesSize) + " bytes of chunk values, but only " +
                                     std::to_string(bytes.size() - position) + " follow (the file is truncated)");
                const uint8_t* chunkValues = bytes.data() + position;
                position += chunkValuesSize;
                if (Crc32(chunkValues, chunkValuesSize) != chunkValuesCrc)
                    ThrowBadFile(file, "an SDK image file", "the chunk values of " + which + " do not match their checksum (the file is damaged)");

                state.imageSize = imageSize;
                state.tlPixelFormat = tlPixelFormat;
                state.tlPixelFormatNamespace = static_cast<TLPixelFormatNamespace>(tlNamespace);
                state.colorProcessing = static_cast<ColorProcessingAlgorithm>(colorProcessing);
                state.status = static_cast<ImageStatus>(status);
                state.frameId = frameId;
                state.timestamp = timestamp;
                state.id = id;
                state.streamIndex = streamIndex;
                state.chunkLayoutId = chunkLayoutId;
                if (chunkValuesSize != 0)
                {
                    try
                    {
                        // Decoding errors are turned into a damaged-file error that names the
                        // image and keeps the decoder's message.
                        state.chunkData = ImageInternal::DecodeChunkValues(chunkValues, chunkValuesSize);
                    }
                    catch (const Exception& error)
                    {
                        ThrowBadFile(file, "an SDK image file", "the chunk values of " + which + " are damaged: " + error.GetErrorMessage());
                    }
                }
                else if (chunkLayoutId != 0)
                    state.chunkError = "The image was loaded from a file that kept the bytes of its chunks but not their values (they "
                                       "could not be read when it was saved, or an SDK without chunk data wrote it)";
                state.incomplete = (flags & Container::kFlagIncomplete) != 0;
                // Clamped to the data actually present: a declared 5000 with 4096 bytes of data
                // gives 4096.
                state.validPayloadSize = std::min<uint64_t>(validPayloadSize, dataSize);
                // Saved images always had data, if only of zero bytes: so has the loaded one.
                state.storage = AllocateData(dataSize);
                state.data = state.storage.get();
                // The bytes are copied into the image's own block, so the loaded image does not
                // depend on the FileBytes after this returns.
                std::memcpy(state.data, data, dataSize);
                state.bufferSize = dataSize;
                // The state is moved into an immutable shared state and wrapped as a new image.
                return ImageInternal::ImageFactory::Make(std::make_shared<const ImageState>(std::move(state)));
            }
        } // namespace

        // Every image is snapshotted and checked before the first byte is written, so a bad entry
        // stops the save with nothing written.
        void WriteContainer(const std::vector<ImagePtr>& images, AtomicFile& file)
        {
            std::vector<StatePtr> states;
            states.reserve(images.size());
            for (size_t i = 0; i < images.size(); ++i)
            {
                StatePtr state = SnapshotOf(*images[i]);
                if (state->data == nullptr)
                    OSTREL_THROW(
                        OSTREL_ERR_NO_DATA,
                        ("Image " + std::to_string(i) + " of the list has no pixels to save: it is empty or was released.").c_str());
                states.push_back(std::move(state));
            }
            // The file header stores the count in 32 bits, so longer lists are refused.
            if (states.size() > 0xFFFFFFFFu)
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The list holds too many images for one file.");
            // The version follows the snapshots, not the images, so it matches the states actually
            // written.
            const bool withChunkValues = AnyChunkValues(states);
            WriteFileHeader(static_cast<uint32_t>(states.size()), withChunkValues, file);
            for (const StatePtr& state : states)
                WriteOne(*state, file, withChunkValues);
        }

        // Same as the list form for one image: version 2 only when this image has chunk data.
        void WriteContainer(const IImage& image, AtomicFile& file)
        {
            const StatePtr state = SnapshotOf(image);
            if (state->data == nullptr)
                OSTREL_THROW(OSTREL_ERR_NO_DATA, "The image has no pixels to save: it is empty or was released.");
            const bool withChunkValues = state->chunkData != nullptr;
            WriteFileHeader(1, withChunkValues, file);
            WriteOne(*state, file, withChunkValues);
        }

        std::vector<ImagePtr> ReadContainer(const FileBytes& file)
        {
            const std::vector<uint8_t>& bytes = file.bytes;
            // The signature is checked first, so a file of another kind gets a signature error
            // rather than a truncation error.
            if (bytes.size() < 8 || std::memcmp(bytes.data(), Container::kMagic, 8) != 0)
                ThrowBadFile(file, "an SDK image file", "it does not start with the SDK image file's signature");
            if (bytes.size() < Container::kFileHeaderSize)
                ThrowBadFile(file, "an SDK image file", "it is truncated within its header");
            Reader r(bytes.data() + 8);
            const uint16_t version = r.U16();
            const uint16_t fileHeaderSize = r.U16();
            const uint16_t imageHeaderSize = r.U16();
            // The reserved field is read past and not checked.
            r.U16();
            const uint32_t count = r.U32();
            if (version != Container::kVersion && version != Container::kVersionWithChunkValues)
                ThrowUnsupportedFile(
                    file, "an SDK image file", "an SDK image file of version " + std::to_string(version) + " (this SDK reads versions 1 and 2)");
            const bool withChunkValues = version == Container::kVersionWithChunkValues;
            const size_t leastImageHeaderSize = withChunkValues ? Container::kImageHeaderSizeWithChunkValues : Container::kImageHeaderSize;
            // Header sizes larger than the known fields are accepted and their extra bytes
            // skipped; smaller ones, or a file header longer than the file, are refused.
            if (fileHeaderSize < Container::kFileHeaderSize || imageHeaderSize < leastImageHeaderSize ||
                fileHeaderSize > bytes.size())
                ThrowBadFile(file, "an SDK image file", "its header sizes are too small or past its end");
            // Each image takes at least its header: a count the file cannot hold is refused first.
            if (uint64_t(count) * imageHeaderSize > bytes.size() - fileHeaderSize)
                ThrowBadFile(file, "an SDK image file", "it declares " + std::to_string(count) + " images, more than it holds");
            std::vector<ImagePtr> images;
            images.reserve(count);
            // Starting at the declared file header size skips any extra file header bytes.
            size_t position = fileHeaderSize;
            for (uint32_t i = 0; i < count; ++i)
                images.push_back(ReadOne(file, position, imageHeaderSize, withChunkValues, i));
            return images;
        }
    } // namespace ImageFiles
} // namespace Ostrel
