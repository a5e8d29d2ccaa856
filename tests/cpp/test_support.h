#ifndef OSTREL_TESTS_TEST_SUPPORT_H
#define OSTREL_TESTS_TEST_SUPPORT_H

// Small helpers that the C++ tests of every area share: catching the SDK's exception and
// seeing an SDK string as the bytes it holds.

#include <string>

#include <gtest/gtest.h>

#include "OstrelException.h"
#include "OstrelGenApi/GCString.h"

namespace ostrel_test
{
    // Runs an operation that must throw Ostrel::Exception and returns that exception. If it
    // throws nothing, the test fails (naming what, when given) and an exception with no error
    // is returned, so that the caller's own checks on it fail too.
    template <class Operation>
    Ostrel::Exception ExpectOstrelException(Operation operation, const std::string& what = std::string())
    {
        try
        {
            operation();
        }
        catch (const Ostrel::Exception& e)
        {
            return e;
        }
        ADD_FAILURE() << (what.empty() ? std::string() : what + ": ") << "no Ostrel::Exception was thrown";
        return Ostrel::Exception(0, "", "", "", Ostrel::OSTREL_ERR_SUCCESS);
    }

    // All the bytes of s, embedded zeros included (c_str() alone would stop at the first).
    inline std::string Bytes(const Ostrel::GenICam::gcstring& s)
    {
        return std::string(s.c_str(), s.size());
    }
} // namespace ostrel_test

#endif
