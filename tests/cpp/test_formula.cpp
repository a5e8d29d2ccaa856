// Tests of the formula compiler and evaluator of SwissKnife/IntSwissKnife/Converter/IntConverter
// nodes. The expected values of the semantic tables were observed on the EMVA reference GenApi
// (with the same variables), so that a device description evaluates here as it does there.

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "OstrelException.h"
#include "genapi/formula/Formula.h"
#include "test_support.h"

using Ostrel::GenApi::detail::Formula;
using Ostrel::GenApi::detail::FormulaArithmetic;
using Ostrel::GenApi::detail::FormulaConstant;
using Ostrel::GenApi::detail::FormulaVariables;
using ostrel_test::ExpectOstrelException;

namespace
{
    // Short aliases so that each table row reads as formula, arithmetic and expected values.
    constexpr FormulaArithmetic Integer = FormulaArithmetic::Integer;
    constexpr FormulaArithmetic Float = FormulaArithmetic::Float;
    // Expected wherever an integer result lands on the lowest 64-bit value. Examples from the
    // table are "1<<63", "2**63", "BIG+1" and "NEG(0-BIG-1)". The test requires that these wrap or
    // clamp to this value rather than throw.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Fed to a float variable further down, to check that an integer formula refuses a NaN value
    // rather than converting it.
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Expected for float results that overflow, such as "1e400", "EXP(1000)", "0**-1" and
    // "ROUND(1,400)". It is negated for "LN(0)".
    const double kInf = std::numeric_limits<double>::infinity();

    // Variables as a node map would supply them; every read is recorded.
    class FakeVariables : public FormulaVariables
    {
      public:
        // One named variable. isFloat decides which accessor may read it; only i or only f is
        // meaningful for a given entry.
        struct Var
        {
            std::string name;
            // Also what IsFloat reports, so the formula is expected to ask this before choosing
            // between GetInteger and GetFloat.
            bool isFloat;
            int64_t i;
            double f;
        };

        // The position of each entry in vars is the index the formula uses for it. This matches
        // the order Names() returns, which is what Compile receives.
        explicit FakeVariables(std::vector<Var> vars) : m_vars(std::move(vars)) {}

        // The names come out in storage order, so index k passed to Compile refers to m_vars[k].
        // Tests rely on this for the indices in expected reads.
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (const Var& v : m_vars)
                names.push_back(v.name);
            return names;
        }

        // The index is recorded before the type check, so a wrong-typed read still appears in
        // reads. at() throws std::out_of_range for an index outside the list instead of reading
        // past it.
        int64_t GetInteger(size_t index) override
        {
            reads.push_back(index);
            // A non-fatal check: evaluating an integer formula over float B must go through
            // GetFloat and round there, never through GetInteger.
            EXPECT_FALSE(m_vars.at(index).isFloat) << "integer read of float variable " << m_vars[index].name;
            return m_vars.at(index).i;
        }

        // Records the read in the same shared list as GetInteger, so reads gives the full order of
        // value fetches across both types.
        double GetFloat(size_t index) override
        {
            reads.push_back(index);
            EXPECT_TRUE(m_vars.at(index).isFloat) << "float read of integer variable " << m_vars[index].name;
            return m_vars.at(index).f;
        }

        bool IsFloat(size_t index) override
        {
            // Not recorded in reads, so type queries never count as reads in the laziness test.
            return m_vars.at(index).isFloat;
        }

        // Changes only the integer slot, so it is used only on integer variables, such as A at
        // index 0 or W and H in the change test.
        void Set(size_t index, int64_t v)
        {
            m_vars.at(index).i = v;
        }

        // The order of value fetches, with repeats. Public so tests can compare it whole;
        // "A=1?B:A=2?C:Z" with A=2 must give {0, 0, 5}.
        std::vector<size_t> reads;

