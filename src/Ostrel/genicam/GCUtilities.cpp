/*
 * Provides helpers for the GenICam layer: splitting strings on a delimiter set, percent-encoding
 * and decoding, listing the names a glob pattern covers, finding the path of the loaded module
 * that holds an address, expanding $(NAME) references, reading environment variables, and three
 * folder settings. The folder settings are the only shared state. Each read and write of them goes
 * through GetFolder or SetFolder under one mutex, so getters and setters may be called from any
 * thread in any order. A setter's value wins over the matching environment variable. Failures
 * throw Ostrel exceptions, and glob running out of memory goes through ThrowBadAlloc.
 */
#include "OstrelGenApi/GCUtilities"

#include <dlfcn.h>
#include <glob.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits.h>
#include <mutex>
#include <string>
#include <vector>

#include "OstrelException.h"

namespace Ostrel
{
    namespace GenICam
    {
        // Appends each maximal run of characters not in delimiters to tokens, keeping any entries
        // already there, and returns how many it added. A run of several delimiters counts as one,
        // and leading or trailing delimiters give no empty tokens. For example, "a,,b," with ","
        // adds "a" and "b" and returns 2. Empty text adds nothing, and empty delimiters make the
        // whole text one token.
        size_t Tokenize(const gcstring& str, gcstring_vector& tokens, const gcstring& delimiters)
        {
            const std::string& text = str.str();
            const std::string& separators = delimiters.str();
            size_t added = 0;
            size_t start = text.find_first_not_of(separators);
            while (start != std::string::npos)
            {
                const size_t end = text.find_first_of(separators, start);
                // When no delimiter follows, the token runs to the end of the text.
                const size_t length = (end == std::string::npos ? text.size() : end) - start;
                tokens.push_back(gcstring(text.data() + start, length));
                ++added;
                // The last token reached the end of the text, so there is nothing left to scan.
                if (end == std::string::npos)
                {
                    break;
                }
                start = text.find_first_not_of(separators, end);
            }
            return added;
        }

        // ---------------------------------------------------------------------------------
        // URL encoding

        namespace
        {
            // Letters, digits and "-._~" pass through UrlEncode unchanged; every other byte is
            // escaped.
            bool IsUnreserved(unsigned char c)
            {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
            }

            // Maps a hex digit of either case to 0..15 and anything else to -1, which UrlDecode
            // uses to reject a malformed escape.
            int HexValue(char c)
            {
                if (c >= '0' && c <= '9')
                    return c - '0';
                if (c >= 'A' && c <= 'F')
                    return c - 'A' + 10;
                if (c >= 'a' && c <= 'f')
                    return c - 'a' + 10;
                return -1;
            }
        } // namespace

        // Works byte by byte, so a multibyte UTF-8 character becomes several escapes. Each escape
        // uses uppercase hex, for example a space (0x20) becomes "%20" and "/" (0x2F) becomes
        // "%2F".
        gcstring UrlEncode(const gcstring& Input)
        {
            static const char digits[] = "0123456789ABCDEF";
            const std::string& in = Input.str();
            std::string out;
            out.reserve(in.size());
            for (const char ch : in)
            {
                // The unsigned byte keeps the high nibble of bytes above 0x7F in 8..15; 0xE9 gives
                // digits[14] and digits[9], so "%E9".
                const auto byte = static_cast<unsigned char>(ch);
                if (IsUnreserved(byte))
                {
                    out += ch;
                }
                else
                {
                    out += '%';
                    out += digits[byte >> 4];
                    out += digits[byte & 0x0F];
                }
            }
            return gcstring(out);
        }

