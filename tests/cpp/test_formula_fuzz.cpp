// Random mutations of valid formulas: whatever the text, compiling either succeeds or throws
// Ostrel::Exception, and evaluating either returns or throws Ostrel::Exception - never a crash,
// a hang or another exception. Bounded to a few seconds; the seed is fixed so a failure repeats.

#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OstrelException.h"
#include "genapi/formula/Formula.h"

using Ostrel::GenApi::detail::Formula;
using Ostrel::GenApi::detail::FormulaArithmetic;
using Ostrel::GenApi::detail::FormulaConstant;
using Ostrel::GenApi::detail::FormulaVariables;

namespace
{
    // Supplies variable values during evaluation. Each call takes a fresh draw from the shared
    // generator, so the three evaluations of one compiled formula usually see different inputs.
    // The index only decides the type in IsFloat; it never decides which value is returned.
    class RandomVariables : public FormulaVariables
    {
      public:
        explicit RandomVariables(std::mt19937_64& rng) : m_rng(rng) {}

        int64_t GetInteger(size_t index) override
        {
            // Alongside small values, the table holds the int64 extremes, so negation,
            // multiplication and shifts in the seeds can overflow.
            static const int64_t kValues[] = {0, 1, -1, 2, 7, -7, 63, 64, 255, std::numeric_limits<int64_t>::max(),
                                              std::numeric_limits<int64_t>::min()};
            // The remainder by the element count (11 here) gives an index from 0 to 10, whatever
            // the generator returns.
            return kValues[m_rng() % (sizeof kValues / sizeof kValues[0])];
        }

        double GetFloat(size_t index) override
        {
            // Signed zero, infinity, NaN, the smallest denormal and magnitudes near the double
            // limit reach functions such as SQRT, LN and ROUND with inputs outside their ordinary
            // domains.
            static const double kValues[] = {0.0,
                                             -0.0,
                                             0.5,
                                             -2.5,
                                             1e300,
                                             -1e300,
                                             2147483648.0,
                                             std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::denorm_min()};
            return kValues[m_rng() % (sizeof kValues / sizeof kValues[0])];
        }

        bool IsFloat(size_t index) override
        {
            return index >= 2; // A and B are integers, F and G floats
        }

      private:
        // This is a reference to the test's generator, which must outlive this object. Mutate and
        // the evaluations draw from the same stream, so a run repeats only while the order of all
        // draws stays the same.
        std::mt19937_64& m_rng;
    };

    // Each seed stresses a different area: bit operations, chained ternaries, the function names,
    // the constant K with the expressions E1/E2, and literals too large for 64 bits. Mutating them
    // keeps much of the text close to valid syntax.
    const char* const kSeeds[] = {
        "(A & 0xFF) << 8 | B",
        "A=0?10:A=1?20:30",
        "-(A)-1+SGN(B)*NEG(F)",
        "ROUND(F*1.5e3, 2) + SQRT(ABS(G)) - LN(2) * LG(100)",
        "(A>>4)%3 ** 2 - ~B ^ 0x7FFFFFFF",
        "A<>B && F>=G || !0",
        "E1 * K + E2 / 3",
        "ATAN(F)+COS(G)-SIN(PI)+TAN(E)+ASIN(0.5)-ACOS(0.5)+EXP(1)+TRUNC(F)+FLOOR(G)+CEIL(F)",
        "((((A))))?(B):(F<0?1:2)",
        "2**63 + 9223372036854775807 * 99999999999999999999 - 0xFFFFFFFFFFFFFFFFF",
        "A/B%F*G<<A>>B",
    };

    // The characters used for insertion and replacement are digits, operator characters, the
    // variable letters, blanks and letters from function names. The `sizeof - 1` at each use skips
    // the terminating NUL, so NUL is never inserted.
    const char kAlphabet[] = "0123456789xXeE.+-*/%<>=&|^~!?:(),ABFGKE12 \tPISNRQTOUDLCa_";