      private:
        // Owned copy of the variables, indexed exactly as the formula's variable list.
        std::vector<Var> m_vars;
    };

    // The variables every row of the semantic table sees (the same values were given to the
    // reference): integers A, N, Z, BIG and floats B, C, D, H.
    FakeVariables StandardVariables()
    {
        // A fresh object on each call, so reads starts empty for every row. The indices are A=0,
        // N=1, Z=2, BIG=3, B=4, C=5, D=6 and H=7. H is the double just below 0.5; the table
        // expects it to read as 1 in an integer formula.
        return FakeVariables({
            {"A", false, 7, 0},
            {"N", false, -3, 0},
            {"Z", false, 0, 0},
            {"BIG", false, std::numeric_limits<int64_t>::max(), 0},
            {"B", true, 0, 2.5},
            {"C", true, 0, -2.5},
            {"D", true, 0, 0.0},
            {"H", true, 0, 0.49999999999999994},
        });
    }

    // Builds a formula with a fixed node name "Node", which every error test then looks for as
    // "Node 'Node'". The parameters are reordered so most calls need only text and arithmetic;
    // constants and expressions default to none.
    Formula Compile(
        const std::string& text,
        FormulaArithmetic arithmetic,
        const std::vector<std::string>& variables = {},
        const std::vector<FormulaConstant>& constants = {},
        const std::vector<std::pair<std::string, std::string>>& expressions = {})
    {
        return Formula(text, variables, constants, expressions, arithmetic, "Node");
    }

    // One table row. Only the field matching arithmetic is checked, and the other is left at 0.
    // For example, "7/2*2" expects 6 as an integer formula (7/2=3, 3*2=6) and 7.0 as a float
    // formula (3.5*2).
    struct Row
    {
        const char* formula;
        FormulaArithmetic arithmetic;
        // Rows imply the grouping: "2+3<<1" is 8 = 2+(3<<1), "2*3&1" is 2 = 2*(3&1), and
        // "1?2:0?4:5" is 4 = (1?2:0)?4:5. Also "-2**2" is 4, so the prefix minus applies before
        // **.
        int64_t integer; // expected result of an integer formula
        // Float shifts use a 32-bit count modulo 32, while integer shifts use modulo 64. So
        // "1<<-(2)+1", a shift by -3, gives 2^29 = 536870912 as a float and 2^61 as an integer.
        double real;     // expected result of a float formula
    };

    // clang-format off
    const Row kReferenceRows[] = {
    // precedence and associativity
    {"2+3*4**2 - 7/2", Integer, 47LL, 0.0},
    {"2+3*4**2 - 7/2", Float, 0, 46.5},
    {"2**3**2", Integer, 64LL, 0.0},
    {"2**3**2", Float, 0, 64.0},
    {"2*3**2", Integer, 18LL, 0.0},
    {"2*3**2", Float, 0, 18.0},
    {"8/2/2", Integer, 2LL, 0.0},
    {"8/2/2", Float, 0, 2.0},
    {"8-2-2", Integer, 4LL, 0.0},
    {"8-2-2", Float, 0, 4.0},
    {"7/2*2", Integer, 6LL, 0.0},
    {"7/2*2", Float, 0, 7.0},
    {"2+3<<1", Integer, 8LL, 0.0},
    {"2+3<<1", Float, 0, 8.0},
    {"1<<2+1", Integer, 5LL, 0.0},
    {"1<<2+1", Float, 0, 5.0},
    {"1|2^3", Integer, 0LL, 0.0},
    {"1|2^3", Float, 0, 0.0},
    {"1|2^3&4", Integer, 0LL, 0.0},
    {"1|2^3&4", Float, 0, 0.0},
    {"6&3|8", Integer, 10LL, 0.0},
    {"6&3|8", Float, 0, 10.0},
    {"1<<1<<1", Integer, 4LL, 0.0},
    {"1<<1<<1", Float, 0, 4.0},
    {"64>>2>>1", Integer, 8LL, 0.0},
    {"64>>2>>1", Float, 0, 8.0},
    {"1|1=0", Integer, 0LL, 0.0},
    {"1|1=0", Float, 0, 0.0},
    {"1^1=0", Integer, 1LL, 0.0},
    {"1^1=0", Float, 0, 1.0},
    {"1<2<3", Integer, 1LL, 0.0},
    {"1<2<3", Float, 0, 1.0},
    {"3>2>1", Integer, 0LL, 0.0},
    {"3>2>1", Float, 0, 0.0},
    {"0||A<=5", Integer, 1LL, 0.0},
    {"0||A<=5", Float, 0, 1.0},
    {"1||1&&0", Integer, 0LL, 0.0},
    {"1||1&&0", Float, 0, 0.0},
    {"0&&1||1", Integer, 1LL, 0.0},
    {"0&&1||1", Float, 0, 1.0},
    {"2*3&1", Integer, 2LL, 0.0},
    {"2*3&1", Float, 0, 2.0},
    {"~1+1", Integer, -1LL, 0.0},
    {"~1+1", Float, 0, -1.0},
    {"-2**2", Integer, 4LL, 0.0},
    {"-2**2", Float, 0, 4.0},
    {"-~1", Integer, 2LL, 0.0},
    {"-~1", Float, 0, 2.0},
    {"~-1", Integer, 0LL, 0.0},
    {"~-1", Float, 0, 0.0},
    {"-A-1", Integer, -8LL, 0.0},
    {"-A-1", Float, 0, -8.0},
    {"(1+2)*3", Integer, 9LL, 0.0},
    {"(1+2)*3", Float, 0, 9.0},
    // the prefix minus before a bracket or function negates the rest
    {"-(7)-1", Integer, -6LL, 0.0},
    {"-(7)-1", Float, 0, -6.0},
    {"-(7)+1", Integer, -8LL, 0.0},
    {"-(7)+1", Float, 0, -8.0},
    {"-(1)-2-3", Integer, 4LL, 0.0},
    {"-(1)-2-3", Float, 0, 4.0},
    {"2*-(7)-1", Integer, -12LL, 0.0},
    {"2*-(7)-1", Float, 0, -12.0},
    {"-(7)<5", Integer, 0LL, 0.0},
    {"-(7)<5", Float, 0, -0.0},
    {"-(7)**2", Integer, -49LL, 0.0},
    {"-(7)**2", Float, 0, -49.0},
    {"(-(7))-1", Integer, -8LL, 0.0},
    {"(-(7))-1", Float, 0, -8.0},
    {"-SGN(7)-1", Integer, 0LL, 0.0},
    {"-SGN(7)-1", Float, 0, -0.0},
    {"-~A-1", Integer, 9LL, 0.0},
    {"-~A-1", Float, 0, 9.0},
    {"~-(7)-1", Integer, 5LL, 0.0},
    {"~-(7)-1", Float, 0, 5.0},
    {"1<<-(2)+1", Integer, 2305843009213693952LL, 0.0},
    {"1<<-(2)+1", Float, 0, 536870912.0},
    {"-(1)?7:8", Integer, -7LL, 0.0},
    {"-(1)?7:8", Float, 0, -7.0},
    {"-(0)?7:8", Integer, -8LL, 0.0},
    {"-(0)?7:8", Float, 0, -8.0},
    {"3-(-(2)-1)", Integer, 4LL, 0.0},
    {"3-(-(2)-1)", Float, 0, 4.0},
    {"0?1:-(7)-1", Integer, -6LL, 0.0},
    {"0?1:-(7)-1", Float, 0, -6.0},
    // ternary
    {"1?2:3", Integer, 2LL, 0.0},
    {"1?2:3", Float, 0, 2.0},
    {"0?2:3", Integer, 3LL, 0.0},
    {"0?2:3", Float, 0, 3.0},
    {"1+1?10:20", Integer, 10LL, 0.0},
    {"1+1?10:20", Float, 0, 10.0},
    {"1 ? 2 : 3 + 100", Integer, 2LL, 0.0},
    {"1 ? 2 : 3 + 100", Float, 0, 2.0},
    {"1?2:0?4:5", Integer, 4LL, 0.0},
    {"1?2:0?4:5", Float, 0, 4.0},
    {"0?2:0?4:5", Integer, 5LL, 0.0},
    {"0?2:0?4:5", Float, 0, 5.0},
    {"1?0:0?7:8", Integer, 8LL, 0.0},
    {"1?0:0?7:8", Float, 0, 8.0},
    {"1?10:A=1", Integer, 0LL, 0.0},
    {"1?10:A=1", Float, 0, 0.0},
    {"0?10:A=7", Integer, 1LL, 0.0},
    {"0?10:A=7", Float, 0, 1.0},
    {"A=0?10:A=1?20:30", Integer, 30LL, 0.0},
    {"A=0?10:A=1?20:30", Float, 0, 30.0},
    {"A=7?10:A=1?20:30", Integer, 30LL, 0.0},
    {"A=7?10:A=1?20:30", Float, 0, 30.0},
    {"0&&1?10:20", Integer, 20LL, 0.0},
    {"0&&1?10:20", Float, 0, 20.0},
    {"1?5:0&&0", Integer, 0LL, 0.0},
    {"1?5:0&&0", Float, 0, 0.0},
    {"1?0||1:5", Integer, 1LL, 0.0},
    {"1?0||1:5", Float, 0, 1.0},
    {"1?(0?2:3):4", Integer, 3LL, 0.0},
    {"1?(0?2:3):4", Float, 0, 3.0},
    {"N<0?0-N:N", Integer, 3LL, 0.0},
    {"N<0?0-N:N", Float, 0, 3.0},
    // integer division, modulo, shifts, overflow and power
    {"-7/2", Integer, -3LL, 0.0},
    {"-7%2", Integer, -1LL, 0.0},
    {"7%-2", Integer, 1LL, 0.0},
    {"-7/-2", Integer, 3LL, 0.0},
    {"N/2", Integer, -1LL, 0.0},
    {"N%2", Integer, -1LL, 0.0},
    {"1<<63", Integer, kMin, 0.0},
    {"1<<64", Integer, 1LL, 0.0},
    {"1<<65", Integer, 2LL, 0.0},
    {"1<<-1", Integer, kMin, 0.0},
    {"A<<64", Integer, 7LL, 0.0},
    {"A>>-1", Integer, 0LL, 0.0},
    {"-8>>1", Integer, -4LL, 0.0},
    {"N>>70", Integer, -1LL, 0.0},
    {"-1>>63", Integer, -1LL, 0.0},
    {"0x7FFFFFFFFFFFFFFF+1", Integer, kMin, 0.0},
    {"BIG+1", Integer, kMin, 0.0},
    {"BIG*2", Integer, -2LL, 0.0},
    {"0-BIG-2", Integer, 9223372036854775807LL, 0.0},
    {"9223372036854775807", Integer, 9223372036854775807LL, 0.0},
    {"9223372036854775808", Integer, 9223372036854775807LL, 0.0},
    {"99999999999999999999", Integer, 9223372036854775807LL, 0.0},
    {"-9223372036854775808", Integer, -9223372036854775807LL, 0.0},
    {"0xFFFFFFFFFFFFFFFF", Integer, 9223372036854775807LL, 0.0},
    {"2**62", Integer, 4611686018427387904LL, 0.0},
    {"2**63", Integer, kMin, 0.0},
    {"2**64", Integer, kMin, 0.0},
    {"3**39", Integer, 4052555153018976267LL, 0.0},
    {"3**40", Integer, kMin, 0.0},
    {"(-2)**63", Integer, kMin, 0.0},
    {"(-3)**39", Integer, -4052555153018976267LL, 0.0},
    {"(-3)**40", Integer, kMin, 0.0},
    {"2**-1", Integer, 0LL, 0.0},
    {"(-1)**-1", Integer, -1LL, 0.0},
    {"(-1)**-2", Integer, 1LL, 0.0},
    {"0**-1", Integer, kMin, 0.0},
    {"0**0", Integer, 1LL, 0.0},
    {"BIG**2", Integer, kMin, 0.0},
    {"NEG(0-BIG-1)", Integer, kMin, 0.0},
    {"SGN(0-BIG-1)", Integer, -1LL, 0.0},
    {"~(0-BIG-1)", Integer, 9223372036854775807LL, 0.0},
    // integer literals and names
    {"0x10", Integer, 16LL, 0.0},
    {"0xabc", Integer, 2748LL, 0.0},
    {"0xABC", Integer, 2748LL, 0.0},
    {"010", Integer, 10LL, 0.0},
    {"sgn(0-5)", Integer, -1LL, 0.0},
    {"Neg(4)", Integer, -4LL, 0.0},
    // float variables in an integer formula are rounded half away from zero
    {"B", Integer, 3LL, 0.0},
    {"C", Integer, -3LL, 0.0},
    {"H", Integer, 1LL, 0.0},
    {"B*2", Integer, 6LL, 0.0},
    {"B*B", Integer, 9LL, 0.0},
    {"A/B", Integer, 2LL, 0.0},
    {"B&3", Integer, 3LL, 0.0},
    {"NEG(B)", Integer, -3LL, 0.0},
    {"SGN(C)", Integer, -1LL, 0.0},
    {"D", Integer, 0LL, 0.0},
    // comparisons and logic give 1 or 0
    {"3&&2", Integer, 1LL, 0.0},
    {"3&&2", Float, 0, 1.0},
    {"3||0", Integer, 1LL, 0.0},
    {"3||0", Float, 0, 1.0},
    {"0||0", Integer, 0LL, 0.0},
    {"0||0", Float, 0, 0.0},
    {"3>=3", Integer, 1LL, 0.0},
    {"3>=3", Float, 0, 1.0},
    {"2<=1", Integer, 0LL, 0.0},
    {"2<=1", Float, 0, 0.0},
    {"1<>2", Integer, 1LL, 0.0},
    {"1<>2", Float, 0, 1.0},
    {"1=1", Integer, 1LL, 0.0},
    {"1=1", Float, 0, 1.0},
    {"1 <> 2", Integer, 1LL, 0.0},
    {"1 <> 2", Float, 0, 1.0},
    {"N<0", Integer, 1LL, 0.0},
    {"N<0", Float, 0, 1.0},
    {"A>N&&N<Z", Integer, 0LL, 0.0},
    {"A>N&&N<Z", Float, 0, 0.0},
    // float arithmetic
    {"7/2", Float, 0, 3.5},
    {"-7.5%2", Float, 0, -1.5},
    {"7.5%2", Float, 0, 1.5},
    {"7%2.5", Float, 0, 2.0},
    {"A%B", Float, 0, 2.0},
    {"N%B", Float, 0, -0.5},
    {"2**0.5", Float, 0, 1.4142135623730951},
    {"2**-1", Float, 0, 0.5},
    {"0**-1", Float, 0, kInf},
    {"1e3", Float, 0, 1000.0},
    {"1.5e-3", Float, 0, 0.0015},
    {"1E3", Float, 0, 1000.0},
    {"1e+2", Float, 0, 100.0},
    {"5.", Float, 0, 5.0},
    {"1e400", Float, 0, kInf},
    {"1e-400", Float, 0, 0.0},
    {"0.1+0.2=0.3", Float, 0, 0.0},
    {"B*A", Float, 0, 17.5},
    {"BIG+B", Float, 0, 9.223372036854776e+18},
    {"SQRT(0-1)=SQRT(0-1)", Float, 0, 0.0},
    {"SQRT(0-1)<>SQRT(0-1)", Float, 0, 1.0},
    {"SQRT(0-1)?1:2", Float, 0, 1.0},
    {"SQRT(0-1)&&1", Float, 0, 1.0},
    {"EXP(1000)", Float, 0, kInf},
    {"LN(0)", Float, 0, -kInf},
    // float bit operations work on 32-bit integers
    {"1<<31", Float, 0, -2147483648.0},
    {"1<<32", Float, 0, 1.0},
    {"1<<63", Float, 0, -2147483648.0},
    {"1<<-1", Float, 0, -2147483648.0},
    {"1<<31<<1", Float, 0, 0.0},
    {"-1>>32", Float, 0, -1.0},
    {"3>>-1", Float, 0, 0.0},
    {"1.9<<1.9", Float, 0, 2.0},
    {"-3.7|0", Float, 0, -3.0},
    {"3.7&1", Float, 0, 1.0},
    {"~1.5", Float, 0, -2.0},
    {"~C", Float, 0, 1.0},
    {"C&3", Float, 0, 2.0},
    {"C>>1", Float, 0, -1.0},
    {"2147483647&1", Float, 0, 1.0},
    {"-2147483648&1", Float, 0, 0.0},
    {"0xFFFFFFFF&1", Float, 0, 1.0},
    {"0xFFFFFFFF|0", Float, 0, -1.0},
    {"0x80000000", Float, 0, -2147483648.0},
    {"0x7FFFFFFF", Float, 0, 2147483647.0},
    {"0x100000000", Float, 0, 0.0},
    {"0x7FFFFFFFFFFFFFFF", Float, 0, -1.0},
    {"0X10", Float, 0, 16.0},
    {"0xabc", Float, 0, 2748.0},
    // functions and constants
    {"SGN(0-2.5)", Float, 0, -1.0},
    {"SGN(0)", Float, 0, 0.0},
    {"NEG(2)", Float, 0, -2.0},
    {"ATAN(1)", Float, 0, 0.7853981633974483},
    {"COS(0)", Float, 0, 1.0},
    {"SIN(1)", Float, 0, 0.8414709848078965},
    {"TAN(1)", Float, 0, 1.5574077246549023},
    {"ABS(0-3)", Float, 0, 3.0},
    {"EXP(1)", Float, 0, 2.718281828459045},
    {"LN(10)", Float, 0, 2.302585092994046},
    {"LG(1000)", Float, 0, 3.0},
    {"SQRT(16)", Float, 0, 4.0},
    {"TRUNC(0-2.5)", Float, 0, -2.0},
    {"FLOOR(0-2.5)", Float, 0, -3.0},
    {"CEIL(0-2.5)", Float, 0, -2.0},
    {"ASIN(1)", Float, 0, 1.5707963267948966},
    {"ACOS(0)", Float, 0, 1.5707963267948966},
    {"PI", Float, 0, 3.141592653589793},
    {"E", Float, 0, 2.718281828459045},
    {"pi", Float, 0, 3.141592653589793},
    {"Pi()", Float, 0, 3.141592653589793},
    {"E()", Float, 0, 2.718281828459045},
    {"abs(0-1)", Float, 0, 1.0},
    {"E+1", Float, 0, 3.718281828459045},
    {"2*PI", Float, 0, 6.283185307179586},
    {"ATAN(1e300)", Float, 0, 1.5707963267948966},
    // ROUND: half away from zero, digits scaled one step at a time
    {"ROUND(2.5)", Float, 0, 3.0},
    {"ROUND(0-2.5)", Float, 0, -3.0},
    {"ROUND(0.49999999999999994)", Float, 0, 1.0},
    {"ROUND(2.456,2)", Float, 0, 2.46},
    {"ROUND(2.675,2)", Float, 0, 2.68},
    {"ROUND(1.005,2)", Float, 0, 1.0},
    {"ROUND(844.38,5)", Float, 0, 844.3799999999999},
    {"ROUND(0-173.199915,5)", Float, 0, -173.19991999999996},
    {"ROUND(123456789.12345679,5)", Float, 0, 123456789.12346001},
    {"ROUND(1234.5,0-2)", Float, 0, 1200.0},
    {"ROUND(25,0-1)", Float, 0, 30.0},
    {"ROUND(2.456,2.7)", Float, 0, 2.46},
    {"ROUND(2.5,0.9)", Float, 0, 3.0},
    {"ROUND(1,400)", Float, 0, kInf},
    {"ROUND(1,0-400)", Float, 0, 0.0},
    {"ROUND(1.5,1e10)", Float, 0, 0.0},
    {"ROUND(1,SQRT(0-1))", Float, 0, 0.0},
    {"ROUND(EXP(1000))", Float, 0, kInf},
    // whitespace anywhere
    {"1\t+\n2\r+ 3", Integer, 6LL, 0.0},
    {"1\t+\n2\r+ 3", Float, 0, 6.0},
    {" ( 1 + 2 ) * 3 ", Integer, 9LL, 0.0},
    {" ( 1 + 2 ) * 3 ", Float, 0, 9.0},
    };
    // clang-format on

    std::string Describe(const Row& row)
    {
        // Labels every failure with the arithmetic and the formula text, since a loop assertion
        // has no other trace of which row failed.
        return std::string(row.arithmetic == Integer ? "integer" : "float") + " formula '" + row.formula + "'";
    }
} // namespace