        // Turns each "%" followed by two hex digits into that byte. A "%" without two valid digits
        // after it, such as "%G1" or a "%" near the end, is copied as it is, and "+" is not turned
        // into a space.
        gcstring UrlDecode(const gcstring& Input)
        {
            const std::string& in = Input.str();
            std::string out;
            out.reserve(in.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                // The escape needs both digit positions inside the string: "%41" has size 3, and i
                // = 0 passes because 2 < 3.
                if (in[i] == '%' && i + 2 < in.size())
                {
                    const int high = HexValue(in[i + 1]);
                    const int low = HexValue(in[i + 2]);
                    if (high >= 0 && low >= 0)
                    {
                        out += static_cast<char>((high << 4) | low);
                        // Skips the two digits just consumed; the loop's ++i then moves past the
                        // escape.
                        i += 2;
                        continue;
                    }
                }
                out += in[i];
            }
            return gcstring(out);
        }

        // ---------------------------------------------------------------------------------
        // Files

        namespace
        {
            // The last component of a path, ignoring trailing slashes ("a/b/" gives "b").
            std::string LastComponent(std::string path)
            {
                // Keeps at least one character, so "a/b/" becomes "a/b" and then "b", while "/"
                // stays one character long.
                while (path.size() > 1 && path.back() == '/')
                {
                    path.pop_back();
                }
                const size_t slash = path.find_last_of('/');
                return slash == std::string::npos ? path : path.substr(slash + 1);
            }

            // stat follows symbolic links, so a link to a directory counts as one; a path stat
            // cannot read counts as no directory.
            bool IsDirectory(const char* path)
            {
                struct stat info;
                return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
            }
        } // namespace

        // Appends the last path component, not the full path, of every match of FileTemplate. The
        // names are byte-sorted and placed after any entries already in CoveredFileNames. "." and
        // ".." are left out, and with DirectoriesOnly so is anything that is not a directory. An
        // empty template adds nothing.
        void GetFiles(const gcstring& FileTemplate, gcstring_vector& CoveredFileNames, const bool DirectoriesOnly)
        {
            if (FileTemplate.empty())
            {
                return;
            }
            glob_t matches{};
            // With flags 0 no trailing slash is added to directories. A pattern ending in "/"
            // still yields paths ending in "/", which LastComponent strips.
            const int result = glob(FileTemplate.c_str(), 0, nullptr, &matches);
            if (result == GLOB_NOSPACE)
            {
                // glob may have filled part of the result before running out of memory, and
                // ThrowBadAlloc never returns, so the result is freed first.
                globfree(&matches);
                ThrowBadAlloc();
            }
            std::vector<std::string> names;
            if (result == 0)
            {
                for (size_t i = 0; i < matches.gl_pathc; ++i)
                {
                    const char* path = matches.gl_pathv[i];
                    std::string name = LastComponent(path);
                    // "." and ".." name the folder itself and its parent, not entries of it.
                    if (name == "." || name == "..")
                    {
                        continue;
                    }
                    if (DirectoriesOnly && !IsDirectory(path))
                    {
                        continue;
                    }
                    names.push_back(std::move(name));
                }
            }
            // GLOB_NOMATCH and unreadable folders leave the list as it is: a pattern that
            // covers nothing is an ordinary answer.
            globfree(&matches);
            std::sort(names.begin(), names.end());
            for (const std::string& name : names)
            {
                CoveredFileNames.push_back(gcstring(name));
            }
        }

