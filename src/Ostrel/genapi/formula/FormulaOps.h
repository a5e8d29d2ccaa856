#ifndef OSTREL_GENAPI_FORMULA_FORMULAOPS_H
#define OSTREL_GENAPI_FORMULA_FORMULAOPS_H

// The operations of the formula language, shared by the compiler (which folds constant parts)
// and the evaluator, so that a folded constant and an evaluated one can never differ.
//
// Integer formulas compute in 64 bits with two's-complement wrap-around; float formulas in
// doubles, except that bit operations work on 32-bit integers as the reference does.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace formula
            {
                enum Op : uint8_t
                {
                    // stack operations
                    PushConst,
                    PushVar,
                    // unary
                    Negate,
                    BitNot,
                    // binary
                    Add,
                    Sub,
                    Mul,
                    Div,
                    Mod,
                    Pow,
                    Shl,
                    Shr,
                    BitAnd,
                    BitOr,
                    BitXor,
                    Less,
                    Greater,
                    LessEqual,
                    GreaterEqual,
                    Equal,
                    NotEqual,
                    // logic and control flow
                    ToBool,     // top = (top != 0)
                    JumpIfZero, // pop; jump when it was zero
                    Jump,
                    AndJump, // && : if top is zero, leave 0 and jump; else pop
                    OrJump,  // || : if top is non-zero, leave 1 and jump; else pop
                    // functions
                    FnSgn,
                    FnAtan,
                    FnCos,
                    FnSin,
                    FnTan,
                    FnAbs,
                    FnExp,
                    FnLn,
                    FnLg,
                    FnSqrt,
                    FnTrunc,
                    FnFloor,
                    FnCeil,
                    FnRound1,
                    FnRound2,
                    FnAsin,
                    FnAcos,
                    // binary operations with an immediate right operand (fused PushConst + op)
                    AddImm,
                    SubImm,
                    MulImm,
                    BitAndImm,
                    BitOrImm,
                    BitXorImm,
                    ShlImm,
                    ShrImm,
                    OpCount
                };

                enum class Status
                {
                    Ok,
                    DivisionByZero,
                    BitRange, // a float bit operation on a value that does not fit 32 bits
                };

                // ---------------------------------------------------------------- integers

                inline int64_t Wrap(uint64_t v)
                {
                    return static_cast<int64_t>(v);
                }

                // a ** b. The exact power when it fits 64 bits. A result the reference cannot
                // represent (overflow, or 0 to a negative power) is INT64_MIN there, and so here;
                // any other negative power has a magnitude below one and truncates to zero.
                inline int64_t IntPow(int64_t base, int64_t exponent)
                {
                    constexpr int64_t kOverflow = std::numeric_limits<int64_t>::min();
                    if (exponent < 0)
                    {
                        if (base == 1)
                            return 1;
                        if (base == -1)
                            return (exponent & 1) ? -1 : 1;
                        if (base == 0)
                            return kOverflow;
                        return 0;
                    }
                    int64_t result = 1;
                    uint64_t e = static_cast<uint64_t>(exponent);
                    int64_t b = base;
                    while (true)
                    {
                        if (e & 1)
                        {
                            if (__builtin_mul_overflow(result, b, &result))
                                return kOverflow;
                        }
                        e >>= 1;
                        if (e == 0)
                            break;
                        if (__builtin_mul_overflow(b, b, &b))
                        {
                            // b*b overflowing means the remaining factor alone exceeds 63 bits,
                            // unless the result is already zero (base 0 never overflows).
                            return result == 0 ? 0 : kOverflow;
                        }
                    }
                    return result;
                }

                inline Status IntBinary(Op op, int64_t a, int64_t b, int64_t& r)
                {
                    switch (op)
                    {
                    case Add:
                        r = Wrap(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
                        return Status::Ok;
                    case Sub:
                        r = Wrap(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
                        return Status::Ok;
                    case Mul:
                        r = Wrap(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
                        return Status::Ok;
                    case Div:
                        if (b == 0)
                            return Status::DivisionByZero;
                        // INT64_MIN / -1 traps on the processor (the reference crashes there);
                        // it wraps like every other integer overflow of the language.
                        r = (b == -1) ? Wrap(0 - static_cast<uint64_t>(a)) : a / b;
                        return Status::Ok;
                    case Mod:
                        if (b == 0)
                            return Status::DivisionByZero;
                        r = (b == -1) ? 0 : a % b;
                        return Status::Ok;
                    case Pow:
                        r = IntPow(a, b);
                        return Status::Ok;
                    case Shl:
                        // The count is taken modulo 64, as the processor does for the reference.
                        r = Wrap(static_cast<uint64_t>(a) << (static_cast<uint64_t>(b) & 63));
                        return Status::Ok;
                    case Shr:
                        r = a >> (static_cast<uint64_t>(b) & 63); // arithmetic shift
                        return Status::Ok;
                    case BitAnd:
                        r = a & b;
                        return Status::Ok;
                    case BitOr:
                        r = a | b;
                        return Status::Ok;
                    case BitXor:
                        r = a ^ b;
                        return Status::Ok;
                    case Less:
                        r = a < b;
                        return Status::Ok;
                    case Greater:
                        r = a > b;
                        return Status::Ok;
                    case LessEqual:
                        r = a <= b;
                        return Status::Ok;
                    case GreaterEqual:
                        r = a >= b;
                        return Status::Ok;
                    case Equal:
                        r = a == b;
                        return Status::Ok;
                    case NotEqual:
                        r = a != b;
                        return Status::Ok;
                    default:
                        r = 0;
                        return Status::Ok;
                    }
                }

                inline int64_t IntUnary(Op op, int64_t a)
                {
                    switch (op)
                    {
                    case Negate:
                        return Wrap(0 - static_cast<uint64_t>(a));
                    case BitNot:
                        return ~a;
                    case ToBool:
                        return a != 0;
                    case FnSgn:
                        return (a > 0) - (a < 0);
                    default:
                        return a;
                    }
                }

                // ---------------------------------------------------------------- floats

                // Float bit operations act on 32-bit integers: the operand must lie in the int32
                // range (NaN and infinities do not) and is truncated toward zero.
                inline bool ToInt32(double v, int32_t& out)
                {
                    if (!(v >= -2147483648.0 && v <= 2147483647.0))
                        return false;
                    out = static_cast<int32_t>(v);
                    return true;
                }

                inline double RoundHalfAway(double v)
                {
                    return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
                }

                // ROUND(x, digits): x scaled by ten one step at a time, rounded half away from
                // zero and scaled back the same way. The step-wise scaling is what the reference
                // does; its last-digit results differ from a single multiplication by 10^digits.
                inline double RoundDigits(double x, double digitsValue)
                {
                    // Digits are truncated to an int; a count the int cannot hold (or NaN) becomes
                    // INT_MIN in the reference, which scales every finite value down to zero.
                    int64_t digits;
                    if (digitsValue >= -2147483648.0 && digitsValue <= 2147483647.0)
                        digits = static_cast<int64_t>(digitsValue);
                    else
                        digits = std::numeric_limits<int32_t>::min();
                    // After 1100 steps any finite double has become 0 or infinity; more steps
                    // change nothing, so the loop is bounded.
                    constexpr int64_t kEnough = 1100;
                    int64_t steps = digits < 0 ? -digits : digits;
                    if (steps > kEnough)
                        steps = kEnough;
                    double v = x;
                    if (digits >= 0)
                    {
                        for (int64_t i = 0; i < steps; ++i)
                            v *= 10.0;
                        v = RoundHalfAway(v);
                        for (int64_t i = 0; i < steps; ++i)
                            v /= 10.0;
                    }
                    else
                    {
                        for (int64_t i = 0; i < steps; ++i)
                            v /= 10.0;
                        v = RoundHalfAway(v);
                        for (int64_t i = 0; i < steps; ++i)
                            v *= 10.0;
                    }
                    return v;
                }

                inline Status FloatBinary(Op op, double a, double b, double& r)
                {
                    switch (op)
                    {
                    case Add:
                        r = a + b;
                        return Status::Ok;
                    case Sub:
                        r = a - b;
                        return Status::Ok;
                    case Mul:
                        r = a * b;
                        return Status::Ok;
                    case Div:
                        if (b == 0.0)
                            return Status::DivisionByZero;
                        r = a / b;
                        return Status::Ok;
                    case Mod:
                        if (b == 0.0)
                            return Status::DivisionByZero;
                        r = std::fmod(a, b);
                        return Status::Ok;
                    case Pow:
                        r = std::pow(a, b);
                        return Status::Ok;
                    case Shl:
                    case Shr:
                    case BitAnd:
                    case BitOr:
                    case BitXor:
                    {
                        int32_t x, y;
                        if (!ToInt32(a, x) || !ToInt32(b, y))
                            return Status::BitRange;
                        uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
                        int32_t v;
                        if (op == Shl)
                            v = static_cast<int32_t>(ux << (uy & 31));
                        else if (op == Shr)
                            v = x >> (uy & 31);
                        else if (op == BitAnd)
                            v = x & y;
                        else if (op == BitOr)
                            v = x | y;
                        else
                            v = x ^ y;
                        r = v;
                        return Status::Ok;
                    }
                    case Less:
                        r = a < b;
                        return Status::Ok;
                    case Greater:
                        r = a > b;
                        return Status::Ok;
                    case LessEqual:
                        r = a <= b;
                        return Status::Ok;
                    case GreaterEqual:
                        r = a >= b;
                        return Status::Ok;
                    case Equal:
                        r = a == b;
                        return Status::Ok;
                    case NotEqual:
                        r = a != b;
                        return Status::Ok;
                    case FnRound2:
                        r = RoundDigits(a, b);
                        return Status::Ok;
                    default:
                        r = 0;
                        return Status::Ok;
                    }
                }

                inline Status FloatUnary(Op op, double a, double& r)
                {
                    switch (op)
                    {
                    case Negate:
                        r = -a;
                        return Status::Ok;
                    case BitNot:
                    {
                        int32_t x;
                        if (!ToInt32(a, x))
                            return Status::BitRange;
                        r = ~x;
                        return Status::Ok;
                    }
                    case ToBool:
                        r = a != 0.0; // NaN counts as true, as in the reference
                        return Status::Ok;
                    case FnSgn:
                        r = a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0);
                        return Status::Ok;
                    case FnAtan:
                        r = std::atan(a);
                        return Status::Ok;
                    case FnCos:
                        r = std::cos(a);
                        return Status::Ok;
                    case FnSin:
                        r = std::sin(a);
                        return Status::Ok;
                    case FnTan:
                        r = std::tan(a);
                        return Status::Ok;
                    case FnAbs:
                        r = std::fabs(a);
                        return Status::Ok;
                    case FnExp:
                        r = std::exp(a);
                        return Status::Ok;
                    case FnLn:
                        r = std::log(a);
                        return Status::Ok;
                    case FnLg:
                        r = std::log10(a);
                        return Status::Ok;
                    case FnSqrt:
                        r = std::sqrt(a);
                        return Status::Ok;
                    case FnTrunc:
                        r = std::trunc(a);
                        return Status::Ok;
                    case FnFloor:
                        r = std::floor(a);
                        return Status::Ok;
                    case FnCeil:
                        r = std::ceil(a);
                        return Status::Ok;
                    case FnRound1:
                        r = RoundHalfAway(a);
                        return Status::Ok;
                    case FnAsin:
                        r = std::asin(a);
                        return Status::Ok;
                    case FnAcos:
                        r = std::acos(a);
                        return Status::Ok;
                    default:
                        r = a;
                        return Status::Ok;
                    }
                }

                // A float read into an integer formula: rounded half away from zero. The reference
                // rejects values beyond +-2^63 and turns exactly 2^63 into INT64_MIN; so do we.
                // NaN has no integer value and is rejected (the reference yields INT64_MIN).
                inline bool FloatToInteger(double v, int64_t& out)
                {
                    if (!(v >= -9223372036854775808.0 && v <= 9223372036854775808.0))
                        return false;
                    double r = RoundHalfAway(v);
                    if (r >= 9223372036854775808.0)
                        out = std::numeric_limits<int64_t>::min();
                    else
                        out = static_cast<int64_t>(r);
                    return true;
                }
            } // namespace formula
        }     // namespace detail
    }         // namespace GenApi
} // namespace Ostrel

#endif