// Runs every table row in one test, so a failing row is reported by its text instead of its
// position.
TEST(Formula, MatchesTheReferenceOnEveryRow)
{
    for (const Row& row : kReferenceRows)
    {
        // Fresh variables per row, so no row can see values or reads left by another.
        FakeVariables vars = StandardVariables();
        // Compile and evaluation share one try, so a throw at either stage becomes a reported
        // failure and the loop goes on with the next row.
        try
        {
            // Each row is compiled with all eight standard names known. Any name in a row other
            // than these or a built-in must therefore fail to compile.
            Formula f = Compile(row.formula, row.arithmetic, vars.Names());
            if (row.arithmetic == Integer)
            {
                EXPECT_EQ(f.EvaluateInteger(vars), row.integer) << Describe(row);
            }
            else
            {
                // EXPECT_EQ on doubles is exact ==, so a row expecting -0.0, as "-(7)<5" does,
                // also passes with +0.0.
                const double got = f.EvaluateFloat(vars);
                // NaN never compares equal to itself, so an expected NaN is checked with isnan
                // instead of EXPECT_EQ.
                if (std::isnan(row.real))
                    EXPECT_TRUE(std::isnan(got)) << Describe(row) << " gave " << got;
                else
                    EXPECT_EQ(got, row.real) << Describe(row);
            }
        }
        catch (const Ostrel::Exception& e)
        {
            // Reports the exception's text with the row and keeps going, so one bad row does not
            // hide the rest.
            ADD_FAILURE() << Describe(row) << " threw: " << e.what();
        }
    }
}