        // Uses dladdr1 with RTLD_DL_LINKMAP to find the link map of the loaded object that
        // contains the address, then returns its file path. The main program's empty name is
        // replaced by the target of /proc/self/exe, and a relative name is made absolute with
        // realpath. An absolute name is returned unchanged.
        gcstring GetModulePathFromFunction(void* pFunction)
        {
            void* address = pFunction;
            if (!address)
            {
                // A null address stands for the SDK library: any function of ours lies in it.
                address = reinterpret_cast<void*>(&GetModulePathFromFunction);
            }
            Dl_info info{};
            link_map* module = nullptr;
            // Either no loaded object contains the address or no link map came back. The message
            // shows the address the caller passed, not the substitute used for null.
            if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || !module)
            {
                char text[64];
                std::snprintf(text, sizeof text, "%p", pFunction);
                OSTREL_THROW(
                    OSTREL_ERR_GENICAM_RUN_TIME,
                    (std::string("GetModulePathFromFunction: the address ") + text +
                     " lies in no loaded library or program; pass the address of a function")
                        .c_str());
            }
            const char* name = module->l_name;
            if (!name || name[0] == '\0')
            {
                // The main program has no name in the list of loaded modules.
                char path[PATH_MAX];
                // readlink writes no terminating NUL, so the length it returns is passed to
                // gcstring explicitly.
                const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
                if (length <= 0)
                {
                    OSTREL_THROW(
                        OSTREL_ERR_GENICAM_RUN_TIME,
                        "GetModulePathFromFunction: the path of the running program cannot be read from /proc/self/exe");
                }
                return gcstring(path, static_cast<size_t>(length));
            }
            if (name[0] != '/')
            {
                // A library loaded by a relative path; make it absolute but keep symbolic
                // links of absolute paths as they are (libOstrel.so.4 is one).
                char path[PATH_MAX];
                // If realpath fails, the relative name falls through and is returned as it was
                // loaded.
                if (realpath(name, path))
                {
                    return gcstring(path);
                }
            }
            return gcstring(name);
        }

        // ---------------------------------------------------------------------------------
        // Environment

        void ReplaceEnvironmentVariables(gcstring& Buffer, bool ReplaceBlankBy20)
        {
            // Replaces each "$(NAME)" with the value of environment variable NAME, and an unset
            // variable with nothing. It works on a copy and assigns Buffer once at the end. For
            // example, with HOME=/home/u, "$(HOME)/x" becomes "/home/u/x". With "$(A$(B)", the
            // first "$(" has no ")" before the next "$(", so "$(A" stays as text and "$(B)" is
            // expanded.
            std::string text = Buffer.str();
            size_t position = 0;
            while ((position = text.find("$(", position)) != std::string::npos)
            {
                const size_t nameStart = position + 2;
                const size_t close = text.find(')', nameStart);
                if (close == std::string::npos)
                {
                    break; // unterminated: kept as it is
                }
                // When there is no further "$(", nextOpen is npos, which compares greater than any
                // close, so the name runs to this ")".
                const size_t nextOpen = text.find("$(", nameStart);
                if (nextOpen < close)
                {
                    // This "$(" is not closed before the next one starts: keep it as text.
                    position = nextOpen;
                    continue;
                }
                const std::string name = text.substr(nameStart, close - nameStart);
                const char* value = std::getenv(name.c_str());
                const std::string replacement = value ? value : "";
                // Replaces "$(" through ")" inclusive: for "$(X)" at 0, close is 3 and the length
                // is 3 + 1 - 0 = 4.
                text.replace(position, close + 1 - position, replacement);
                // Continue after the inserted value: it is never expanded again.
                position += replacement.size();
            }
            // Runs after expansion, so spaces that came from variable values are encoded too.
            if (ReplaceBlankBy20)
            {
                std::string encoded;
                encoded.reserve(text.size());
                for (const char ch : text)
                {
                    if (ch == ' ')
                        encoded += "%20";
                    else
                        encoded += ch;
                }
                text.swap(encoded);
            }
            Buffer = gcstring(text);
        }

        // A variable that is set but empty returns an empty string; only an unset one throws.
        gcstring GetValueOfEnvironmentVariable(const gcstring& VariableName)
        {
            gcstring value;
            if (!GetValueOfEnvironmentVariable(VariableName, value))
            {
                OSTREL_THROW(
                    OSTREL_ERR_GENICAM_RUN_TIME,
                    ("Environment variable '" + VariableName.str() + "' is not set").c_str());
            }
            return value;
        }

        // Returns false and leaves VariableContent untouched when the variable is unset. An empty
        // value counts as set.
        bool GetValueOfEnvironmentVariable(const gcstring& VariableName, gcstring& VariableContent)
        {
            const char* value = std::getenv(VariableName.c_str());
            if (!value)
            {
                return false;
            }
            VariableContent = value;
            return true;
        }

