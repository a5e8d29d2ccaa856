#ifndef OSTREL_VIDEO_SPLIT_FILE_NAMES_H
#define OSTREL_VIDEO_SPLIT_FILE_NAMES_H

#include <string>

namespace Ostrel
{
    namespace Video
    {
        /**
         * The name of file number index of a recording split by size: index 0 is the name the
         * caller gave, the later ones put "-0001", "-0002" ... before its extension
         * ("run.avi", "run-0001.avi"; "run" gives "run-0001").
         */
        std::string SplitFileName(const std::string& firstName, unsigned int index);
    } // namespace Video
} // namespace Ostrel

#endif