// Where the reference is defective, the sound result is built instead.
TEST(Formula, IsSoundWhereTheReferenceIsDefective)
{
    // No try here, so any exception ends the whole test. Worked values: "5&~1" is 5 & -2 = 4,
    // "A**~0" is 7**-1 = 0, and "1?2:1/0" must give 2 without evaluating the division.
    // "(0-BIG-1)/-1" wraps to kMin instead of trapping.
    const Row rows[] = {
        // "a & ~b": the reference computes ~(a & b) for a literal b and ~b for a variable b.
        {"5&~1", Integer, 4, 0},
        {"A&~1", Integer, 6, 0},
        {"A&~A", Integer, 0, 0},
        {"6|~1", Integer, -2, 0},
        {"5&~1", Float, 0, 4.0},
        {"A**~0", Integer, 0, 0},
        // "~~x" gives wrong values or internal errors there.
        {"~~A", Integer, 7, 0},
        {"~~-3", Integer, -3, 0},
        // INT64_MIN / -1 and % -1 crash the reference process; they wrap here.
        {"(0-BIG-1)/-1", Integer, kMin, 0},
        {"(0-BIG-1)%-1", Integer, 0, 0},
        // The reference evaluates untaken branches and fails on them.
        {"1?2:1/0", Integer, 2, 0},
        {"Z=0?0:A/Z", Integer, 0, 0},
        {"0&&A/Z", Integer, 0, 0},
        {"1||A%Z", Integer, 1, 0},
        {"D=0?1:A/D", Float, 0, 1.0},
    };
    // Same check as the table loop but without the NaN branch, since every expected value here is
    // finite.
    for (const Row& row : rows)
    {
        FakeVariables vars = StandardVariables();
        Formula f = Compile(row.formula, row.arithmetic, vars.Names());
        if (row.arithmetic == Integer)
            EXPECT_EQ(f.EvaluateInteger(vars), row.integer) << Describe(row);
        else
            EXPECT_EQ(f.EvaluateFloat(vars), row.real) << Describe(row);
    }
}