        // Uses the same test as the overloads above: set but empty still exists.
        bool DoesEnvironmentVariableExist(const gcstring& VariableName)
        {
            return std::getenv(VariableName.c_str()) != nullptr;
        }

        // ---------------------------------------------------------------------------------
        // Folders of the GenICam layer

        namespace
        {
            // description, environmentVariable and setterName only feed the message GetFolder
            // throws; value is the setter's override.
            struct FolderSetting
            {
                const char* description;
                const char* environmentVariable;
                const char* setterName;
                std::string value; // empty: not set through the setter
            };

            // Each enumerator is a row index into folderSettings, so the order here must match the
            // rows of the array.
            enum FolderKind
            {
                CacheFolder,
                LogConfig,
                CLProtocolFolder
            };

            // Guards the value fields of folderSettings and the getenv lookups made while reading
            // them.
            std::mutex folderMutex;
            FolderSetting folderSettings[] = {
                {"The GenICam cache folder", "GENICAM_CACHE", "SetGenICamCacheFolder", {}},
                {"The GenICam log configuration", "GENICAM_LOG_CONFIG", "SetGenICamLogConfig", {}},
                {"The GenICam CL protocol folder", "GENICAM_CLPROTOCOL", "SetGenICamCLProtocolFolder", {}},
            };

            // Looks in order at the setter's value, then at the environment variable, and throws a
            // message naming both ways to set the folder when neither gives text. Unlike
            // GetValueOfEnvironmentVariable, an empty environment variable counts as unset here.
            // The message is built under the lock and thrown after the lock's scope has ended.
            gcstring GetFolder(FolderKind kind)
            {
                std::string missing;
                {
                    std::lock_guard<std::mutex> lock(folderMutex);
                    const FolderSetting& setting = folderSettings[kind];
                    if (!setting.value.empty())
                    {
                        return gcstring(setting.value);
                    }
                    const char* value = std::getenv(setting.environmentVariable);
                    if (value && value[0] != '\0')
                    {
                        return gcstring(value);
                    }
                    missing = std::string(setting.description) + " is not set: call " + setting.setterName +
                              "() or set the environment variable " + setting.environmentVariable;
                }
                OSTREL_THROW(OSTREL_ERR_GENICAM_RUN_TIME, missing.c_str());
            }

            // Storing an empty value clears the override, so the getter falls back to the
            // environment variable again.
            void SetFolder(FolderKind kind, const gcstring& value)
            {
                std::lock_guard<std::mutex> lock(folderMutex);
                folderSettings[kind].value = value.str();
            }
        } // namespace

        gcstring GetGenICamCacheFolder()
        {
            return GetFolder(CacheFolder);
        }

        gcstring GetGenICamLogConfig()
        {
            return GetFolder(LogConfig);
        }

        gcstring GetGenICamCLProtocolFolder()
        {
            return GetFolder(CLProtocolFolder);
        }

        void SetGenICamCacheFolder(const gcstring& CacheFolder)
        {
            // The parameter named CacheFolder hides the enumerator, so the enumerator is reached
            // through FolderKind::.
            SetFolder(FolderKind::CacheFolder, CacheFolder);
        }

        void SetGenICamLogConfig(const gcstring& LogConfig)
        {
            SetFolder(FolderKind::LogConfig, LogConfig);
        }

        void SetGenICamCLProtocolFolder(const gcstring& CLProtocolFolder)
        {
            SetFolder(FolderKind::CLProtocolFolder, CLProtocolFolder);
        }

        // ---------------------------------------------------------------------------------
        // Errors

        void ThrowBadAlloc()
        {
            // Throws an Ostrel exception that carries this source location and the bad-allocation
            // error code; the function never returns normally.
            throw ::Ostrel::Exception(
                __LINE__,
                __FILE__,
                __func__,
                __DATE__,
                __TIME__,
                "BadAllocException Out of memory",
                OSTREL_ERR_GENICAM_BAD_ALLOCATION);
        }
    } // namespace GenICam
} // namespace Ostrel