    // Applies 1 to 4 random edits to a copy of the text. Edits can grow the text but never make it
    // invalid UTF-8, because every byte comes from the ASCII alphabet or from a seed.
    std::string Mutate(std::string text, std::mt19937_64& rng)
    {
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k)
        {
            // The position runs from 0 to size inclusive, so an insertion can land at the end.
            // Delete and replace ignore that end position, so such an edit is a no-op.
            const size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
            switch (rng() % 5)
            {
            case 0: // insert a character
                text.insert(text.begin() + pos, kAlphabet[rng() % (sizeof kAlphabet - 1)]);
                break;
            case 1: // delete a character
                if (!text.empty() && pos < text.size())
                    text.erase(pos, 1);
                break;
            case 2: // replace a character
                if (!text.empty() && pos < text.size())
                    text[pos] = kAlphabet[rng() % (sizeof kAlphabet - 1)];
                break;
            case 3: // duplicate a piece
                if (!text.empty())
                {
                    const size_t from = rng() % text.size();
                    // The length is at least 1 and at most min(12, size - from), so substr stays
                    // inside the text. For example, size 5 and from 3 give a length of 1 or 2.
                    const size_t len = 1 + rng() % std::min<size_t>(12, text.size() - from);
                    text.insert(pos, text.substr(from, len));
                }
                break;
            default: // splice in a piece of another seed
            {
                const std::string other = kSeeds[rng() % (sizeof kSeeds / sizeof kSeeds[0])];
                // Every seed is non-empty, so `other.size()` is never zero here and the remainder
                // is defined.
                const size_t from = rng() % other.size();
                const size_t len = 1 + rng() % std::min<size_t>(16, other.size() - from);
                text.insert(pos, other.substr(from, len));
                break;
            }
            }
        }
        return text;
    }
} // namespace

TEST(FormulaFuzz, MutatedFormulasCompileOrThrowAndEvaluateOrThrow)
{
    // A fixed seed makes every mutation and every drawn variable value repeat from run to run.
    std::mt19937_64 rng(20240611);
    const std::vector<std::string> variables{"A", "B", "F", "G"};
    const std::vector<FormulaConstant> constants{{"K", 3}};
    // E2 refers to E1, so mutated texts that mention E2 compile through a nested expression as
    // well as a direct one.
    const std::vector<std::pair<std::string, std::string>> expressions{{"E1", "A+F"}, {"E2", "E1*2"}};
    RandomVariables vars(rng);

    size_t compiled = 0, evaluated = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 6000; ++round)
    {
        const std::string text = Mutate(kSeeds[rng() % (sizeof kSeeds / sizeof kSeeds[0])], rng);
        // Odd rounds compile with float arithmetic and even rounds with integer arithmetic, so
        // each mode gets 3000 texts.
        const FormulaArithmetic arithmetic = (round & 1) ? FormulaArithmetic::Float : FormulaArithmetic::Integer;
        try
        {
            Formula f(text, variables, constants, expressions, arithmetic, "Fuzz");
            ++compiled;
            // Each compiled formula is evaluated three times, each time with newly drawn variable
            // values. An Ostrel::Exception from evaluation is allowed and only skipped in the
            // count.
            for (int k = 0; k < 3; ++k)
            {
                try
                {
                    if (arithmetic == FormulaArithmetic::Integer)
                        (void)f.EvaluateInteger(vars);
                    else
                        (void)f.EvaluateFloat(vars);
                    ++evaluated;
                }
                catch (const Ostrel::Exception&)
                {
                }
            }
        }
        catch (const Ostrel::Exception& e)
        {
            // A compile error must say which node it concerns.
            ASSERT_NE(std::string(e.GetErrorMessage()).find("Node 'Fuzz'"), std::string::npos)
                << "formula " << text << ": " << e.GetErrorMessage();
        }
        // Anything else (another exception type) escapes and fails the test.
    }
    // This is the wall time for all 6000 rounds, checked against the 20-second bound below.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The mutations must reach the evaluator, not only the syntax errors.
    EXPECT_GT(compiled, 300u);
    EXPECT_GT(evaluated, 300u);
    // The test fails if the rounds took 20 seconds or more.
    EXPECT_LT(seconds, 20.0);
}