// Exponents and shift counts at the 64-bit extremes must give defined values rather than loop or
// overflow the evaluator.
TEST(Formula, HugeExponentsAndShiftCountsAreDefined)
{
    FakeVariables vars = StandardVariables();
    const auto names = vars.Names();
    // 2 raised to a huge power overflows and gives kMin, the same as the table's "2**63".
    EXPECT_EQ(Compile("2**BIG", Integer, names).EvaluateInteger(vars), kMin);
    EXPECT_EQ(Compile("1**BIG", Integer, names).EvaluateInteger(vars), 1);
    // The sign of (-1)**n follows the parity of n: BIG is odd and gives -1, while BIG-1 is even
    // and gives 1.
    EXPECT_EQ(Compile("(0-1)**BIG", Integer, names).EvaluateInteger(vars), -1);
    EXPECT_EQ(Compile("(0-1)**(BIG-1)", Integer, names).EvaluateInteger(vars), 1);
    EXPECT_EQ(Compile("0**BIG", Integer, names).EvaluateInteger(vars), 0);
    // A negative exponent on a base other than ±1 truncates to 0, as in the table's "2**-1".
    EXPECT_EQ(Compile("2**(0-BIG-1)", Integer, names).EvaluateInteger(vars), 0);
    // BIG modulo 64 is 63, and 7<<63 keeps only bit 0 of 7, landing in the sign bit, which gives
    // kMin.
    EXPECT_EQ(Compile("A<<BIG", Integer, names).EvaluateInteger(vars), kMin);  // count 63
    // INT64_MIN modulo 64 is 0, so the shift leaves 7 unchanged.
    EXPECT_EQ(Compile("A>>(0-BIG-1)", Integer, names).EvaluateInteger(vars), 7); // count 0
    EXPECT_EQ(Compile("2**1e308", Float, names).EvaluateFloat(vars), kInf);
}

// Only what the evaluation needs is read: the untaken branch of ?: and the undeciding side of
// && and || read nothing.
TEST(Formula, ReadsOnlyTheVariablesTheEvaluationNeeds)
{
    // One laziness case: a formula, the value given to A, the variable indices read in order, and
    // the sorted list UsedVariables must report.
    struct Case
    {
        const char* formula;
        int64_t a;
        std::vector<size_t> expectedReads; // indices into StandardVariables: A=0, N=1, Z=2, B=4, C=5
        std::vector<size_t> used;
    };
    // "A=1?B:A=2?C:Z" with A=2 groups as ((A=1)?B:A)=2?C:Z. A is read for A=1 and found false,
    // read again as the middle operand, equals 2, and then C (5) is read: {0, 0, 5}.
    const Case cases[] = {
        {"A>0?N:Z", 7, {0, 1}, {0, 1, 2}},
        {"A>0?N:Z", -1, {0, 2}, {0, 1, 2}},
        {"A&&N", 0, {0}, {0, 1}},
        {"A&&N", 1, {0, 1}, {0, 1}},
        {"A||N", 1, {0}, {0, 1}},
        {"A||N", 0, {0, 1}, {0, 1}},
        {"1?A:N", 7, {0}, {0}}, // a constant condition drops the other branch at compile time
        {"A=1?B:A=2?C:Z", 2, {0, 0, 5}, {0, 2, 4, 5}},
    };
    // Every case runs on fresh variables, so reads holds only this evaluation's fetches.
    for (const Case& c : cases)
    {
        FakeVariables vars = StandardVariables();
        // Sets A before compiling. The expected compile-time drop for "1?A:N" does not depend on
        // this value.
        vars.Set(0, c.a);
        Formula f = Compile(c.formula, Integer, vars.Names());
        f.EvaluateInteger(vars);
        // Compares the exact sequence, so both extra reads and reads in a different order fail.
        EXPECT_EQ(vars.reads, c.expectedReads) << c.formula << " with A=" << c.a;
        // UsedVariables lists every variable the compiled formula may read, whichever branch runs,
        // except those removed by a constant condition.
        EXPECT_EQ(f.UsedVariables(), c.used) << c.formula;
    }
}

// One compiled formula, and its copy, must read the current values on each evaluation rather than
// keep earlier results.
TEST(Formula, EvaluatesAgainAfterVariablesChange)
{
    FakeVariables vars({{"W", false, 0, 0}, {"H", false, 0, 0}});
    // With W=0x1234 and H=0x56, (0x34)<<8 is 0x3400, and OR 0x56 gives 0x3456. This holds only
    // because << groups before |.
    const Formula f = Compile("(W & 0xFF) << 8 | H", Integer, vars.Names());
    vars.Set(0, 0x1234);
    vars.Set(1, 0x56);
    EXPECT_EQ(f.EvaluateInteger(vars), 0x3456);
    vars.Set(0, 1);
    // With W=1, (1 & 0xFF)<<8 | 0x56 = 0x100 | 0x56 = 0x156, which is 342.
    EXPECT_EQ(f.EvaluateInteger(vars), 0x156);
    // A copy must evaluate the same way as the original, against the same variables object.
    const Formula copy = f;
    EXPECT_EQ(copy.EvaluateInteger(vars), 0x156);
    // An integer formula's result may also be taken as a float: 342 becomes 342.0.
    EXPECT_DOUBLE_EQ(copy.EvaluateFloat(vars), 342.0);
}

// Converting a result to the other type rounds half away from zero toward an integer. A value
// beyond the 64-bit range throws a run-time error rather than a logical one.
TEST(Formula, ConvertsBetweenIntegerAndFloatResults)
{
    FakeVariables vars = StandardVariables();
    // 2.5 becomes 3 and 0-2.5 becomes -3, so halves move away from zero instead of to even.
    EXPECT_EQ(Compile("2.5", Float).EvaluateInteger(vars), 3);
    EXPECT_EQ(Compile("0-2.5", Float).EvaluateInteger(vars), -3);
    // Integer division truncates first, -7/2 = -3, and only then is the result converted to -3.0.
    EXPECT_EQ(Compile("-7/2", Integer).EvaluateFloat(vars), -3.0);
    try
    {
        // 1e30 is far beyond INT64_MAX, so the integer result must throw. FAIL() marks the case if
        // it does not.
        Compile("1e30", Float).EvaluateInteger(vars);
        FAIL() << "1e30 has no integer value";
    }
    catch (const Ostrel::Exception& e)
    {
        // The run-time code, as opposed to the logical code used for compile errors, tells the two
        // kinds of failure apart.
        EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
    }
}

