/*
 * Reads image files whole into memory, and writes new ones under a random hidden name in the
 * target's folder that is renamed over the target only when Commit succeeds. ReadWholeFile opens,
 * checks and reads a regular file, turning errno values into messages that name the path.
 * AtomicFile's constructor resolves a symbolic link, creates the temporary file exclusively and
 * wraps it in a stdio stream with a 1 MiB buffer. Write feeds that stream, and Commit flushes,
 * closes and renames. Fail and the destructor remove the temporary file whenever Commit has not
 * completed, and every failure ends in an Ostrel exception.
 */
#include "image/codecs/FileAccess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "OstrelException.h"

namespace Ostrel
{
    namespace ImageFiles
    {
        namespace
        {
            // The folder part of a path, ready to have "/" appended: "img.png" gives ".",
            // "/img.png" gives "/", and "a/b/img.png" gives "a/b".
            std::string FolderOf(const std::string& path)
            {
                const size_t slash = path.find_last_of('/');
                if (slash == std::string::npos)
                    return ".";
                return slash == 0 ? "/" : path.substr(0, slash);
            }

            // The part after the last slash, or the whole path when it has none: "a/b/img.png"
            // gives "img.png".
            std::string NameOf(const std::string& path)
            {
                const size_t slash = path.find_last_of('/');
                return slash == std::string::npos ? path : path.substr(slash + 1);
            }

            [[noreturn]] void ThrowIo(const std::string& message)
            {
                OSTREL_THROW(OSTREL_ERR_IO, message.c_str());
            }

            // Turns an errno value into words for a save message; codes not listed fall back to
            // the C library's own text.
            std::string Reason(int error)
            {
                switch (error)
                {
                case ENOENT:
                    return "the folder does not exist";
                case EACCES:
                case EPERM:
                    return "no permission to write in the folder";
                case EROFS:
                    return "the folder is on a read-only file system";
                case ENOSPC:
                    return "the disk is full";
                case EDQUOT:
                    return "the disk quota is used up";
                case ENOTDIR:
                    return "a part of the path is not a folder";
                case ENAMETOOLONG:
                    return "the name is too long";
                default:
                    return std::strerror(error);
                }
            }

            // Eight characters drawn from 36 letters and digits. The generator is seeded once per
            // thread, so threads saving at the same time share no state and need no lock.
            std::string RandomSuffix()
            {
                static thread_local std::mt19937_64 generator{std::random_device{}()};
                static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
                std::string suffix(8, '0');
                for (char& c : suffix)
                    c = digits[generator() % 36];
                return suffix;
            }
        } // namespace

        FileBytes ReadWholeFile(const char* path)
        {
            if (path == nullptr || *path == '\0')
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The file name is empty: name the image file to load.");
            FileBytes file;
            file.path = path;
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
            {
                const int error = errno;
                if (error == ENOENT)
                    ThrowIo("Cannot load '" + file.path + "': the file does not exist.");
                if (error == EACCES)
                    ThrowIo("Cannot load '" + file.path + "': no permission to read it.");
                ThrowIo("Cannot load '" + file.path + "': " + std::strerror(error) + ".");
            }
            // Closes the descriptor on every exit from here on, including each throw below.
            struct Closer
            {
                int fd;
                ~Closer() { ::close(fd); }
            } closer{fd};
            struct stat info;
            if (::fstat(fd, &info) != 0)
                ThrowIo("Cannot load '" + file.path + "': " + std::strerror(errno) + ".");
            if (S_ISDIR(info.st_mode))
                ThrowIo("Cannot load '" + file.path + "': it is a folder, not an image file.");
            if (!S_ISREG(info.st_mode))
                ThrowIo("Cannot load '" + file.path + "': it is not a regular file.");
            const size_t size = static_cast<size_t>(info.st_size);
            // st_size sizes the buffer in one allocation; a failed allocation becomes an
            // out-of-memory error instead of escaping as std::bad_alloc.
            try
            {
                file.bytes.resize(size);
            }
            catch (const std::bad_alloc&)
            {
                OSTREL_THROW(OSTREL_ERR_OUT_OF_MEMORY, ("Cannot load '" + file.path + "': not enough memory to read it.").c_str());
            }
            size_t done = 0;
            // read may return fewer bytes than asked, so the loop goes on from done, and it
            // retries when a signal interrupts it. A file that grew since fstat is read only up to
            // the size fstat gave.
            while (done < size)
            {
                const ssize_t got = ::read(fd, file.bytes.data() + done, size - done);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    ThrowIo("Cannot load '" + file.path + "': " + std::strerror(errno) + ".");
                if (got == 0)
                    break; // shrank meanwhile: decode what is there, its decoder sees the end
                done += static_cast<size_t>(got);
            }
            // Drops the unfilled tail when the file shrank during the read; an empty file gives an
            // empty vector.
            file.bytes.resize(done);
            return file;
        }

