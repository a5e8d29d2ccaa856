#ifndef OSTREL_GENAPI_FORMULA_FORMULA_H
#define OSTREL_GENAPI_FORMULA_FORMULA_H

// The formula language of SwissKnife, IntSwissKnife, Converter and IntConverter nodes.
//
// A formula is compiled once, when its node is loaded, into a short instruction list; each
// evaluation then runs that list on a small stack without allocating or touching strings.
// The arithmetic follows the EMVA reference GenApi, quirks included, so that a device
// description gives the same values here as in the vendor's own tools. The few places where
// that reference crashes or depends on the order of evaluation are defined soundly instead
// (see Formula.cpp for the list).
//
// Internal to the SDK: no public header includes this file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            /** IntSwissKnife/IntConverter formulas compute in 64-bit integers, SwissKnife/Converter in doubles. */
            enum class FormulaArithmetic
            {
                Integer,
                Float
            };

            /**
             * Supplies variable values at evaluation time. Only the variables that an evaluation
             * actually needs are asked for: the branch of ?: not taken, and the right side of
             * && or || that does not decide the result, read nothing.
             */
            class FormulaVariables
            {
              public:
                virtual ~FormulaVariables() = default;
                virtual int64_t GetInteger(size_t index) = 0;
                virtual double GetFloat(size_t index) = 0;
                /** Whether variable index is a float quantity (read with GetFloat) or an integer one. */
                virtual bool IsFloat(size_t index) = 0;
            };

            /**
             * A named constant of a formula (<Constant Name="C">1.5</Constant>). It keeps the exact
             * integer as well as the double, so that integer formulas lose nothing above 2^53.
             */
            struct FormulaConstant
            {
                std::string name;
                double value = 0.0;
                int64_t integer = 0;
                /** Whether integer holds the exact value (false for a constant with a fraction). */
                bool isInteger = false;

                FormulaConstant(std::string constantName, double constantValue);
                FormulaConstant(std::string constantName, int64_t constantValue);
                FormulaConstant(std::string constantName, int constantValue);
                FormulaConstant(const std::pair<std::string, double>& namedValue);

                /**
                 * Reads a constant as written in the XML. An integer formula accepts only an
                 * integer (decimal or 0x hexadecimal, with an optional sign); a float formula any
                 * number. Throws Ostrel::Exception (OSTREL_ERR_GENICAM_PROPERTY) naming owner.
                 */
                static FormulaConstant FromText(
                    const std::string& constantName,
                    const std::string& text,
                    FormulaArithmetic arithmetic,
                    const std::string& owner);
            };

            class Formula
            {
              public:
                /** Deepest nesting of operations (the height of the formula's tree) that a formula may have. */
                static constexpr size_t kMaxDepth = 1000;
                /**
                 * Deepest nesting of parentheses, function arguments, minus signs that take the rest
                 * of an expression, and named expressions used in one another. Compiling recurses
                 * once per such level, so this bounds the machine stack a description can demand:
                 * a formula at the limit compiles on a thread with a 256 KB stack. Device
                 * descriptions nest a few dozen levels at most.
                 */
                static constexpr size_t kMaxNesting = 256;
                /** Largest number of instructions a formula may compile to (expressions included). */
                static constexpr size_t kMaxInstructions = 100000;

                /**
                 * Compiles a formula. Throws Ostrel::Exception (OSTREL_ERR_GENICAM_LOGICAL) with the
                 * owner node, the problem and its character position when the formula, or any of the
                 * named expressions, is malformed, uses an unknown name, nests too deeply, or when
                 * the expressions refer to each other in a cycle.
                 *
                 * @param text        The formula as written in the XML (entities already decoded).
                 * @param variables   Names usable as variables (pVariable names); a name is resolved
                 *                    to its index in this vector. Names are case-sensitive.
                 * @param constants   Named constants, known at compile time.
                 * @param expressions Named sub-expressions (name, text), usable in the formula and in
                 *                    each other, in any order.
                 * @param arithmetic  Integer or float arithmetic.
                 * @param owner       The node name, used in every error message.
                 */
                Formula(
                    const std::string& text,
                    const std::vector<std::string>& variables,
                    const std::vector<FormulaConstant>& constants,
                    const std::vector<std::pair<std::string, std::string>>& expressions,
                    FormulaArithmetic arithmetic,
                    const std::string& owner);

                Formula(const Formula&) = default;
                Formula(Formula&&) noexcept = default;
                Formula& operator=(const Formula&) = default;
                Formula& operator=(Formula&&) noexcept = default;
                ~Formula();

                /**
                 * Evaluates the formula as an integer. A float formula's result is rounded half away
                 * from zero. Throws Ostrel::Exception naming the owner on division by zero, a float
                 * bit operation on a value outside 32 bits, or a float outside the integer range.
                 */
                int64_t EvaluateInteger(FormulaVariables& vars) const;

                /** Evaluates the formula as a double (an integer formula's result converted). */
                double EvaluateFloat(FormulaVariables& vars) const;

                /** Indices of the variables the formula can read (sorted, no repeats). */
                const std::vector<size_t>& UsedVariables() const
                {
                    return m_usedVariables;
                }

                FormulaArithmetic Arithmetic() const
                {
                    return m_arithmetic;
                }

                const std::string& Text() const
                {
                    return m_sources.front().text;
                }

                const std::string& Owner() const
                {
                    return m_owner;
                }

                /** Whether the formula reads no variable (its value never changes). */
                bool IsConstant() const
                {
                    return m_usedVariables.empty();
                }

                /** Number of compiled instructions (for tests and diagnostics). */
                size_t InstructionCount() const
                {
                    return m_code.size();
                }

                /** One compiled step; see Formula.cpp for the operation codes. */
                struct Instruction
                {
                    uint8_t op = 0;
                    uint8_t unused = 0;
                    uint16_t source = 0;   // 0: the formula, k: expression k-1 (for error messages)
                    uint32_t position = 0; // character position of the operator in its source
                    union
                    {
                        int64_t i;
                        double f;
                        uint64_t u; // variable index or jump target
                    };
                    Instruction() : u(0) {}
                };

                struct Source
                {
                    std::string name; // empty for the formula itself
                    std::string text;
                };

              private:
                template <typename T>
                T Execute(FormulaVariables& vars, T* stack) const;
                template <typename T, size_t StackSize>
                T Run(FormulaVariables& vars) const;
                template <typename T>
                T RunOnHeap(FormulaVariables& vars) const;
                template <typename T>
                T RunSized(FormulaVariables& vars) const;

                [[noreturn]] void FailAt(const Instruction& instruction, int code, const std::string& what) const;
                [[noreturn, gnu::cold, gnu::noinline]] void Fail(const Instruction& instruction, int status) const;
                int64_t ReadInteger(FormulaVariables& vars, const Instruction& instruction) const;
                double ReadFloat(FormulaVariables& vars, const Instruction& instruction) const;

                friend class FormulaCompiler;

                FormulaArithmetic m_arithmetic;
                std::string m_owner;
                std::vector<Source> m_sources;
                std::vector<std::string> m_variableNames;
                std::vector<Instruction> m_code;
                std::vector<size_t> m_usedVariables;
                size_t m_maxStack = 0;
            };
        } // namespace detail
    }     // namespace GenApi
} // namespace Ostrel

#endif