// Constants can be given as values or parsed from text. Expressions are named sub-formulas that
// act as if bracketed.
TEST(Formula, ConstantsAndExpressions)
{
    FakeVariables vars = StandardVariables();
    const auto names = vars.Names();
    // Constants are values; an integer formula needs integer constants.
    EXPECT_EQ(Compile("K*2", Float, names, {{"K", 1.5}}).EvaluateFloat(vars), 3.0);
    // FromText parses the constant text for the given arithmetic, so "0x10" is 16 and K+1 gives
    // 17.
    EXPECT_EQ(Compile("K+1", Integer, names, {FormulaConstant::FromText("K", "0x10", Integer, "Node")})
                  .EvaluateInteger(vars),
              17);
    // Constant text may have surrounding spaces and may hold INT64_MIN exactly. The formula
    // literal "-9223372036854775808" in the table gives -INT64_MAX instead.
    EXPECT_EQ(Compile("K", Integer, names, {FormulaConstant::FromText("K", " -9223372036854775808 ", Integer, "Node")})
                  .EvaluateInteger(vars),
              kMin);
    EXPECT_EQ(Compile("K", Float, names, {FormulaConstant::FromText("K", "1e3", Float, "Node")}).EvaluateFloat(vars),
              1000.0);
    EXPECT_EQ(Compile("K", Float, names, {FormulaConstant::FromText("K", "-2.5", Float, "Node")}).EvaluateFloat(vars),
              -2.5);
    // 2^53+1 cannot be represented as a double, so getting it back exactly shows an integer
    // constant is stored as an integer.
    EXPECT_EQ(Compile("K", Integer, names, {{"K", int64_t{9007199254740993}}}).EvaluateInteger(vars),
              9007199254740993); // above 2^53: exact
    // A variable hides a constant of the same name, as in the reference.
    EXPECT_EQ(Compile("A", Integer, names, {{"A", 5}}).EvaluateInteger(vars), 7);
    // Built-in PI and E hide variables of those names in a float formula only.
    FakeVariables piVars({{"PI", false, 2, 0}, {"E", false, 3, 0}});
    // In an integer formula, PI and E are the variables 2 and 3, so the sum is 5.
    EXPECT_EQ(Compile("PI+E", Integer, piVars.Names()).EvaluateInteger(piVars), 5);
    // In a float formula, the built-in PI wins over the variable of that name.
    EXPECT_DOUBLE_EQ(Compile("PI", Float, piVars.Names()).EvaluateFloat(piVars), 3.141592653589793);

    // An expression acts as a bracketed sub-formula, with the formula's arithmetic.
    EXPECT_EQ(Compile("X*3", Integer, names, {}, {{"X", "1+1"}}).EvaluateInteger(vars), 6);
    // The expression takes the formula's arithmetic: A/2 is 3 here and 3.5 in the float formula on
    // the next line.
    EXPECT_EQ(Compile("X", Integer, names, {}, {{"X", "A/2"}}).EvaluateInteger(vars), 3);
    EXPECT_EQ(Compile("X", Float, names, {}, {{"X", "A/2"}}).EvaluateFloat(vars), 3.5);
    // The float B is rounded to 3 when read, before the multiply, so the result is 6 rather than
    // 2.5*2.
    EXPECT_EQ(Compile("X", Integer, names, {}, {{"X", "B*2"}}).EvaluateInteger(vars), 6); // B reads as 3
    // Expressions use constants and each other, in any order.
    EXPECT_EQ(Compile("E1+E2", Integer, names, {{"K", 10}}, {{"E1", "E2*2"}, {"E2", "A+K"}}).EvaluateInteger(vars), 51);
    // A variable read through an expression is reported as used, and read lazily.
    Formula lazy = Compile("A>100?E:0", Integer, names, {}, {{"E", "N*Z"}});
    // N and Z reach the formula only through E, yet they are still listed as used.
    EXPECT_EQ(lazy.UsedVariables(), (std::vector<size_t>{0, 1, 2}));
    FakeVariables lazyVars = StandardVariables();
    EXPECT_EQ(lazy.EvaluateInteger(lazyVars), 0);
    // Only A was fetched. The N*Z inside E was not read because its branch was not taken.
    EXPECT_EQ(lazyVars.reads, (std::vector<size_t>{0}));
}

// Compile errors throw the logical code. The message must name the node and say what is wrong, and
// where a position is given it counts characters from 1.
TEST(Formula, RejectsMalformedFormulasWithPosition)
{
    struct Case
    {
        const char* formula;
        FormulaArithmetic arithmetic;
        const char* messagePart; // a part of the message that says what is wrong and where
    };
    // Positions include spaces: in "3 - - 2" the second '-' is character 5. "0X10" is malformed
    // only in an integer formula, since the table accepts it as a float.
    const Case cases[] = {
        {"", Integer, "empty"},
        {"   ", Float, "empty"},
        {"1+", Integer, "missing operand at the end"},
        {"*1", Integer, "missing operand before '*'"},
        {"(1", Integer, "missing ')' for the '(' at character 1"},
        {"1+2)", Integer, "')' without a matching '(' (at character 4)"},
        {"()", Integer, "missing operand before ')'"},
        {"1 2", Integer, "missing operator before the number '2' (at character 3)"},
        {"(1)(2)", Float, "missing operator before '('"},
        {"1?2", Integer, "missing ':' for the '?' at character 2"},
        {"1:2", Integer, "':' without a matching '?'"},
        {"?1:2", Integer, "missing operand before '?'"},
        {"1?:2", Integer, "missing operand before ':'"},
        {"1?2:", Integer, "missing operand at the end"},
        {"1?1?2:3:4", Integer, "middle part"},
        {"1?-(7)-1:0", Integer, "middle part"},
        {"3+-2", Integer, "'-' directly after '+'"},
        {"--3", Float, "'-' directly after '-'"},
        {"3 - - 2", Integer, "(at character 5)"},
        {"!0", Integer, "'!' is not an operator"},
        {"1==1", Integer, "'==' is not an operator"},
        {"1!=2", Float, "'!=' is not an operator"},
        {"1 < = 2", Integer, "missing operand before '='"},
        {"1&&&1", Integer, "missing operand before '&'"},
        {"FOO+1", Integer, "unknown name 'FOO' "},
        {"a+1", Integer, "unknown name 'a'"}, // names are case-sensitive
        {"SIN(1)", Integer, "only in float formulas"},
        {"PI", Integer, "only in float formulas"},
        {"1.5", Integer, "fraction is not allowed in an integer formula"},
        {"1e3", Integer, "no exponent"},
        {"0X10", Integer, "malformed number '0X10'"},
        {"12abc", Float, "malformed number '12abc'"},
        {"1.5.5", Float, "malformed number"},
        {"0x", Float, "'0x' must be followed"},
        {"0xG", Integer, "'0x' must be followed"},
        {"SIN()", Float, "SIN takes 1 argument, not 0"},
        {"SIN(1,2)", Float, "SIN takes 1 argument, not 2"},
        {"ROUND(1,2,3)", Float, "ROUND takes 1 or 2 arguments, not 3"},
        {"SIN 1", Float, "needs its argument in parentheses"},
        {"PI(1)", Float, "takes no argument"},
        {"1 # 2", Integer, "unexpected character '#' (at character 3)"},
        {"1,2", Integer, "unexpected ','"},
    };
    for (const Case& c : cases)
    {
        // Compiled with the single variable A, so "a" and "FOO" are unknown names. The helper
        // returns the thrown exception, which is then inspected.
        Ostrel::Exception e = ExpectOstrelException([&] { Compile(c.formula, c.arithmetic, {"A"}); }, c.formula);
        EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_LOGICAL) << c.formula;
        const std::string msg = e.GetErrorMessage();
        // Every message must carry the node name that Compile passes in.
        EXPECT_NE(msg.find("Node 'Node'"), std::string::npos) << msg;
        // A substring match, so each case pins only the part of the message that locates the
        // problem.
        EXPECT_NE(msg.find(c.messagePart), std::string::npos) << "formula '" << c.formula << "': " << msg;
    }
}