        AtomicFile::AtomicFile(const char* targetPath)
        {
            if (targetPath == nullptr || *targetPath == '\0')
                OSTREL_THROW(OSTREL_ERR_INVALID_PARAMETER, "The file name is empty: name the image file to save.");
            m_targetPath = targetPath;
            m_finalPath = m_targetPath;
            struct stat info;
            // lstat, not stat, so that a symbolic link is seen as a link. When nothing exists at
            // the path the mode stays 0, which skips the folder check and the permission copy.
            if (::lstat(targetPath, &info) == 0)
            {
                if (S_ISLNK(info.st_mode))
                {
                    // Saving over a link writes the file it points to, as writing in place would.
                    char resolved[PATH_MAX];
                    // If realpath fails, the link's own path stays the final path; a stat that
                    // then fails leaves the mode at 0.
                    if (::realpath(targetPath, resolved) != nullptr)
                        m_finalPath = resolved;
                    if (::stat(m_finalPath.c_str(), &info) != 0)
                        info.st_mode = 0;
                }
                if (S_ISDIR(info.st_mode))
                    ThrowIo("Cannot save '" + m_targetPath + "': it is a folder; give a file name.");
            }
            else
                info.st_mode = 0;

            // The temporary file lives in the final path's own folder, so the rename in Commit
            // stays on one file system.
            const std::string folder = FolderOf(m_finalPath);
            int fd = -1;
            // O_EXCL never reuses an existing file. On EEXIST another random name is tried, up to
            // 16 times, and any other error stops the loop at once. For example, "out/img.png"
            // might get "out/.img.png.k3x9a0qz.part".
            for (int attempt = 0; fd < 0 && attempt < 16; ++attempt)
            {
                m_temporaryPath = folder + "/." + NameOf(m_finalPath) + "." + RandomSuffix() + ".part";
                // 0666 and the process's umask, as for any new file; an existing target's
                // permissions are kept below.
                fd = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0 && errno != EEXIST)
                    break;
            }
            if (fd < 0)
            {
                const int error = errno;
                ThrowIo("Cannot save '" + m_targetPath + "' in '" + folder + "': " + Reason(error) + ".");
            }
            // An existing regular target passes its permission bits to the replacement. A failure
            // here is ignored, which leaves the umask's bits.
            if (S_ISREG(info.st_mode))
                (void)::fchmod(fd, info.st_mode & 07777);
            // On failure the descriptor is closed and the temporary file removed here, because the
            // destructor does not run for a constructor that throws.
            m_stream = ::fdopen(fd, "wb");
            if (m_stream == nullptr)
            {
                const int error = errno;
                ::close(fd);
                ::unlink(m_temporaryPath.c_str());
                ThrowIo("Cannot save '" + m_targetPath + "': " + std::strerror(error) + ".");
            }
            // The encoders write rows and the JPEG library 4 KB blocks: gathered into large
            // writes, which cost the file system far less than many small ones. (The C library
            // would ignore the size without a buffer of our own.)
            m_buffer.reset(new char[kBufferSize]);
            std::setvbuf(m_stream, m_buffer.get(), _IOFBF, kBufferSize);
        }

        // Unless Commit completed, an abandoned or failed save removes its temporary file; the
        // target itself is never touched here.
        AtomicFile::~AtomicFile()
        {
            if (m_stream != nullptr)
                std::fclose(m_stream);
            if (!m_committed)
                ::unlink(m_temporaryPath.c_str());
        }

        // Closes and removes the temporary file, then marks it committed so the destructor neither
        // closes the stream again nor unlinks the path a second time. It then throws with the
        // reason for errno.
        void AtomicFile::Fail(const std::string& what, int error)
        {
            if (m_stream != nullptr)
            {
                std::fclose(m_stream);
                m_stream = nullptr;
            }
            ::unlink(m_temporaryPath.c_str());
            m_committed = true; // nothing left to remove
            ThrowIo("Cannot save '" + m_targetPath + "': " + what + " (" + Reason(error) + ").");
        }

        void AtomicFile::Write(const void* data, size_t size)
        {
            // A short fwrite counts as a failure, and errno is passed on before any other call can
            // change it.
            if (size != 0 && std::fwrite(data, 1, size, m_stream) != size)
                Fail("writing failed", errno);
        }

        void AtomicFile::CloseStream()
        {
            // m_stream is cleared before Fail so that Fail does not call fclose on a stream that
            // is already closed. fclose itself can report a delayed write error, such as a full
            // disk.
            if (m_stream != nullptr && std::fclose(m_stream) != 0)
            {
                m_stream = nullptr;
                Fail("writing failed", errno);
            }
            m_stream = nullptr;
        }

        // Needs every write done first. fflush and ferror catch errors from earlier buffered
        // writes. When a library already closed the stream through CloseStream, only the rename
        // remains.
        void AtomicFile::Commit()
        {
            if (m_stream != nullptr)
            {
                if (std::fflush(m_stream) != 0 || std::ferror(m_stream))
                    Fail("writing failed", errno);
                CloseStream();
            }
            // rename replaces the final path in one step, so a reader sees the old file or the new
            // one and never a part. Naming m_finalPath replaces the file a link points to and
            // keeps the link itself.
            if (::rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0)
                Fail("it could not be given its name", errno);
            m_committed = true;
        }
    } // namespace ImageFiles
} // namespace Ostrel
