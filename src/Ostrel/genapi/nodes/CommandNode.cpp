/*
 * Implements a Command node. Execute writes the command value, which is CommandValue or 1 by
 * default, either to the source node or to a stored constant. IsDone reads the source back,
 * bypassing the cache, and reports done once that value no longer equals the command value.
 * ToString maps IsDone to "0" or "1", and FromString accepts only true-like text, which starts
 * Execute.
 */
#include "genapi/nodes/CommandNode.h"

#include <cstring>

#include "genapi/nodes/NumberText.h"
#include "genapi/xml/ElementReading.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {

            // Source elements are tried first; otherwise ReadOperand takes CommandValue and
            // reports whether it consumed the element.
            bool CommandImpl::ConfigureElement(NodeLoader& loader, pugi::xml_node el)
            {
                if (m_source.Configure(loader, *this, el, false))
                    return true;
                return loader.ReadOperand(*this, el, "CommandValue", false, m_commandValue);
            }

            EAccessMode CommandImpl::OwnAccessMode()
            {
                // Combines the source's access with that of any node behind CommandValue.
                return AccessNeeding(m_source.Access(*this), m_commandValue.node);
            }

            void CommandImpl::Execute(bool verify)
            {
                ValueBusyGuard busy(*this);
                CheckWritable(OSTREL_HERE);
                // Without a CommandValue, 1 is written.
                const int64_t command = m_commandValue.present ? EvalInt(m_commandValue, false) : 1;
                Operand* constant = nullptr;
                if (NodeImpl* node = m_source.WriteTarget(*this, constant))
                {
                    node->SetInt(command, verify);
                    // The device clears a command by itself: the next read must ask it.
                    node->InvalidateOwn();
                }
                else
                    constant->i = command;
                AfterWrite();
            }

            bool CommandImpl::IsDone(bool verify)
            {
                ValueBusyGuard busy(*this);
                // Readability is checked only when verify is set and the node is not implemented.
                if (verify && GetAccessMode() == NI)
                    CheckReadable(OSTREL_HERE);
                const Operand* constant = nullptr;
                NodeImpl* node = m_source.Current(*this, &constant);
                // With a constant source, or a source that cannot be read, there is nothing to
                // poll, so the command counts as done.
                if (node == nullptr)
                    return true;
                if (!IsReadable(node->GetAccessMode()))
                    return true;
                const int64_t command = m_commandValue.present ? EvalInt(m_commandValue, false) : 1;
                // With a CommandValue of 1, a read of 1 means the command is still running and a
                // read of 0 means it is done.
                const bool done = node->ReadAsInt(true) != command;
                if (done)
                    AfterWrite();
                return done;
            }

            std::string CommandImpl::ToString(bool verify, bool)
            {
                // As text a command is "1" while it runs and "0" once it is done.
                CheckReadable(OSTREL_HERE);
                return IsDone(verify) ? "0" : "1";
            }

            void CommandImpl::FromString(const std::string& text, bool verify)
            {
                // Only these four exact spellings start the command; " 1", "yes" and "0" all fail,
                // and no text stops a running command.
                if (text == "1" || text == "true" || text == "TRUE" || text == "True")
                    Execute(verify);
                else
                    Fail(OSTREL_ERR_GENICAM_INVALID_ARGUMENT, "'" + text + "' does not start the command (give 1 or true)", OSTREL_HERE);
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
