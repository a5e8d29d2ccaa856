#ifndef OSTREL_TRANSPORT_EMBEDDEDFILES_H
#define OSTREL_TRANSPORT_EMBEDDEDFILES_H

// The GenICam descriptions of the SDK's transport-layer modules and of the simulated camera
// are data files in the tree (tl/*.xml, sim/*.xml), built into the library as they are.

#include <string>

namespace Ostrel
{
    namespace Transport
    {
        /**
         * The content of a built-in file.
         *
         * @param name The file's name without folder, for example "StreamModule.xml".
         * @throws Exception OSTREL_ERR_NOT_AVAILABLE for a name that is not built in.
         */
        std::string EmbeddedFile(const char* name);
    } // namespace Transport
} // namespace Ostrel

#endif