// Expression definitions are checked at compile time for cycles, bad syntax, duplicate names and
// type mismatches.
TEST(Formula, RejectsBrokenExpressionsAndConstants)
{
    // Cycles among expressions are found, never followed.
    Ostrel::Exception cycle = ExpectOstrelException(
        [] { Compile("E1", Integer, {}, {}, {{"E1", "E2+1"}, {"E2", "E3"}, {"E3", "E1*2"}}); }, "cycle");
    // A cycle is a logical error. The message gives the whole path back to its start, as on the
    // next line.
    EXPECT_EQ(cycle.GetError(), Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
    EXPECT_NE(std::string(cycle.GetErrorMessage()).find("cycle: E1 -> E2 -> E3 -> E1"), std::string::npos)
        << cycle.GetErrorMessage();
    // An expression that refers to itself is the shortest cycle and is rejected the same way.
    EXPECT_EQ(ExpectOstrelException([] { Compile("1", Integer, {}, {}, {{"E", "E+1"}}); }, "self").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
    // An expression is checked even when the formula does not use it; the message names it.
    Ostrel::Exception unused = ExpectOstrelException([] { Compile("1", Integer, {}, {}, {{"E", "2*"}}); }, "unused");
    // The error from "2*" is traced to the expression by name, even though the formula "1" never
    // refers to E.
    EXPECT_NE(std::string(unused.GetErrorMessage()).find("in expression 'E'"), std::string::npos)
        << unused.GetErrorMessage();
    // Two definitions of one name.
    EXPECT_EQ(ExpectOstrelException([] { Compile("K", Integer, {}, {{"K", 1}}, {{"K", "2"}}); }, "twice").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
    // An integer formula cannot use a fractional constant.
    EXPECT_EQ(ExpectOstrelException([] { Compile("K", Integer, {}, {{"K", 1.5}}); }, "fraction").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
    // Constant texts are checked as the reference checks them.
    for (const char* text : {"1.5", "abc", "", "1e3", "0x"})
        EXPECT_EQ(ExpectOstrelException([&] { FormulaConstant::FromText("K", text, Integer, "Node"); }, text).GetError(),
                  Ostrel::OSTREL_ERR_GENICAM_PROPERTY)
            << text;
    // The same bad text in a float constant is also a property error, which is different from the
    // logical code used for formula and expression errors.
    EXPECT_EQ(ExpectOstrelException([] { FormulaConstant::FromText("K", "abc", Float, "Node"); }, "abc").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_PROPERTY);
}

// Evaluation errors carry the node name and the character position of the failing operator.
TEST(Formula, EvaluationErrorsNameTheNodeAndThePlace)
{
    FakeVariables vars = StandardVariables();
    const auto names = vars.Names();
    struct Case
    {
        const char* formula;
        FormulaArithmetic arithmetic;
        Ostrel::Error code;
        const char* messagePart;
    };
    // Float division by zero throws here, including by -0.0, while "0**-1" gives infinity. Decimal
    // operands of a bit operation must fit 32 bits; a NaN or a fractional value past INT32_MAX
    // does not.
    const Case cases[] = {
        {"7/Z", Integer, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero (at character 2)"},
        {"A + 7%Z", Integer, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero (at character 6)"},
        {"7/0", Integer, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero"},
        {"A/D", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero"},
        {"1/(0.0*-1)", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero"},
        {"B%D", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "division by zero"},
        {"2147483648&1", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "fit 32 bits"},
        {"1<<2147483648", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "fit 32 bits"},
        {"~BIG", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "(at character 1)"},
        {"SQRT(0-1)|0", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "fit 32 bits"},
        {"2147483647.5&1", Float, Ostrel::OSTREL_ERR_GENICAM_LOGICAL, "fit 32 bits"},
    };
    // Compile and evaluation run inside one lambda, so an unexpected compile error is also caught
    // and checked against the expected code.
    for (const Case& c : cases)
    {
        Ostrel::Exception e = ExpectOstrelException(
            [&] {
                Formula f = Compile(c.formula, c.arithmetic, names);
                if (c.arithmetic == Integer)
                    f.EvaluateInteger(vars);
                else
                    f.EvaluateFloat(vars);
            },
            c.formula);
        EXPECT_EQ(e.GetError(), c.code) << c.formula;
        const std::string msg = e.GetErrorMessage();
        EXPECT_NE(msg.find("Node 'Node'"), std::string::npos) << msg;
        // The position points at the operator: '/' is character 2 in "7/Z" and '%' is character 6
        // in "A + 7%Z".
        EXPECT_NE(msg.find(c.messagePart), std::string::npos) << c.formula << ": " << msg;
    }

    // A float variable beyond the 64-bit range has no value in an integer formula.
    FakeVariables huge({{"G", true, 0, 1e30}});
    // A float variable at 1e30 cannot be read into an integer formula. This is a run-time error
    // whose message names the variable.
    Ostrel::Exception e =
        ExpectOstrelException([&] { Compile("G", Integer, huge.Names()).EvaluateInteger(huge); }, "1e30");
    EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
    EXPECT_NE(std::string(e.GetErrorMessage()).find("variable 'G'"), std::string::npos) << e.GetErrorMessage();
    // NaN has no integer value either and fails the same way.
    FakeVariables nan({{"G", true, 0, kNaN}});
    EXPECT_EQ(ExpectOstrelException([&] { Compile("G", Integer, nan.Names()).EvaluateInteger(nan); }, "NaN").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_RUN_TIME);
    // 2^63 is accepted and becomes INT64_MIN, as in the reference.
    FakeVariables edge({{"G", true, 0, 9223372036854775808.0}});
    // 2^63 is the one value just past INT64_MAX that is still accepted, and it becomes kMin.
    EXPECT_EQ(Compile("G", Integer, edge.Names()).EvaluateInteger(edge), kMin);

    // An error inside an expression names the expression.
    Ostrel::Exception inExpr = ExpectOstrelException(
        [&] { Compile("1+X", Integer, names, {}, {{"X", "A/Z"}}).EvaluateInteger(vars); }, "in expression");
    // The message gives the expression's name and text, and the position within that text: '/' at
    // character 2 of "A/Z".
    EXPECT_NE(std::string(inExpr.GetErrorMessage()).find("in expression 'X' 'A/Z', at character 2"), std::string::npos)
        << inExpr.GetErrorMessage();
}

// Each kind of depth has a limit that is checked at compile time, so pathological inputs are
// refused with an error instead of exhausting the stack.
TEST(Formula, BoundsNestingAndSizeWithoutCrashing)
{
    FakeVariables vars = StandardVariables();
    const auto names = vars.Names();
    // Wraps core in depth matching bracket pairs.
    auto nested = [](size_t depth, const std::string& core) {
        return std::string(depth, '(') + core + std::string(depth, ')');
    };
    // The formula itself is the first level of nesting, each bracket one more.
    const size_t brackets = Formula::kMaxNesting - 1;
    // The formula itself counts as one nesting level, so kMaxNesting-1 brackets is the most
    // allowed. Half of that holds A+1 = 8, and the next line uses the full count.
    EXPECT_EQ(Compile(nested(brackets / 2, "A+1"), Integer, names).EvaluateInteger(vars), 8);
    EXPECT_EQ(Compile(nested(brackets, "A"), Integer, names).EvaluateInteger(vars), 7);
    // Right-nested operations keep a deep value stack (beyond the slots kept on the machine stack).
    std::string deep = "A";
    // Each wrap adds one bracket level. A-(A-x) equals x, so an odd count of A's evaluates to A,
    // which is 7.
    for (size_t k = 0; k < brackets - 1; ++k)
        deep = "A-(" + deep + ")";
    EXPECT_EQ(Compile(deep, Integer, names).EvaluateInteger(vars), 7); // A-(A-(...)) over 255 A's
    // A run of operators or prefixes is no nesting: only the tree's height is bounded.
    std::string chain = "A";
    // kMaxDepth operands joined by + are a flat chain, so the tree height rather than the bracket
    // nesting is what reaches the limit.
    for (size_t k = 1; k < Formula::kMaxDepth; ++k)
        chain += "+A";
    EXPECT_EQ(Compile(chain, Integer, names).EvaluateInteger(vars), 7 * static_cast<int64_t>(Formula::kMaxDepth));
    // kMaxDepth-1 prefixes reach the same height limit. The expected value is ~7, which is -8.
    EXPECT_EQ(Compile(std::string(Formula::kMaxDepth - 1, '~') + "A", Integer, names).EvaluateInteger(vars), ~7);
    // Each input goes one step past a limit or far beyond it. One case is 50000 unclosed brackets,
    // which must report the nesting limit before any missing ')'.
    for (const std::string& text :
         {nested(brackets + 1, "1"), nested(100000, "A"), chain + "+A", std::string(Formula::kMaxDepth, '~') + "A",
          std::string(100000, '~') + "A", std::string(50000, '(')})
    {
        // Only compilation runs, since every one of these must already fail there.
        Ostrel::Exception e = ExpectOstrelException([&] { Compile(text, Integer, names); }, "deep");
        EXPECT_EQ(e.GetError(), Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
        EXPECT_NE(std::string(e.GetErrorMessage()).find("nests more than"), std::string::npos) << e.GetErrorMessage();
    }
    // A long flat chain of constants folds to one value.
    std::string sum = "1";
    // 20000 additions of constants give 20001 ones in total.
    for (int k = 0; k < 20000; ++k)
        sum += "+1";
    Formula folded = Compile(sum, Integer);
    EXPECT_EQ(folded.EvaluateInteger(vars), 20001);
    // Constant folding must collapse the whole chain to a single instruction.
    EXPECT_EQ(folded.InstructionCount(), 1u);
    // Expressions that double at every level would expand beyond any use: refused, quickly.
    std::vector<std::pair<std::string, std::string>> doubling{{"E0", "A"}};
    // E_k uses E_(k-1) twice, so E40 would expand to 2^40 copies of A. It must be refused by size,
    // without the expansion being built.
    for (int k = 1; k <= 40; ++k)
        doubling.push_back({"E" + std::to_string(k), "E" + std::to_string(k - 1) + "+E" + std::to_string(k - 1)});
    const Ostrel::Exception doubled =
        ExpectOstrelException([&] { Compile("E40", Integer, names, {}, doubling); }, "doubling");
    EXPECT_NE(std::string(doubled.GetErrorMessage()).find("too large"), std::string::npos);
    // Expressions used in one another nest too: up to the limit they compile, a long chain is refused.
    std::vector<std::pair<std::string, std::string>> expressions{{"E0", "A"}};
    // A straight chain in which E_k is just E_(k-1), so every level adds one level of nesting.
    for (int k = 1; k <= 3000; ++k)
        expressions.push_back({"E" + std::to_string(k), "E" + std::to_string(k - 1)});
    // The deepest expression that still fits: E_(kMaxNesting-2) plus the formula's own level
    // reaches kMaxNesting-1 expression levels.
    const std::string deepest = "E" + std::to_string(Formula::kMaxNesting - 2);
    // Only E0 through E_(kMaxNesting-2) are given, so no unused deeper expression can trip the
    // limit during checking.
    const std::vector<std::pair<std::string, std::string>> fitting(
        expressions.begin(), expressions.begin() + static_cast<long>(Formula::kMaxNesting - 1));
    // Resolving the chain all the way down gives A, which is 7.
    EXPECT_EQ(Compile(deepest, Integer, names, {}, fitting).EvaluateInteger(vars), 7);
    // E3000 goes far past the limit, and this must be a logical error.
    EXPECT_EQ(ExpectOstrelException([&] { Compile("E3000", Integer, names, {}, expressions); }, "chain").GetError(),
              Ostrel::OSTREL_ERR_GENICAM_LOGICAL);
}
