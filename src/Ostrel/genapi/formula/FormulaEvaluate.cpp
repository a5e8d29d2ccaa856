// Evaluation of a compiled formula: a loop over the instruction list with a value stack on the
// machine stack (on the heap for a deeply nested formula). Nothing else is allocated and no
// string is touched unless an error is reported.

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "OstrelException.h"
#include "genapi/formula/Formula.h"
#include "genapi/formula/FormulaOps.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            using namespace formula;

            namespace
            {
                // %.17g gives enough significant digits to reproduce the double exactly, so the
                // message shows the value that failed, e.g. 1e19 prints as 1e+19 and 0.1 as
                // 0.10000000000000001.
                std::string FormatDouble(double v)
                {
                    char buffer[64];
                    std::snprintf(buffer, sizeof buffer, "%.17g", v);
                    return buffer;
                }
            } // namespace

            // Positions are zero-based, so one is added for the message, e.g. position 4 reads "at
            // character 5"; a source index past m_sources adds no place at all. The message always
            // quotes the main formula text, even when the fault lies in a named expression.
            void Formula::FailAt(const Instruction& instruction, int code, const std::string& what) const
            {
                std::string msg = "Node '" + m_owner + "': formula '" + m_sources.front().text + "': " + what;
                if (instruction.source == 0)
                {
                    msg += " (at character " + std::to_string(instruction.position + 1) + ")";
                }
                else if (instruction.source < m_sources.size())
                {
                    const Source& s = m_sources[instruction.source];
                    msg += " (in expression '" + s.name + "' '" + s.text + "', at character " +
                           std::to_string(instruction.position + 1) + ")";
                }
                OSTREL_THROW(static_cast<Error>(code), msg.c_str());
            }

            // Used by integer arithmetic: an integer variable is returned as read, a float one is
            // converted through FloatToInteger, and a value that has no int64 form raises a
            // run-time error naming the variable, or "?" when the index lies outside the name
            // list.
            int64_t Formula::ReadInteger(FormulaVariables& vars, const Instruction& instruction) const
            {
                const size_t index = static_cast<size_t>(instruction.u);
                if (!vars.IsFloat(index))
                    return vars.GetInteger(index);
                const double v = vars.GetFloat(index);
                int64_t out;
                if (!FloatToInteger(v, out))
                {
                    const std::string name = index < m_variableNames.size() ? m_variableNames[index] : "?";
                    FailAt(instruction, OSTREL_ERR_GENICAM_RUN_TIME,
                           "the float value " + FormatDouble(v) + " of variable '" + name +
                               "' has no 64-bit integer value");
                }
                return out;
            }

            // Used by float arithmetic: an integer variable is converted to double, so values
            // above 2^53 come back rounded to a nearby representable double.
            double Formula::ReadFloat(FormulaVariables& vars, const Instruction& instruction) const
            {
                const size_t index = static_cast<size_t>(instruction.u);
                if (vars.IsFloat(index))
                    return vars.GetFloat(index);
                return static_cast<double>(vars.GetInteger(index));
            }

            namespace
            {
                // Adapts one stack type to the shared operation helpers, so Execute is written
                // once for both arithmetic modes.
                template <typename T>
                struct Arith;

                template <>
                struct Arith<int64_t>
                {
                    static Status Binary(Op op, int64_t a, int64_t b, int64_t& r)
                    {
                        return IntBinary(op, a, b, r);
                    }
                    static Status Unary(Op op, int64_t a, int64_t& r)
                    {
                        // Integer unary operations report no failure, so Ok is returned
                        // unconditionally.
                        r = IntUnary(op, a);
                        return Status::Ok;
                    }
                    // Nonzero is true; the logical jumps in Execute use this for conditions.
                    static bool Truth(int64_t v)
                    {
                        return v != 0;
                    }
                    // Integer code reads the immediate from the union's i member, float code from
                    // f, so each instruction must have been filled for the formula's arithmetic.
                    static int64_t Imm(const Formula::Instruction& ins)
                    {
                        return ins.i;
                    }
                };

                template <>
                struct Arith<double>
                {
                    static Status Binary(Op op, double a, double b, double& r)
                    {
                        return FloatBinary(op, a, b, r);
                    }
                    static Status Unary(Op op, double a, double& r)
                    {
                        // Float unary operations return their own status, which Execute hands to
                        // Fail when it is not Ok.
                        return FloatUnary(op, a, r);
                    }
                    static bool Truth(double v)
                    {
                        // -0.0 compares equal to 0.0 and so is false, while NaN compares unequal
                        // and so is true.
                        return v != 0.0;
                    }
                    static double Imm(const Formula::Instruction& ins)
                    {
                        return ins.f;
                    }
                };
            } // namespace

            // Division by zero gets its own message; every other status is reported as the 32-bit
            // bit-operation error. Kept cold and out of line so the evaluation loop stays small.
            void Formula::Fail(const Instruction& instruction, int status) const
            {
                if (static_cast<Status>(status) == Status::DivisionByZero)
                    FailAt(instruction, OSTREL_ERR_GENICAM_LOGICAL, "division by zero");
                FailAt(instruction, OSTREL_ERR_GENICAM_LOGICAL,
                       "a bit operation of a float formula needs values that fit 32 bits "
                       "(-2147483648 to 2147483647)");
            }

            // Runs the instructions in order: each pops its operands from the top of stack and
            // pushes its result, and jumps set pc directly, skipping the increment. No bounds are
            // checked, so the compiled list must never pop an empty stack nor hold more than
            // m_maxStack values at once.
            template <typename T>
            [[gnu::always_inline]] inline T Formula::Execute(FormulaVariables& vars, T* stack) const
            {
                using A = Arith<T>;
                size_t top = 0; // number of values on the stack
                const Instruction* code = m_code.data();
                const size_t count = m_code.size();
                size_t pc = 0;

                while (pc < count)
                {
                    const Instruction& ins = code[pc];
                    if constexpr (std::is_same<T, int64_t>::value)
                    {
                        // The frequent integer operations are done in place; the rest goes
                        // through the shared operation table below.
                        switch (ins.op)
                        {
                        case PushConst:
                            stack[top++] = ins.i;
                            ++pc;
                            continue;
                        case PushVar:
                            stack[top++] = ReadInteger(vars, ins);
                            ++pc;
                            continue;
                        case AddImm:
                            // The sum is formed in uint64_t, where overflow wraps modulo 2^64
                            // without undefined behaviour, and Wrap turns it back into int64_t,
                            // e.g. INT64_MAX + 1 gives INT64_MIN.
                            stack[top - 1] = Wrap(static_cast<uint64_t>(stack[top - 1]) + static_cast<uint64_t>(ins.i));
                            ++pc;
                            continue;
                        case SubImm:
                            stack[top - 1] = Wrap(static_cast<uint64_t>(stack[top - 1]) - static_cast<uint64_t>(ins.i));
                            ++pc;
                            continue;
                        case MulImm:
                            stack[top - 1] = Wrap(static_cast<uint64_t>(stack[top - 1]) * static_cast<uint64_t>(ins.i));
                            ++pc;
                            continue;
                        case BitAndImm:
                            stack[top - 1] &= ins.i;
                            ++pc;
                            continue;
                        case BitOrImm:
                            stack[top - 1] |= ins.i;
                            ++pc;
                            continue;
                        case BitXorImm:
                            stack[top - 1] ^= ins.i;
                            ++pc;
                            continue;
                        case ShlImm:
                            // The count is masked to 0..63, e.g. a shift by 65 acts as a shift by
                            // 1, and the shift is done unsigned so a negative value does not make
                            // it undefined.
                            stack[top - 1] = Wrap(static_cast<uint64_t>(stack[top - 1]) << (ins.u & 63));
                            ++pc;
                            continue;
                        case ShrImm:
                            // A right shift of a signed value keeps the sign on usual targets,
                            // e.g. -8 >> 1 gives -4.
                            stack[top - 1] >>= (ins.u & 63);
                            ++pc;
                            continue;
                        case BitAnd:
                            --top;
                            stack[top - 1] &= stack[top];
                            ++pc;
                            continue;
                        case BitOr:
                            --top;
                            stack[top - 1] |= stack[top];
                            ++pc;
                            continue;
                        case Add:
                            --top;
                            stack[top - 1] = Wrap(static_cast<uint64_t>(stack[top - 1]) + static_cast<uint64_t>(stack[top]));
                            ++pc;
                            continue;
                        case Equal:
                            --top;
                            // The comparison pushes 1 or 0.
                            stack[top - 1] = stack[top - 1] == stack[top];
                            ++pc;
                            continue;
                        default:
                            break;
                        }
                    }
                    switch (ins.op)
                    {
                    case PushConst:
                        stack[top++] = A::Imm(ins);
                        break;
                    case PushVar:
                        if constexpr (std::is_same<T, int64_t>::value)
                            stack[top++] = ReadInteger(vars, ins);
                        else
                            stack[top++] = ReadFloat(vars, ins);
                        break;
                    case Add:
                    case Sub:
                    case Mul:
                    case Div:
                    case Mod:
                    case Pow:
                    case Shl:
                    case Shr:
                    case BitAnd:
                    case BitOr:
                    case BitXor:
                    case Less:
                    case Greater:
                    case LessEqual:
                    case GreaterEqual:
                    case Equal:
                    case NotEqual:
                    case FnRound2:
                    {
                        T r;
                        // The left operand is the lower slot: for 7 - 2 the stack [7, 2] becomes
                        // [5]. A failing status throws before the stack changes.
                        Status s = A::Binary(static_cast<Op>(ins.op), stack[top - 2], stack[top - 1], r);
                        if (__builtin_expect(s != Status::Ok, 0))
                            Fail(ins, static_cast<int>(s));
                        --top;
                        stack[top - 1] = r;
                        break;
                    }
                    case AddImm:
                    case SubImm:
                    case MulImm:
                    case BitAndImm:
                    case BitOrImm:
                    case BitXorImm:
                    case ShlImm:
                    case ShrImm:
                    {
                        // Maps each immediate code to its plain operation by its offset from
                        // AddImm, so the eight immediate codes must stay consecutive and in this
                        // order, e.g. ShlImm is AddImm + 6 and maps to Shl.
                        static constexpr Op kPlain[] = {Add, Sub, Mul, BitAnd, BitOr, BitXor, Shl, Shr};
                        T r;
                        Status s = A::Binary(kPlain[ins.op - AddImm], stack[top - 1], A::Imm(ins), r);
                        if (__builtin_expect(s != Status::Ok, 0))
                            Fail(ins, static_cast<int>(s));
                        stack[top - 1] = r;
                        break;
                    }
                    // Pops the ?: condition; zero jumps to the false branch, anything else falls
                    // into the true branch, and the branch skipped reads no variable.
                    case JumpIfZero:
                        --top;
                        if (!A::Truth(stack[top]))
                        {
                            pc = static_cast<size_t>(ins.u);
                            continue;
                        }
                        break;
                    case Jump:
                        pc = static_cast<size_t>(ins.u);
                        continue;
                    // Short-circuit &&: a false left side is replaced by 0 and kept as the result
                    // while the right side is skipped, e.g. 0 && x gives 0 without reading x;
                    // otherwise the left value is dropped and evaluation continues into the right
                    // side.
                    case AndJump:
                        if (!A::Truth(stack[top - 1]))
                        {
                            stack[top - 1] = 0;
                            pc = static_cast<size_t>(ins.u);
                            continue;
                        }
                        --top;
                        break;
                    case OrJump:
                        if (A::Truth(stack[top - 1]))
                        {
                            // Short-circuit ||: a true left side becomes 1, e.g. 5 || x gives 1
                            // without reading x.
                            stack[top - 1] = 1;
                            pc = static_cast<size_t>(ins.u);
                            continue;
                        }
                        --top;
                        break;
                    default:
                    {
                        // Unary operators and one-argument functions.
                        T r;
                        // Covers every operation code not matched above, which the shared table
                        // treats as a unary operator or one-argument function.
                        Status s = A::Unary(static_cast<Op>(ins.op), stack[top - 1], r);
                        if (__builtin_expect(s != Status::Ok, 0))
                            Fail(ins, static_cast<int>(s));
                        stack[top - 1] = r;
                        break;
                    }
                    }
                    ++pc;
                }
                // The result is read from the bottom slot, where a well-formed instruction list
                // leaves its single value.
                return stack[0];
            }

            // Kept out of line so each fixed-size frame belongs to its own function and a caller
            // taking another path does not carry the array.
            template <typename T, size_t StackSize>
            [[gnu::noinline]] T Formula::Run(FormulaVariables& vars) const
            {
                // Left uninitialized: Execute writes each slot before reading it.
                T stack[StackSize];
                return Execute(vars, stack);
            }

            template <typename T>
            [[gnu::noinline]] T Formula::RunOnHeap(FormulaVariables& vars) const
            {
                // Sized exactly to m_maxStack and allocated anew for each evaluation; a failed
                // allocation throws std::bad_alloc.
                const std::unique_ptr<T[]> stack(new T[m_maxStack]);
                return Execute(vars, stack.get());
            }

            template <typename T>
            T Formula::RunSized(FormulaVariables& vars) const
            {
                // Most formulas need a few slots, so a small frame on the machine stack serves
                // them. A deeply nested one takes its values from the heap: evaluations nest
                // (a formula reads a node computed by another formula), and large frames at
                // every level would exhaust a small thread stack.
                if (m_maxStack <= 16)
                    return Run<T, 16>(vars);
                // E.g. a formula that needs 40 slots gets a 128-slot frame of 1024 bytes; one that
                // needs 200 goes to the heap.
                if (m_maxStack <= 128)
                    return Run<T, 128>(vars);
                return RunOnHeap<T>(vars);
            }

            int64_t Formula::EvaluateInteger(FormulaVariables& vars) const
            {
                if (m_arithmetic == FormulaArithmetic::Integer)
                    return RunSized<int64_t>(vars);
                // A float formula runs in doubles and converts the result once through
                // FloatToInteger, e.g. 2.5 gives 3 and -2.5 gives -3; a result with no int64 form
                // raises a run-time error that quotes the whole formula.
                const double v = RunSized<double>(vars);
                int64_t out;
                if (!FloatToInteger(v, out))
                {
                    std::string msg = "Node '" + m_owner + "': formula '" + m_sources.front().text + "': the result " +
                                      FormatDouble(v) + " has no 64-bit integer value";
                    OSTREL_THROW(OSTREL_ERR_GENICAM_RUN_TIME, msg.c_str());
                }
                return out;
            }

            double Formula::EvaluateFloat(FormulaVariables& vars) const
            {
                if (m_arithmetic == FormulaArithmetic::Float)
                    return RunSized<double>(vars);
                // An integer formula runs in int64 and converts only its result, so a value above
                // 2^53 comes back rounded.
                return static_cast<double>(RunSized<int64_t>(vars));
            }
        } // namespace detail
    }     // namespace GenApi
} // namespace Ostrel
