#ifndef OSTREL_IMAGE_CODECS_FILEACCESS_H
#define OSTREL_IMAGE_CODECS_FILEACCESS_H

// Reading an image file whole, and writing one so that it appears complete or not at all.
//
// A decoder works on the file's bytes in memory, so that every size a header claims can be
// checked against what the file really holds before anything is allocated for it. An encoder
// writes to a new file beside the target and renames it over the target once everything is
// written: a failed save (a full disk, a pixel format the encoder refuses half-way, a
// crash) never leaves a truncated image under the name asked for, nor destroys the file that
// was there before.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel
{
    namespace ImageFiles
    {
        /** A whole file in memory. */
        struct FileBytes
        {
            std::string path;
            std::vector<uint8_t> bytes;
        };

        /**
         * Reads a regular file whole.
         *
         * @throws Exception OSTREL_ERR_IO for a missing file, a folder, a file that cannot be
         *     read; the message names the path and says what to do.
         */
        FileBytes ReadWholeFile(const char* path);

        /** A file being written under a temporary name in the folder of its target. */
        class AtomicFile
        {
          public:
            /**
             * Creates the temporary file.
             *
             * @throws Exception OSTREL_ERR_IO when the folder is missing or not writable, or
             *     the target is a folder.
             */
            explicit AtomicFile(const char* targetPath);
            /** Removes the temporary file unless Commit() succeeded. */
            ~AtomicFile();

            AtomicFile(const AtomicFile&) = delete;
            AtomicFile& operator=(const AtomicFile&) = delete;

            /** The stream to write to (buffered). */
            std::FILE* Stream() const { return m_stream; }
            /** The temporary file's path, for libraries that open files by name. */
            const std::string& TemporaryPath() const { return m_temporaryPath; }
            /** The path asked for. */
            const std::string& TargetPath() const { return m_targetPath; }

            /**
             * Writes bytes to the stream.
             *
             * @throws Exception OSTREL_ERR_IO when the write fails (a full disk).
             */
            void Write(const void* data, size_t size);

            /**
             * Flushes and closes the stream, then gives the file its target name.
             *
             * @throws Exception OSTREL_ERR_IO when flushing or renaming fails; the temporary
             *     file is removed and the target left as it was.
             */
            void Commit();

            /** Closes the stream of a library that wrote to the temporary path by itself. */
            void CloseStream();

          private:
            [[noreturn]] void Fail(const std::string& what, int error);

            std::string m_targetPath;
            std::string m_finalPath; // the target with symbolic links resolved
            std::string m_temporaryPath;
            static constexpr size_t kBufferSize = size_t(1) << 20;
            std::unique_ptr<char[]> m_buffer; // the stream's buffer: outlives the stream
            std::FILE* m_stream = nullptr;
            bool m_committed = false;
        };
    } // namespace ImageFiles
} // namespace Ostrel

#endif
