/*
 * Keeps a per-thread stack of WaitInterruption objects, linked through m_outer, which the SDK's
 * waits query.
 */
#include "WaitInterruption.h"

namespace Ostrel
{
    namespace
    {
        // The innermost check in effect on each thread.
        thread_local const WaitInterruption* t_current = nullptr;
    } // namespace

    WaitInterruption::WaitInterruption(Check check, void* context)
        : m_check(check), m_context(context), m_outer(t_current)
    {
        t_current = this;
    }

    WaitInterruption::~WaitInterruption()
    {
        // Restores the outer object, so objects must end in reverse order of creation, each on the
        // thread that made it.
        t_current = m_outer;
    }

    bool WaitInterruption::Requested()
    {
        const WaitInterruption* current = t_current;
        return current != nullptr && current->m_check != nullptr && current->m_check(current->m_context);
    }

    bool WaitInterruption::Active()
    {
        const WaitInterruption* current = t_current;
        // Only the innermost object counts: one made with a null check hides any outer check.
        return current != nullptr && current->m_check != nullptr;
    }
} // namespace Ostrel
