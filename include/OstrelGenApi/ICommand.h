#ifndef OSTREL_GENAPI_ICOMMAND_H
#define OSTREL_GENAPI_ICOMMAND_H

#include "OstrelGenApi/IValue.h"

namespace Ostrel
{
    namespace GenApi
    {
        /** A feature that starts an action in the device. */
        class OSTREL_API ICommand : virtual public IValue
        {
          public:
            /**
             * Starts the command.
             *
             * @param Verify True to check that the node is writable first.
             */
            virtual void Execute(bool Verify = true) = 0;

            /** Starts the command (Execute with its default). */
            virtual void operator()() { Execute(); }

            /**
             * Asks the device whether the last Execute has finished.
             *
             * @param Verify True to check that the node is readable first.
             * @return True when the command is done.
             */
            virtual bool IsDone(bool Verify = true) = 0;

          protected:
            ~ICommand() {}
        };
    } // namespace GenApi
} // namespace Ostrel

#endif
