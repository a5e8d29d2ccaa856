#include "SplitFileNames.h"

#include <cstdio>

namespace Ostrel
{
    namespace Video
    {
        std::string SplitFileName(const std::string& firstName, unsigned int index)
        {
            if (index == 0)
            {
                return firstName;
            }
            const size_t slash = firstName.rfind('/');
            size_t dot = firstName.rfind('.');
            // A dot in a folder's name, or leading a hidden file's name, starts no extension.
            const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            if (dot == std::string::npos || dot <= nameStart)
            {
                dot = firstName.size();
            }
            char number[16];
            std::snprintf(number, sizeof number, "-%04u", index);
            return firstName.substr(0, dot) + number + firstName.substr(dot);
        }
    } // namespace Video
} // namespace Ostrel
