// Compiler of the formula language: text -> tokens -> syntax tree (constant parts folded) ->
// instruction list.
//
// The grammar is the one the EMVA reference GenApi accepts, which differs from C:
//   lowest   ?:            the condition takes everything to its left; the middle part may not
//                          contain another unbracketed ?:; the last part reaches only over
//                          + - and tighter operators, so "c ? a : b = 1" is "(c ? a : b) = 1"
//                          and "a ? b : c ? d : e" is "(a ? b : c) ? d : e".
//            < > <= >= = <> && ||   one level, left to right ("0 || A <= 5" is (0 || A) <= 5)
//            + -
//            * / %
//   highest  ** << >> & | ^  one level, left to right (so "2**3**2" is 64, "1|2^3" is 0)
//   prefix   - + ~         bind tighter than any binary operator ("-2**2" is 4)
// A sign directly after a sign ("3 - -2", "--3") is an error there, and here too. A minus in
// front of a bracket, a function, PI/E or '~' negates the whole rest of the enclosing expression
// ("-(7)-1" is -6, "2*-SGN(X)+1" is 2*(-(SGN(X)+1))); a minus in front of a number or a name of
// a variable, constant or expression is an ordinary prefix minus.
//
// Places where the reference is defective and this compiler is sound instead:
//   - "a & ~b" (and ~ after the other operators of the highest level) computes ~(a & b) or just
//     ~b in the reference, depending on whether b is a literal; here it is a & (~b).
//   - "~~x" yields wrong values or internal errors there; here it is x.
//   - The reference evaluates every branch: "A = 0 ? 0 : B / A" fails on A = 0 there. Here ?:,
//     && and || evaluate only what decides the result (and read only those variables).
//   - INT64_MIN / -1 and INT64_MIN % -1 crash the reference; here they wrap (INT64_MIN, 0).
//   - Expressions may refer to expressions declared after them; cycles are an error.
// Not reproduced (rare, and the reference is not self-consistent there): a one-argument function
// whose argument starts with such a wide minus ("ABS(-(2))+1" is 1 there, ABS(-2)+1 = 3 here);
// and a function called without brackets ("SIN 1"), which is an error here.

#include "genapi/formula/Formula.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "OstrelException.h"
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
                // Wraps text in single quotes for error messages and cuts it after 200 characters,
                // with the ellipsis inside the closing quote. A 250-character formula shows its
                // first 200 characters followed by ...'.
                std::string Quote(const std::string& text)
                {
                    // Long formulas are cut so that a message stays readable.
                    constexpr size_t kMax = 200;
                    if (text.size() <= kMax)
                        return "'" + text + "'";
                    return "'" + text.substr(0, kMax) + "...'";
                }

                // Returns an upper-case copy. Each char goes through unsigned char because
                // std::toupper is undefined for negative values other than EOF. Built-in functions
                // and PI/E are matched on this copy, so "sin", "Sin" and "SIN" all find SIN.
                std::string Upper(const std::string& s)
                {
                    std::string u = s;
                    for (char& c : u)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    return u;
                }

                // A name may start with a letter or '_', never a digit, so Lex can send every
                // token that starts with a digit to LexNumber.
                bool IsNameStart(char c)
                {
                    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
                }

                // Letters, digits and '_' continue a name, so "X1" and "_a_2" are single names. A
                // '.' ends the name, and Lex then rejects it as an unexpected character.
                bool IsNameChar(char c)
                {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                }

                // One entry of the built-in function table that FindFunction searches and
                // Classify, StartsWideOperand and ParseCall consult.
                struct FunctionInfo
                {
                    const char* name;
                    Op op;          // FnRound1 stands for ROUND with one or two arguments
                    bool floatOnly; // not available in integer formulas
                };

                // Negation as a function (NEG) is the same operation as the prefix minus.
                const FunctionInfo kFunctions[] = {
                    {"SGN", FnSgn, false},    {"NEG", Negate, false},   {"ATAN", FnAtan, true},
                    {"COS", FnCos, true},     {"SIN", FnSin, true},     {"TAN", FnTan, true},
                    {"ABS", FnAbs, true},     {"EXP", FnExp, true},     {"LN", FnLn, true},
                    {"LG", FnLg, true},       {"SQRT", FnSqrt, true},   {"TRUNC", FnTrunc, true},
                    {"FLOOR", FnFloor, true}, {"CEIL", FnCeil, true},   {"ROUND", FnRound1, true},
                    {"ASIN", FnAsin, true},   {"ACOS", FnAcos, true},
                };

                // Searches kFunctions linearly for an exact match. Callers pass Upper(name), which
                // makes function names case-insensitive. Returns nullptr for anything else, PI and
                // E included, because those are checked separately.
                const FunctionInfo* FindFunction(const std::string& upperName)
                {
                    for (const FunctionInfo& f : kFunctions)
                        if (upperName == f.name)
                            return &f;
                    return nullptr;
                }

                // The kinds of token Lex produces. End is returned at the end of input with pos
                // equal to the text length, so messages about it point just past the last
                // character.
                enum class Tok
                {
                    End,
                    Number,
                    Name,
                    Operator, // binary or prefix operator; see op
                    LParen,
                    RParen,
                    Comma,
                    Question,
                    Colon,
                };

                // One lexeme. Only the one of i and f that matches the formula's arithmetic is
                // filled by LexNumber. text keeps the spelling from the source for name lookup and
                // for messages.
                struct Token
                {
                    Tok kind = Tok::End;
                    size_t pos = 0;  // 0-based offset in its source
                    size_t len = 0;
                    Op op = Add;     // for Operator
                    bool isSign = false; // '+' or '-'
                    bool isTilde = false;
                    int64_t i = 0;   // for Number
                    double f = 0.0;  // for Number
                    std::string text;
                };

                // Binary level of an operator token: 2 comparisons and && ||, 3 + -, 4 * / %,
                // 5 ** << >> & | ^. Logical operators are marked with their jump op.
                int BinaryLevel(Op op)
                {
                    // Returns 0 for every op that is not a binary operator, for example the BitNot
                    // of '~' and the Negate of prefix minus. ContinueBinary stops at level 0, so a
                    // '~' after an operand ends the operator chain. Higher levels bind tighter: in
                    // "1+2*3" the '+' (level 3) parses its right side with minimum level 4, which
                    // takes "2*3" first.
                    switch (op)
                    {
                    case AndJump:
                    case OrJump:
                    case Less:
                    case Greater:
                    case LessEqual:
                    case GreaterEqual:
                    case Equal:
                    case NotEqual:
                        return 2;
                    case Add:
                    case Sub:
                        return 3;
                    case Mul:
                    case Div:
                    case Mod:
                        return 4;
                    case Pow:
                    case Shl:
                    case Shr:
                    case BitAnd:
                    case BitOr:
                    case BitXor:
                        return 5;
                    default:
                        return 0;
                    }
                }

                // The kinds of syntax-tree node. Each stores its children as indices into m_nodes
                // in a, b and c.
                enum class NodeKind : uint8_t
                {
                    Const,
                    Var,
                    Unary,   // op applied to a
                    Binary,  // op applied to a, b (AndJump/OrJump for && and ||)
                    Ternary, // a ? b : c
                    Call2,   // two-argument function (ROUND)
                };

                // A tree node held by value in m_nodes. Children are indices (-1 for none), so
                // they stay valid when the vector grows. depth is the height of the subtree, where
                // a leaf is 1, and it is checked against Formula::kMaxDepth. source and pos locate
                // the node for messages and are copied into its instructions. i/f hold a constant
                // and var holds a variable's index.
                struct Node
                {
                    NodeKind kind = NodeKind::Const;
                    Op op = PushConst;
                    uint16_t source = 0;
                    uint32_t pos = 0;
                    int32_t a = -1, b = -1, c = -1;
                    size_t depth = 1;
                    int64_t i = 0;
                    double f = 0.0;
                    uint64_t var = 0;
                };
            } // namespace

            // ------------------------------------------------------------------ FormulaConstant

            FormulaConstant::FormulaConstant(std::string constantName, double constantValue)
                : name(std::move(constantName)), value(constantValue)
            {
                // Exact when the double holds an integer that fits 64 bits.
                if (std::trunc(constantValue) == constantValue && constantValue >= -9223372036854775808.0 &&
                    constantValue < 9223372036854775808.0)
                {
                    // The cast is defined only because of the range test above. -2^63 is exactly
                    // representable and fits. 2^63 is excluded because it is one past INT64_MAX.
                    // For example, 3.0 gives integer 3, while 2.5 and 1e19 do not set the integer
                    // form here.
                    integer = static_cast<int64_t>(constantValue);
                    isInteger = true;
                }
            }

            // The integer is kept exactly. The double copy can round once the magnitude passes
            // 2^53, for example 2^53+1 becomes 2^53 in value.
            FormulaConstant::FormulaConstant(std::string constantName, int64_t constantValue)
                : name(std::move(constantName)), value(static_cast<double>(constantValue)), integer(constantValue),
                  isInteger(true)
            {
            }

            // Delegates to the int64_t form. Without this overload, an int argument would convert
            // equally well to int64_t and to double, and the call would be ambiguous wherever
            // int64_t is not int.
            FormulaConstant::FormulaConstant(std::string constantName, int constantValue)
                : FormulaConstant(std::move(constantName), static_cast<int64_t>(constantValue))
            {
            }

            // The pair carries a double, so this always goes through the double constructor and
            // its exactness test.
            FormulaConstant::FormulaConstant(const std::pair<std::string, double>& namedValue)
                : FormulaConstant(namedValue.first, namedValue.second)
            {
            }

            // Parses a constant's text as written in a description. Surrounding whitespace is
            // ignored and one sign is allowed. Hexadecimal text, or any text in integer
            // arithmetic, is read digit by digit and saturates; float text is read with
            // std::from_chars. Any failure throws OSTREL_ERR_GENICAM_PROPERTY, naming the owner
            // node and the constant.
            FormulaConstant FormulaConstant::FromText(
                const std::string& constantName,
                const std::string& text,
                FormulaArithmetic arithmetic,
                const std::string& owner)
            {
                // Trims whitespace on both sides, so " 12\t" is read as "12". The trimmed text is
                // also what an error message quotes.
                size_t b = 0, e = text.size();
                while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
                    ++b;
                while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
                    --e;
                const std::string t = text.substr(b, e - b);
                // Builds the message with the trimmed text and throws through OSTREL_THROW. The
                // caller words what was expected, for example "an integer" or "a number".
                auto fail = [&](const char* expected) {
                    std::string msg = "Node '" + owner + "': constant '" + constantName + "' has the value " + Quote(t) +
                                      ", which is not " + expected;
                    OSTREL_THROW(OSTREL_ERR_GENICAM_PROPERTY, msg.c_str());
                };
                // Empty or all-whitespace text is rejected before t[p] is read below, so that
                // index never touches an empty string.
                if (t.empty())
                    fail(arithmetic == FormulaArithmetic::Integer ? "an integer" : "a number");

                size_t p = 0;
                bool negative = false;
                // At most one sign is taken. In "--5" the second '-' reaches the digit loop and
                // fails there.
                if (t[p] == '+' || t[p] == '-')
                {
                    negative = t[p] == '-';
                    ++p;
                }
                // Hexadecimal is recognised in either arithmetic. So in a float formula "0x10"
                // becomes the exact integer constant 16. This differs from LexNumber, which reads
                // float hex literals as 32-bit patterns.
                const bool hex = t.size() > p + 1 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X');
                if (arithmetic == FormulaArithmetic::Integer || hex)
                {
                    // Integers saturate like the reference's strtoll.
                    int base = hex ? 16 : 10;
                    size_t q = hex ? p + 2 : p;
                    // A bare prefix such as "0x" or "-0x" has no digits and is rejected.
                    if (q >= t.size())
                        fail("an integer");
                    uint64_t magnitude = 0;
                    bool saturated = false;
                    // The loop goes on after saturation so that a bad character later in the text
                    // is still reported.
                    for (; q < t.size(); ++q)
                    {
                        int d;
                        char c = t[q];
                        // Hex letters are accepted in either case. std::tolower maps 'F' and 'f'
                        // alike to 15.
                        if (c >= '0' && c <= '9')
                            d = c - '0';
                        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
                        else
                        {
                            // fail throws. The message follows the arithmetic, so a float constant
                            // "0x1G" is reported as not "a number".
                            fail(arithmetic == FormulaArithmetic::Integer ? "an integer" : "a number");
                            d = 0;
                        }
                        // Checks before multiplying that magnitude*base+d stays within uint64_t.
                        // On overflow the magnitude stops growing and saturated is set. In
                        // decimal, 18446744073709551615 is the last value that fits; one more
                        // digit saturates.
                        if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / base)
                            saturated = true;
                        else
                            magnitude = magnitude * base + d;
                    }
                    int64_t v;
                    // A negative value can reach 2^63, which is INT64_MIN itself; anything larger
                    // saturates to INT64_MIN. Smaller magnitudes go through Wrap as the unsigned
                    // difference 0 - magnitude. For example, "-5" passes 2^64-5.
                    if (negative)
                        v = (saturated || magnitude > 9223372036854775808ull) ? std::numeric_limits<int64_t>::min()
                                                                             : Wrap(0 - magnitude);
                    else
                        v = (saturated || magnitude > 9223372036854775807ull) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(magnitude);
                    // Becomes an exact integer constant, whose double value is the same number
                    // converted.
                    return FormulaConstant(constantName, v);
                }
                double v = 0.0;
                const char* first = t.data() + p;
                const char* last = t.data() + t.size();
                // The sign was stripped above. from_chars then sees only the unsigned part, in
                // fixed or scientific notation, for example "1.5e3".
                auto result = std::from_chars(first, last, v, std::chars_format::general);
                // The whole trimmed remainder must be consumed, so "1.5x" fails. first == last
                // when the text was only a sign, as in "-".
                if (result.ptr != last || first == last)
                    fail("a number");
                // For out-of-range input, from_chars leaves v unchanged. The result is picked from
                // the exponent's sign instead: "1e-400" gives 0 and "1e400" or "1e+400" gives
                // infinity.
                if (result.ec == std::errc::result_out_of_range)
                {
                    // from_chars leaves v alone; strtod's answer is infinity or zero.
                    const char* ePos = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
                    // The ePos + 1 check keeps ePos[1] inside the text when 'e' is its last
                    // character.
                    bool negativeExponent = ePos != last && ePos + 1 != last && ePos[1] == '-';
                    v = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
                }
                // The sign is applied last, so "-1e400" gives negative infinity and "-2.5" gives
                // -2.5.
                return FormulaConstant(constantName, negative ? -v : v);
            }

            // ------------------------------------------------------------------ compiler

            class FormulaCompiler
            {
              public:
                // Builds the lookup tables for one compilation. Variables have a map of their own.
                // Constants and expressions share m_names, so those two may not share a name, but
                // either may share a name with a variable. Classify then prefers the variable.
                FormulaCompiler(
                    Formula& formula,
                    const std::vector<std::string>& variables,
                    const std::vector<FormulaConstant>& constants,
                    const std::vector<std::pair<std::string, std::string>>& expressions)
                    : m_formula(formula), m_integer(formula.m_arithmetic == FormulaArithmetic::Integer)
                {
                    // Maps each variable name to its position in the caller's list. That position
                    // is the index stored in Var nodes and PushVar instructions.
                    for (size_t k = 0; k < variables.size(); ++k)
                        m_variables.emplace(variables[k], k); // the first of repeated names wins
                    // AddName throws when a constant repeats an earlier constant's name, or when
                    // an expression repeats a constant's or an earlier expression's name.
                    for (size_t k = 0; k < constants.size(); ++k)
                        AddName(constants[k].name, NameKind::Constant, k, "constant");
                    for (size_t k = 0; k < expressions.size(); ++k)
                        AddName(expressions[k].first, NameKind::Expression, k, "expression");
                    // Points at the caller's vector. It is read only during Compile, which the
                    // Formula constructor runs while its argument is still alive.
                    m_constants = &constants;
                    // One state per named expression, all starting as not compiled.
                    m_expressionState.assign(expressions.size(), ExpressionState{});
                    // The Formula constructor has already put the main text at m_sources[0].
                    // Expression k therefore lands at index k + 1, which is the index ParseSource
                    // and FailCycle use.
                    for (const auto& e : expressions)
                        m_formula.m_sources.push_back({e.first, e.second});
                }

                // Runs every stage in order: parse the main text, check every expression, emit
                // code, then finish the list of used variables and the stack size. The node
                // indices from parsing are only meaningful to Emit within this one call.
                void Compile()
                {
                    // Nodes and instructions store their source in a uint16_t. With more than
                    // 65535 sources, an index would no longer fit.
                    if (m_formula.m_sources.size() > std::numeric_limits<uint16_t>::max())
                        Fail(0, kNoPosition, "too many expressions");
                    // Expressions the main text uses are parsed at their first reference during
                    // this call, inside the main text's nesting.
                    int32_t root = ParseSource(0);
                    // Every expression must be valid even when the formula does not use it,
                    // as in the reference: a broken description is reported at once.
                    for (size_t k = 0; k < m_expressionState.size(); ++k)
                        ResolveExpression(k, 0, 0);
                    // Only the tree reachable from the root is emitted. An expression that is
                    // checked but never referenced produces no code.
                    Emit(root);
                    // A variable appears once per emitted PushVar. "X + X", or a shared expression
                    // used twice, records index 0 twice, and the sort and unique reduce that to
                    // [0].
                    std::sort(m_formula.m_usedVariables.begin(), m_formula.m_usedVariables.end());
                    m_formula.m_usedVariables.erase(
                        std::unique(m_formula.m_usedVariables.begin(), m_formula.m_usedVariables.end()),
                        m_formula.m_usedVariables.end());
                    // m_maxStack is the peak height that Grow counted during Emit. It may exceed
                    // kMaxDepth by at most 8.
                    if (m_maxStack > static_cast<int>(Formula::kMaxDepth) + 8)
                        Fail(0, kNoPosition, "the formula needs too deep an evaluation stack");
                    m_formula.m_maxStack = static_cast<size_t>(m_maxStack);
                }

              private:
                // Tells constants from expressions in the shared name table.
                enum class NameKind
                {
                    Constant,
                    Expression
                };
                // index points into the constants vector or into the expressions vector, depending
                // on kind.
                struct NameEntry
                {
                    NameKind kind;
                    size_t index;
                };
                // state 1 marks an expression on the current resolution path, so meeting it again
                // is a cycle. root lets every later reference reuse the same subtree without
                // parsing it again.
                struct ExpressionState
                {
                    int state = 0; // 0 not compiled, 1 compiling, 2 done
                    int32_t root = -1;
                };

                // emplace keeps the first entry. The message reads the kind of that kept entry, so
                // constant K followed by expression K reports "defined twice (as expression and as
                // constant)".
                void AddName(const std::string& name, NameKind kind, size_t index, const char* what)
                {
                    if (!m_names.emplace(name, NameEntry{kind, index}).second)
                    {
                        Fail(0, kNoPosition, std::string("the name '") + name + "' is defined twice (as " + what +
                                       " and as " +
                                       (m_names[name].kind == NameKind::Constant ? "constant" : "expression") + ")");
                    }
                }

                // A position value that Fail treats as "no location", leaving the character note
                // off the message.
                static constexpr size_t kNoPosition = static_cast<size_t>(-1);

                // Every message quotes the main formula. Positions are stored 0-based and shown
                // 1-based. For an error inside a named expression, the message also names that
                // expression and quotes its text. Everything thrown from here uses
                // OSTREL_ERR_GENICAM_LOGICAL.
                [[noreturn, gnu::cold, gnu::noinline]] void Fail(uint16_t source, size_t pos, const std::string& what)
                {
                    std::string msg = "Node '" + m_formula.m_owner + "': cannot compile formula " +
                                      Quote(m_formula.m_sources[0].text) + ": " + what;
                    if (pos != kNoPosition && source < m_formula.m_sources.size())
                    {
                        if (source == 0)
                            msg += " (at character " + std::to_string(pos + 1) + ")";
                        else
                            msg += " (in expression '" + m_formula.m_sources[source].name + "' " +
                                   Quote(m_formula.m_sources[source].text) + ", at character " +
                                   std::to_string(pos + 1) + ")";
                    }
                    OSTREL_THROW(OSTREL_ERR_GENICAM_LOGICAL, msg.c_str());
                }

                // ------------------------------------------------------------ lexer

                struct Lexer
                {
                    // Points into m_formula.m_sources. That vector gets no entries after the
                    // constructor, so the pointer stays valid while parsing.
                    const std::string* text = nullptr;
                    uint16_t source = 0;
                    size_t pos = 0;
                    Token current;
                    // current is the one-token lookahead the parser inspects. previous serves only
                    // the sign-after-sign check and the wording of FailMissingOperand.
                    Token previous;
                };

                // Names a token for error messages. Operators are shown with their spelling from
                // the source.
                static std::string Describe(const Token& t)
                {
                    switch (t.kind)
                    {
                    case Tok::End: return "the end of the formula";
                    case Tok::Number: return "the number '" + t.text + "'";
                    case Tok::Name: return "the name '" + t.text + "'";
                    case Tok::Operator: return "'" + t.text + "'";
                    case Tok::LParen: return "'('";
                    case Tok::RParen: return "')'";
                    case Tok::Comma: return "','";
                    case Tok::Question: return "'?'";
                    case Tok::Colon: return "':'";
                    }
                    return "?";
                }

                // Out of line, so that the token it makes takes no room in the parser's frames.
                [[gnu::noinline]] void Next(Lexer& lx)
                {
                    // Moves the lookahead into previous before lexing the next one. Code that
                    // still needs the old token after Next, such as ParseNumber, copies it first.
                    lx.previous = std::move(lx.current);
                    lx.current = Lex(lx);
                    // A sign straight after a sign is rejected by the reference ("3 - -2"); the
                    // second one must be bracketed.
                    if (lx.current.kind == Tok::Operator && lx.current.isSign && lx.previous.kind == Tok::Operator &&
                        lx.previous.isSign)
                        FailSignAfterSign(lx);
                }

                // Points at the second sign. For example, "3 - -2" fails at character 5.
                [[noreturn, gnu::cold, gnu::noinline]] void FailSignAfterSign(const Lexer& lx)
                {
                    Fail(lx.source, lx.current.pos,
                         "'" + lx.current.text + "' directly after '" + lx.previous.text +
                             "' is not allowed; put the signed operand in parentheses, e.g. 3 - (-2)");
                }

                // Skips whitespace, then tries a number, a name, two-character operators and
                // single characters, in that order. Characters with no meaning throw.
                Token Lex(Lexer& lx)
                {
                    const std::string& s = *lx.text;
                    size_t& p = lx.pos;
                    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
                        ++p;
                    Token t;
                    // pos is the first non-space character. For End it is the text length.
                    t.pos = p;
                    if (p >= s.size())
                    {
                        t.kind = Tok::End;
                        return t;
                    }
                    const char c = s[p];
                    // Only a digit starts a number, so ".5" is rejected as an unexpected character
                    // '.'.
                    if (std::isdigit(static_cast<unsigned char>(c)))
                        return LexNumber(lx);
                    if (IsNameStart(c))
                    {
                        size_t b = p;
                        while (p < s.size() && IsNameChar(s[p]))
                            ++p;
                        t.kind = Tok::Name;
                        t.text = s.substr(b, p - b);
                        t.len = p - b;
                        return t;
                    }
                    // compare at p reads at most two characters. Near the end it compares a
                    // shorter piece, which never equals a two-character operator.
                    auto two = [&](const char* op) { return s.compare(p, 2, op) == 0; };
                    // Fills in the token, copies its spelling and advances p past it.
                    auto make = [&](Tok kind, size_t len, Op op = Add) {
                        t.kind = kind;
                        t.len = len;
                        t.op = op;
                        t.text = s.substr(p, len);
                        p += len;
                        return t;
                    };
                    // Two-character operators are tried before single ones, so "**" is not read as
                    // two '*' and "<=" is not read as '<' followed by '='.
                    if (two("**")) return make(Tok::Operator, 2, Pow);
                    if (two("<<")) return make(Tok::Operator, 2, Shl);
                    if (two(">>")) return make(Tok::Operator, 2, Shr);
                    if (two("<=")) return make(Tok::Operator, 2, LessEqual);
                    if (two(">=")) return make(Tok::Operator, 2, GreaterEqual);
                    if (two("<>")) return make(Tok::Operator, 2, NotEqual);
                    if (two("&&")) return make(Tok::Operator, 2, AndJump);
                    if (two("||")) return make(Tok::Operator, 2, OrJump);
                    // Reading these would otherwise give '=' followed by '=' or a lone '!', so
                    // they are rejected here with a message that names the right operator.
                    if (two("=="))
                        Fail(lx.source, p, "'==' is not an operator of GenICam formulas; equality is written '='");
                    if (two("!="))
                        Fail(lx.source, p, "'!=' is not an operator of GenICam formulas; inequality is written '<>'");
                    switch (c)
                    {
                    case '*': return make(Tok::Operator, 1, Mul);
                    case '/': return make(Tok::Operator, 1, Div);
                    case '%': return make(Tok::Operator, 1, Mod);
                    // isSign lets Next reject a sign right after a sign. It also lets ParseUnary
                    // accept '+' and '-' as prefixes.
                    case '+':
                        t.isSign = true;
                        return make(Tok::Operator, 1, Add);
                    case '-':
                        t.isSign = true;
                        return make(Tok::Operator, 1, Sub);
                    case '<': return make(Tok::Operator, 1, Less);
                    case '>': return make(Tok::Operator, 1, Greater);
                    case '=': return make(Tok::Operator, 1, Equal);
                    case '&': return make(Tok::Operator, 1, BitAnd);
                    case '|': return make(Tok::Operator, 1, BitOr);
                    case '^': return make(Tok::Operator, 1, BitXor);
                    // isTilde marks the only operator that is never binary, so ParseUnary can take
                    // it as a prefix.
                    case '~':
                        t.isTilde = true;
                        return make(Tok::Operator, 1, BitNot);
                    case '(': return make(Tok::LParen, 1);
                    case ')': return make(Tok::RParen, 1);
                    case ',': return make(Tok::Comma, 1);
                    case '?': return make(Tok::Question, 1);
                    case ':': return make(Tok::Colon, 1);
                    // Only a '!' not followed by '=' reaches this case, since "!=" was handled
                    // above.
                    case '!':
                        Fail(lx.source, p,
                             "'!' is not an operator of GenICam formulas; write 'X = 0' for the logical not of X");
                    default: break;
                    }
                    // Printable ASCII is shown quoted. Any other byte is shown as its decimal
                    // value, so a byte 0xC3 appears as "byte 195".
                    std::string shown = (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
                                            ? std::string("'") + c + "'"
                                            : "byte " + std::to_string(static_cast<unsigned char>(c));
                    Fail(lx.source, p, "unexpected character " + shown);
                }

                // Called with p at a digit. Reads a hexadecimal, integer or float literal and then
                // checks that no letter, digit, '_' or '.' sticks to its end.
                Token LexNumber(Lexer& lx)
                {
                    const std::string& s = *lx.text;
                    size_t& p = lx.pos;
                    Token t;
                    t.kind = Tok::Number;
                    t.pos = p;
                    const size_t b = p;
                    // A lower-case 'x' starts hex in both arithmetics, but 'X' does so only in
                    // float formulas. In an integer formula "0X10" lexes as 0, then the trailing
                    // check below rejects the number '0X10'.
                    const bool hexPrefix = s[p] == '0' && p + 1 < s.size() &&
                                           (s[p + 1] == 'x' || (!m_integer && s[p + 1] == 'X'));
                    // The prefix must be followed by at least one hex digit. "0x" and "0xg" go to
                    // the failure below.
                    if (hexPrefix && p + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[p + 2])))
                    {
                        p += 2;
                        uint64_t v = 0;
                        bool saturated = false;
                        while (p < s.size() && std::isxdigit(static_cast<unsigned char>(s[p])))
                        {
                            int d = std::isdigit(static_cast<unsigned char>(s[p]))
                                        ? s[p] - '0'
                                        : std::tolower(static_cast<unsigned char>(s[p])) - 'a' + 10;
                            // The same overflow test as in FromText. Past 2^64-1 the value stops
                            // growing and is marked saturated.
                            if (v > (std::numeric_limits<uint64_t>::max() - d) / 16)
                                saturated = true;
                            else
                                v = v * 16 + d;
                            ++p;
                        }
                        // Integer hex literals are never negative. Anything above INT64_MAX, such
                        // as 0x8000000000000000, becomes INT64_MAX.
                        if (m_integer)
                        {
                            // Saturates like strtoll.
                            t.i = (saturated || v > 9223372036854775807ull) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(v);
                        }
                        else
                        {
                            // A float formula reads a hexadecimal literal as a 32-bit pattern: the
                            // low 32 bits of the (saturated) value, signed. 0xFFFFFFFF is -1 there.
                            // Kept so that masks in SwissKnife formulas behave as on the reference.
                            uint64_t full = saturated ? std::numeric_limits<uint64_t>::max() : v;
                            // Examples: 0xFFFFFFFF keeps all 32 bits and becomes -1.0; 0x7FFFFFFF
                            // becomes 2147483647.0; 0x100000001 keeps only its low bit and becomes
                            // 1.0; a saturated literal is all ones and becomes -1.0.
                            t.f = static_cast<int32_t>(static_cast<uint32_t>(full & 0xFFFFFFFFu));
                        }
                    }
                    else if (hexPrefix)
                    {
                        Fail(lx.source, b, "malformed number: '0x' must be followed by hexadecimal digits");
                    }
                    else
                    {
                        // The integer digits are scanned the same way in both arithmetics. Their
                        // value is computed below from the span b..p.
                        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                            ++p;
                        if (m_integer)
                        {
                            uint64_t v = 0;
                            bool saturated = false;
                            // Saturates like hexadecimal literals. "99999999999999999999" becomes
                            // 9223372036854775807.
                            for (size_t q = b; q < p; ++q)
                            {
                                int d = s[q] - '0';
                                if (v > (std::numeric_limits<uint64_t>::max() - d) / 10)
                                    saturated = true;
                                else
                                    v = v * 10 + d;
                            }
                            t.i = (saturated || v > 9223372036854775807ull) ? std::numeric_limits<int64_t>::max()
                                                                           : static_cast<int64_t>(v);
                            // A '.' right after the digits is reported with a message of its own,
                            // rather than the generic "malformed number" from the trailing check
                            // below.
                            if (p < s.size() && s[p] == '.')
                                Fail(lx.source, b,
                                     "a number with a fraction is not allowed in an integer formula "
                                     "(IntSwissKnife/IntConverter); use a SwissKnife or Converter");
                        }
                        else
                        {
                            // The fraction is optional and its digits too, so "1." and "1.25" are
                            // both scanned.
                            if (p < s.size() && s[p] == '.')
                            {
                                ++p;
                                while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                                    ++p;
                            }
                            // An exponent is consumed only when at least one digit follows its
                            // optional sign. In "2e" the 'e' stays unconsumed, and the trailing
                            // check reports "malformed number '2e'".
                            if (p < s.size() && (s[p] == 'e' || s[p] == 'E'))
                            {
                                size_t q = p + 1;
                                if (q < s.size() && (s[q] == '+' || s[q] == '-'))
                                    ++q;
                                if (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q])))
                                {
                                    p = q;
                                    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                                        ++p;
                                }
                            }
                            double v = 0.0;
                            // Parses exactly the span that was scanned. A leading sign never
                            // reaches here, because signs are separate tokens.
                            auto r = std::from_chars(s.data() + b, s.data() + p, v, std::chars_format::general);
                            // Handled as in FromText: "1e-400" becomes 0 and "1e400" becomes
                            // infinity.
                            if (r.ec == std::errc::result_out_of_range)
                            {
                                const char* ePos = std::find_if(s.data() + b, s.data() + p,
                                                                [](char c) { return c == 'e' || c == 'E'; });
                                bool negativeExponent = ePos != s.data() + p && ePos[1] == '-';
                                v = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
                            }
                            else if (r.ec != std::errc() || r.ptr != s.data() + p)
                            {
                                Fail(lx.source, b, "malformed number '" + s.substr(b, p - b) + "'");
                            }
                            t.f = v;
                        }
                    }
                    // A number directly followed by a letter, '_' or '.' is one malformed lexeme,
                    // as in "12abc", "1.2.3" or "0x1g". The span reported runs over all such
                    // characters. In an integer formula, "2E5" gets the extra note about
                    // exponents.
                    if (p < s.size() && (IsNameChar(s[p]) || s[p] == '.'))
                    {
                        size_t e = p;
                        while (e < s.size() && (IsNameChar(s[e]) || s[e] == '.'))
                            ++e;
                        Fail(lx.source, b, "malformed number '" + s.substr(b, e - b) + "'" +
                                               (m_integer && (s[p] == 'e' || s[p] == 'E')
                                                    ? " (an integer formula takes no exponent)"
                                                    : ""));
                    }
                    t.len = p - b;
                    t.text = s.substr(b, p - b);
                    return t;
                }

                // ------------------------------------------------------------ tree building
                //
                // The Make functions are out of line: the nodes they build take no room in the
                // frames of the recursive parser.

                int32_t AddNode(Node n)
                {
                    // Nodes are only appended, never removed. Nodes replaced by folding stay in
                    // the vector, but nothing refers to them.
                    m_nodes.push_back(n);
                    return static_cast<int32_t>(m_nodes.size() - 1);
                }

                // Compares a subtree's height with the limit. Every Make function that builds a
                // non-constant node calls it, and so does ParseUnary while gathering prefixes.
                void CheckDepth(size_t depth, uint16_t source, size_t pos)
                {
                    if (depth > Formula::kMaxDepth)
                        FailDepth(source, pos);
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailDepth(uint16_t source, size_t pos)
                {
                    Fail(source, pos,
                         "the formula nests more than " + std::to_string(Formula::kMaxDepth) +
                             " operations or parentheses deep");
                }

                bool IsConst(int32_t n) const
                {
                    return m_nodes[n].kind == NodeKind::Const;
                }

                // Fills both i and f. Emit reads only i in integer formulas.
                int32_t MakeConstInt(int64_t v, uint16_t source, size_t pos)
                {
                    Node n;
                    n.kind = NodeKind::Const;
                    n.i = v;
                    n.f = static_cast<double>(v);
                    n.source = source;
                    n.pos = static_cast<uint32_t>(pos);
                    return AddNode(n);
                }

                // Float constants leave i at 0. Emit reads only f in float formulas.
                int32_t MakeConstFloat(double v, uint16_t source, size_t pos)
                {
                    Node n;
                    n.kind = NodeKind::Const;
                    n.f = v;
                    n.source = source;
                    n.pos = static_cast<uint32_t>(pos);
                    return AddNode(n);
                }

                // A constant operand is folded at once. In an integer formula IntUnary always
                // gives a value, so "-5" is a single Const -5. In a float formula, folding happens
                // only when FloatUnary reports Ok. Otherwise the Unary node stays, and the
                // operation happens during evaluation.
                [[gnu::noinline]] int32_t MakeUnary(Op op, int32_t a, uint16_t source, size_t pos)
                {
                    if (IsConst(a))
                    {
                        if (m_integer)
                            return MakeConstInt(IntUnary(op, m_nodes[a].i), source, pos);
                        double r;
                        if (FloatUnary(op, m_nodes[a].f, r) == Status::Ok)
                            return MakeConstFloat(r, source, pos);
                    }
                    Node n;
                    n.kind = NodeKind::Unary;
                    n.op = op;
                    n.a = a;
                    n.source = source;
                    n.pos = static_cast<uint32_t>(pos);
                    // A Unary node is one level taller than its operand. A run of ten '~' over a
                    // variable has depth 11.
                    n.depth = m_nodes[a].depth + 1;
                    CheckDepth(n.depth, source, pos);
                    return AddNode(n);
                }

                [[gnu::noinline]] int32_t MakeBinary(Op op, int32_t a, int32_t b, uint16_t source, size_t pos)
                {
                    if (IsConst(a) && IsConst(b))
                    {
                        // Constant parts are computed now; one that fails (1/0) stays in the code
                        // so that the failure comes when, and only if, it is evaluated.
                        if (op == AndJump || op == OrJump)
                        {
                            // Both sides are constants here, so the result is 0 or 1 as in "2 &&
                            // 3" → 1 and "0 || 0" → 0.
                            bool x = m_integer ? m_nodes[a].i != 0 : m_nodes[a].f != 0.0;
                            bool y = m_integer ? m_nodes[b].i != 0 : m_nodes[b].f != 0.0;
                            bool r = op == AndJump ? (x && y) : (x || y);
                            return m_integer ? MakeConstInt(r, source, pos) : MakeConstFloat(r, source, pos);
                        }
                        if (m_integer)
                        {
                            int64_t r;
                            if (IntBinary(op, m_nodes[a].i, m_nodes[b].i, r) == Status::Ok)
                                return MakeConstInt(r, source, pos);
                        }
                        else
                        {
                            double r;
                            if (FloatBinary(op, m_nodes[a].f, m_nodes[b].f, r) == Status::Ok)
                                return MakeConstFloat(r, source, pos);
                        }
                    }
                    Node n;
                    // Only ROUND with two arguments uses FnRound2. It gets a Call2 node, which
                    // Emit handles like a binary operator.
                    n.kind = op == FnRound2 ? NodeKind::Call2 : NodeKind::Binary;
                    n.op = op;
                    n.a = a;
                    n.b = b;
                    n.source = source;
                    n.pos = static_cast<uint32_t>(pos);
                    // The height follows the taller operand. "(X+Y)*Z" has depth 3.
                    n.depth = std::max(m_nodes[a].depth, m_nodes[b].depth) + 1;
                    CheckDepth(n.depth, source, pos);
                    return AddNode(n);
                }

                // A constant condition picks one branch and drops the other entirely. "1 ? X : Y"
                // returns X's node, so Y is never emitted and its variables are not counted as
                // used.
                [[gnu::noinline]] int32_t MakeTernary(int32_t c, int32_t t, int32_t e, uint16_t source, size_t pos)
                {
                    if (IsConst(c))
                    {
                        bool taken = m_integer ? m_nodes[c].i != 0 : m_nodes[c].f != 0.0;
                        return taken ? t : e;
                    }
                    Node n;
                    n.kind = NodeKind::Ternary;
                    n.a = c;
                    n.b = t;
                    n.c = e;
                    n.source = source;
                    n.pos = static_cast<uint32_t>(pos);
                    // Condition and both branches all count toward the ternary's height.
                    n.depth = std::max({m_nodes[c].depth, m_nodes[t].depth, m_nodes[e].depth}) + 1;
                    CheckDepth(n.depth, source, pos);
                    return AddNode(n);
                }

                // ------------------------------------------------------------ parser
                //
                // The parser recurses once per level of nesting (parentheses, function arguments,
                // wide minus signs, named expressions), at most Formula::kMaxNesting levels. The
                // functions on that path keep their frames small: they copy no tokens, and every
                // message is built in a cold function of its own, so a formula at the limit fits
                // a small thread stack. Runs of operators and prefixes are loops, not recursion.

                int32_t ParseSource(uint16_t source)
                {
                    // Named expressions nest this call too; their lexers live on the heap.
                    const std::unique_ptr<Lexer> lexer(new Lexer);
                    // Each call uses its own lexer, so a named expression parsed from within
                    // another source leaves the outer lexer's position untouched.
                    Lexer& lx = *lexer;
                    lx.text = &m_formula.m_sources[source].text;
                    lx.source = source;
                    // Reads the first token. previous is still End at this point, which
                    // FailMissingOperand counts as "before an operand".
                    Next(lx);
                    // Text that is empty or only whitespace has End as its first token.
                    if (lx.current.kind == Tok::End)
                        FailEmpty(lx);
                    int32_t root = ParseExpression(lx);
                    // Anything left after a full expression is an error. "1 2" reports a missing
                    // operator before the number '2'.
                    if (lx.current.kind != Tok::End)
                        FailTrailing(lx);
                    return root;
                }

                // The message shows position 0 as character 1, at the start of the empty text.
                [[noreturn, gnu::cold, gnu::noinline]] void FailEmpty(const Lexer& lx)
                {
                    Fail(lx.source, 0, lx.source == 0 ? "the formula is empty" : "the expression is empty");
                }

                // Chooses the message from the leftover token: "(1))" gives "')' without a
                // matching '('", "1 : 2" gives "':' without a matching '?'", and "1 (2)" gives a
                // missing operator.
                [[noreturn, gnu::cold, gnu::noinline]] void FailTrailing(const Lexer& lx)
                {
                    const Token& t = lx.current;
                    if (t.kind == Tok::RParen)
                        Fail(lx.source, t.pos, "')' without a matching '('");
                    if (t.kind == Tok::Colon)
                        Fail(lx.source, t.pos, "':' without a matching '?'");
                    if (t.kind == Tok::Number || t.kind == Tok::Name || t.kind == Tok::LParen)
                        Fail(lx.source, t.pos, "missing operator before " + Describe(t));
                    Fail(lx.source, t.pos, "unexpected " + Describe(t));
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailNesting(const Lexer& lx)
                {
                    Fail(lx.source, lx.current.pos,
                         "the formula nests more than " + std::to_string(Formula::kMaxNesting) +
                             " parentheses, function calls or expressions deep");
                }

                // Counts active ParseExpression calls in m_parseDepth and throws past
                // Formula::kMaxNesting. Each parenthesis, function argument, wide minus and
                // expression reference enters ParseExpression, so each counts as one level.
                struct NestingGuard
                {
                    FormulaCompiler& c;
                    NestingGuard(FormulaCompiler& compiler, const Lexer& lx) : c(compiler)
                    {
                        if (++c.m_parseDepth > Formula::kMaxNesting)
                        {
                            --c.m_parseDepth; // the destructor of a guard whose constructor throws does not run
                            c.FailNesting(lx);
                        }
                    }
                    ~NestingGuard()
                    {
                        --c.m_parseDepth;
                    }
                };

                // Full expression: ?: chains over logical/comparison chains.
                int32_t ParseExpression(Lexer& lx)
                {
                    // This guard alone tracks nesting. ParseBinary, ContinueBinary and ParseUnary
                    // add none of their own, because their operator runs are loops.
                    NestingGuard guard(*this, lx);
                    // The condition reaches over every binary level. In "a + b > c ? x : y" the
                    // whole "a + b > c" is the condition.
                    int32_t lhs = ParseBinary(lx, 1);
                    // A second '?' after a finished ternary makes that ternary the next condition.
                    // "a ? b : c ? d : e" becomes "(a ? b : c) ? d : e".
                    while (lx.current.kind == Tok::Question)
                    {
                        const size_t qpos = lx.current.pos;
                        Next(lx);
                        // While this counter is positive, a wide minus fails. ParseBinary also
                        // stops at a nested '?', which then reaches FailMiddlePart instead of the
                        // ':' expected here.
                        ++m_inMiddlePart;
                        // The middle part reaches over all binary levels, down to its ':'.
                        int32_t thenPart = ParseBinary(lx, 1);
                        --m_inMiddlePart;
                        if (lx.current.kind != Tok::Colon)
                            FailMiddlePart(lx, qpos);
                        Next(lx);
                        // The last part reaches over + - and tighter operators only.
                        int32_t elsePart = ParseBinary(lx, 3);
                        // The node is placed at the '?', so errors and instructions of the ternary
                        // point there.
                        lhs = MakeTernary(lhs, thenPart, elsePart, lx.source, qpos);
                        // What follows (a comparison, && or ||) takes the whole ?: as its left side.
                        lhs = ContinueBinary(lx, 1, lhs);
                    }
                    return lhs;
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailMiddlePart(const Lexer& lx, size_t qpos)
                {
                    if (lx.current.kind == Tok::Question)
                        Fail(lx.source, lx.current.pos,
                             "a '?' inside the middle part of another '?:' must be in parentheses");
                    Fail(lx.source, lx.current.pos,
                         "missing ':' for the '?' at character " + std::to_string(qpos + 1) + ", found " +
                             Describe(lx.current));
                }

                // Parses one operand with its prefixes, then any operators of at least minLevel
                // after it.
                int32_t ParseBinary(Lexer& lx, int minLevel)
                {
                    return ContinueBinary(lx, minLevel, ParseUnary(lx));
                }

                // Precedence climbing. The right side of an operator parses only tighter levels,
                // so a later operator of the same level comes back to this loop and associates to
                // the left: "0 || A <= 5" is (0 || A) <= 5.
                int32_t ContinueBinary(Lexer& lx, int minLevel, int32_t lhs)
                {
                    while (lx.current.kind == Tok::Operator)
                    {
                        const Op op = lx.current.op;
                        const int level = BinaryLevel(op);
                        // Level 0 means a non-binary operator, such as '~' after an operand. A
                        // lower level belongs to an enclosing call with a smaller minLevel.
                        if (level == 0 || level < minLevel)
                            break;
                        const size_t pos = lx.current.pos;
                        Next(lx);
                        // On the top level the right side is a single operand. The loop then takes
                        // the next operator of that level, so "2**3**2" is (2**3)**2 = 64.
                        int32_t rhs = level == 5 ? ParseUnary(lx) : ParseBinary(lx, level + 1);
                        lhs = MakeBinary(op, lhs, rhs, lx.source, pos);
                    }
                    return lhs;
                }

                int32_t ParseUnary(Lexer& lx)
                {
                    // Prefix operators are gathered first and applied innermost first, so that a
                    // long run of them costs no recursion.
                    const size_t firstPrefix = m_prefixes.size();
                    int32_t operand = -1;
                    // Both '~' and signs are prefixes here. Signs that directly follow each other
                    // were already rejected by Next.
                    while (lx.current.kind == Tok::Operator && (lx.current.isSign || lx.current.isTilde))
                    {
                        const Op op = lx.current.op;
                        const size_t pos = lx.current.pos;
                        // Pending prefixes count toward the depth before any node is built, so a
                        // formula like "~~~…~X" is rejected once it would pass kMaxDepth.
                        CheckDepth(m_parseDepth + (m_prefixes.size() - firstPrefix) + 1, lx.source, pos);
                        Next(lx);
                        // Example: in "-(7)-1", after the '-' the lookahead is '('.
                        // ParseExpression takes all of "(7)-1" = 6, which gives -6. Prefixes
                        // gathered before the wide minus are still applied to the result below.
                        if (op == Sub && StartsWideOperand(lx.current))
                        {
                            // A minus in front of a bracket, a function, PI/E or '~' negates the
                            // whole rest of the enclosing expression in the reference:
                            // "-(7)-1" is -6 and "-SGN(X)+1" is -(SGN(X)+1). Kept, as device
                            // descriptions are checked against that behaviour.
                            if (m_inMiddlePart > 0)
                                FailWideMinusInMiddle(lx, pos);
                            operand = MakeUnary(Negate, ParseExpression(lx), lx.source, pos);
                            break;
                        }
                        // A '+' prefix adds no node, so "+X" compiles to exactly the same code as
                        // "X".
                        if (op != Add) // unary plus changes nothing
                            m_prefixes.push_back({op == Sub ? Negate : BitNot, pos});
                    }
                    // When no wide minus took the operand, it is a number, a bracket or a name.
                    if (operand < 0)
                        operand = ParsePrimary(lx);
                    // Applied from the last prefix read to the first. "~-X" becomes ~(-(X)), and
                    // constant operands fold at each step, so "-5" is a constant.
                    for (size_t k = m_prefixes.size(); k-- > firstPrefix;)
                        operand = MakeUnary(m_prefixes[k].op, operand, lx.source, m_prefixes[k].pos);
                    // Restores the shared prefix list to its state at entry.
                    m_prefixes.resize(firstPrefix);
                    return operand;
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailWideMinusInMiddle(const Lexer& lx, size_t pos)
                {
                    Fail(lx.source, pos,
                         "a '-' before a bracket or function in the middle part of '?:' is not allowed there; put "
                         "that part in parentheses");
                }

                // Follows Classify's first two checks, so a name counts as a function or PI/E here
                // exactly when Classify will treat it so. In an integer formula, "-ABS(X)" has an
                // ordinary minus, because ABS is float-only there.
                [[gnu::noinline]] bool StartsWideOperand(const Token& t) const
                {
                    if (t.kind == Tok::LParen || (t.kind == Tok::Operator && t.isTilde))
                        return true;
                    if (t.kind != Tok::Name)
                        return false;
                    const std::string upper = Upper(t.text);
                    const FunctionInfo* fn = FindFunction(upper);
                    if (fn && (!fn->floatOnly || !m_integer))
                        return true;
                    return !m_integer && (upper == "PI" || upper == "E");
                }

                // Dispatches on the lookahead token. Every other token means an operand is
                // missing, and FailMissingOperand throws.
                int32_t ParsePrimary(Lexer& lx)
                {
                    switch (lx.current.kind)
                    {
                    case Tok::Number:
                        return ParseNumber(lx);
                    case Tok::LParen:
                    {
                        const size_t open = lx.current.pos;
                        Next(lx);
                        // Brackets end the middle-part restriction, so "c ? (a ? b : d) : e" and
                        // "c ? (-(x)) : e" are accepted.
                        const int savedMiddle = m_inMiddlePart;
                        m_inMiddlePart = 0;
                        int32_t inner = ParseExpression(lx);
                        m_inMiddlePart = savedMiddle;
                        if (lx.current.kind != Tok::RParen)
                            FailUnclosed(lx, open);
                        Next(lx);
                        return inner;
                    }
                    case Tok::Name:
                        return ParseName(lx);
                    default:
                        FailMissingOperand(lx);
                    }
                }

                // The token is copied because Next moves the lookahead into previous and replaces
                // it.
                [[gnu::noinline]] int32_t ParseNumber(Lexer& lx)
                {
                    const Token t = lx.current;
                    Next(lx);
                    return m_integer ? MakeConstInt(t.i, lx.source, t.pos) : MakeConstFloat(t.f, lx.source, t.pos);
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailUnclosed(const Lexer& lx, size_t open)
                {
                    Fail(lx.source, lx.current.pos,
                         "missing ')' for the '(' at character " + std::to_string(open + 1) + ", found " +
                             Describe(lx.current));
                }

                // "1 +" gives "missing operand at the end". "1 + )" gives "missing operand before
                // ')'". Other leftovers are reported as unexpected.
                [[noreturn, gnu::cold, gnu::noinline]] void FailMissingOperand(const Lexer& lx)
                {
                    const Token& t = lx.current;
                    if (t.kind == Tok::End)
                        Fail(lx.source, t.pos, "missing operand at the end");
                    if (lx.previous.kind == Tok::Operator || lx.previous.kind == Tok::Question ||
                        lx.previous.kind == Tok::Colon || lx.previous.kind == Tok::LParen ||
                        lx.previous.kind == Tok::Comma || lx.previous.kind == Tok::End)
                        Fail(lx.source, t.pos, "missing operand before " + Describe(t));
                    Fail(lx.source, t.pos, "unexpected " + Describe(t));
                }

                /** What a name in a formula stands for. */
                struct NameUse
                {
                    // The categories Classify can return for a name. Unknown covers both undefined
                    // names and float-only built-ins used in an integer formula.
                    enum What
                    {
                        Function,
                        Pi,
                        E,
                        Variable,
                        Constant,
                        Expression,
                        Unknown
                    } what = Unknown;
                    const FunctionInfo* function = nullptr;
                    size_t index = 0;
                };

                // Lookup order is built-in function, then PI/E, then variable, then constant or
                // expression. Built-ins ignore case, while the other names must match exactly. In
                // a float formula a variable named "sin" is hidden by SIN. In an integer formula,
                // where SIN does not exist, it names the variable.
                [[gnu::noinline]] NameUse Classify(const std::string& name) const
                {
                    // Built-in functions and constants are found whatever their case, and before
                    // variables of the same name, as in the reference.
                    NameUse use;
                    const std::string upper = Upper(name);
                    const FunctionInfo* fn = FindFunction(upper);
                    if (fn && (!fn->floatOnly || !m_integer))
                    {
                        use.what = NameUse::Function;
                        use.function = fn;
                        return use;
                    }
                    if (!m_integer && (upper == "PI" || upper == "E"))
                    {
                        use.what = upper == "PI" ? NameUse::Pi : NameUse::E;
                        return use;
                    }
                    auto var = m_variables.find(name);
                    if (var != m_variables.end())
                    {
                        use.what = NameUse::Variable;
                        use.index = var->second;
                        return use;
                    }
                    // Only constants and expressions remain, both from the shared table. A name
                    // found nowhere stays Unknown.
                    auto named = m_names.find(name);
                    if (named != m_names.end())
                    {
                        use.what = named->second.kind == NameKind::Constant ? NameUse::Constant : NameUse::Expression;
                        use.index = named->second.index;
                    }
                    return use;
                }

                // Functions read their own argument list. An expression reference is resolved,
                // parsing it on first use, and its subtree index is returned as it is. Repeated
                // references therefore share one subtree, which Emit walks once per reference.
                int32_t ParseName(Lexer& lx)
                {
                    const NameUse use = Classify(lx.current.text);
                    if (use.what == NameUse::Function)
                        return ParseCall(lx, *use.function);
                    const size_t pos = lx.current.pos;
                    if (use.what == NameUse::Expression)
                    {
                        Next(lx);
                        return ResolveExpression(use.index, lx.source, pos);
                    }
                    return ParseLeafName(lx, use);
                }

                [[gnu::noinline]] int32_t ParseLeafName(Lexer& lx, const NameUse& use)
                {
                    // Copied, as in ParseNumber, because Next overwrites the lookahead.
                    const Token t = lx.current;
                    Next(lx);
                    switch (use.what)
                    {
                    case NameUse::Pi:
                    case NameUse::E:
                        // "PI()" and "E()" are accepted as well as "PI" and "E"; "PI(1)" fails.
                        if (lx.current.kind == Tok::LParen)
                        {
                            Next(lx);
                            if (lx.current.kind != Tok::RParen)
                                Fail(lx.source, lx.current.pos,
                                     "the constant " + Upper(t.text) + " takes no argument");
                            Next(lx);
                        }
                        return MakeConstFloat(use.what == NameUse::Pi ? 3.14159265358979323846 : 2.71828182845904523536,
                                              lx.source, t.pos);
                    // Only the variable's index is stored. Its value is read during evaluation.
                    case NameUse::Variable:
                    {
                        Node n;
                        n.kind = NodeKind::Var;
                        n.var = use.index;
                        n.source = lx.source;
                        n.pos = static_cast<uint32_t>(t.pos);
                        return AddNode(n);
                    }
                    // A constant becomes a Const node, so it takes part in constant folding like a
                    // literal.
                    case NameUse::Constant:
                        return MakeConstant((*m_constants)[use.index], lx.source, t.pos);
                    default:
                        break;
                    }
                    // Only float-only functions and PI/E reach this check in an integer formula.
                    // The check gives them a clearer message than "unknown name".
                    const std::string upper = Upper(t.text);
                    if (FindFunction(upper) || upper == "PI" || upper == "E")
                        Fail(lx.source, t.pos,
                             "'" + t.text + "' is available only in float formulas (SwissKnife, Converter), not in "
                                            "an integer formula");
                    Fail(lx.source, t.pos,
                         "unknown name '" + t.text + "' (not a variable, constant, expression or function)");
                }

                // Float formulas use the double value. Integer formulas need an exact integer, so
                // a constant 2.0 gives 2 and 2.5 fails.
                int32_t MakeConstant(const FormulaConstant& c, uint16_t source, size_t pos)
                {
                    if (!m_integer)
                        return MakeConstFloat(c.value, source, pos);
                    if (!c.isInteger)
                        Fail(source, pos,
                             "the constant '" + c.name + "' is not an integer, as an integer formula needs");
                    return MakeConstInt(c.integer, source, pos);
                }

                // The name must be followed by '(', so "SIN 1" fails. Each argument is a full
                // expression, in which commas, brackets and ?: are allowed.
                int32_t ParseCall(Lexer& lx, const FunctionInfo& fn)
                {
                    const size_t pos = lx.current.pos;
                    Next(lx);
                    if (lx.current.kind != Tok::LParen)
                        FailCallWithoutParentheses(lx, fn, pos);
                    const size_t open = lx.current.pos;
                    Next(lx);
                    // ROUND takes two arguments; more are counted only for the message.
                    int32_t args[2] = {-1, -1};
                    size_t count = 0;
                    // Empty brackets leave the count at 0, which the argument check below rejects.
                    if (lx.current.kind != Tok::RParen)
                    {
                        while (true)
                        {
                            // An argument starts outside any middle part, as a bracket does, and
                            // the outer setting returns after it.
                            const int savedMiddle = m_inMiddlePart;
                            m_inMiddlePart = 0;
                            const int32_t arg = ParseExpression(lx);
                            m_inMiddlePart = savedMiddle;
                            if (count < 2)
                                args[count] = arg;
                            ++count;
                            if (lx.current.kind != Tok::Comma)
                                break;
                            Next(lx);
                        }
                    }
                    if (lx.current.kind != Tok::RParen)
                        FailUnclosed(lx, open);
                    Next(lx);
                    // ROUND accepts one or two arguments; every other function takes exactly one.
                    const size_t maxArgs = fn.op == FnRound1 ? 2 : 1;
                    if (count == 0 || count > maxArgs)
                        FailArgumentCount(lx, fn, pos, count);
                    // Only ROUND can get here. MakeBinary folds it when both arguments are
                    // constants and FloatBinary reports Ok.
                    if (count == 2)
                        return MakeBinary(FnRound2, args[0], args[1], lx.source, pos);
                    // NEG maps to Negate, so "NEG(X)" builds the same node as "-X".
                    return MakeUnary(fn.op, args[0], lx.source, pos);
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailCallWithoutParentheses(
                    const Lexer& lx, const FunctionInfo& fn, size_t pos)
                {
                    Fail(lx.source, pos, std::string("the function ") + fn.name + " needs its argument in parentheses");
                }

                [[noreturn, gnu::cold, gnu::noinline]] void FailArgumentCount(
                    const Lexer& lx, const FunctionInfo& fn, size_t pos, size_t count)
                {
                    const bool two = fn.op == FnRound1;
                    Fail(lx.source, pos,
                         std::string("the function ") + fn.name + " takes " + (two ? "1 or 2 arguments" : "1 argument") +
                             ", not " + std::to_string(count));
                }

                // Parses a named expression on its first use, or when Compile checks it, and
                // returns the cached root afterwards. The nesting count goes on from the
                // referencing point, so an expression first met deep in brackets has less nesting
                // left.
                int32_t ResolveExpression(size_t index, uint16_t fromSource, size_t pos)
                {
                    ExpressionState& st = m_expressionState[index];
                    if (st.state == 2)
                        return st.root;
                    // Meeting an expression that is still being parsed means the references loop
                    // back to it.
                    if (st.state == 1)
                        FailCycle(index, fromSource, pos);
                    st.state = 1;
                    // The stack records the current chain of expression references, so FailCycle
                    // can print it.
                    m_expressionStack.push_back(index);
                    // Each level of expression reference counts toward the nesting limit.
                    const size_t savedDepth = m_parseDepth;
                    const int savedMiddle = m_inMiddlePart;
                    // The referenced expression's text is parsed on its own, outside the caller's
                    // middle part, so a wide minus inside it is accepted.
                    m_inMiddlePart = 0;
                    // Expression k is source k + 1, following the order the constructor added
                    // sources in.
                    int32_t root = ParseSource(static_cast<uint16_t>(index + 1));
                    m_inMiddlePart = savedMiddle;
                    m_parseDepth = savedDepth;
                    m_expressionStack.pop_back();
                    // Re-fetch: the state vector is not resized, but keep the access plain.
                    m_expressionState[index].state = 2;
                    m_expressionState[index].root = root;
                    return root;
                }

                // Lists the chain of expressions being parsed, then the one met again. With A
                // using B and B using A, the message reads "A -> B -> A".
                [[noreturn, gnu::cold, gnu::noinline]] void FailCycle(size_t index, uint16_t fromSource, size_t pos)
                {
                    std::string cycle;
                    for (size_t k : m_expressionStack)
                        cycle += m_formula.m_sources[k + 1].name + " -> ";
                    cycle += m_formula.m_sources[index + 1].name;
                    Fail(fromSource, pos, "the expressions refer to each other in a cycle: " + cycle);
                }

                // ------------------------------------------------------------ code generation

                void Push(Formula::Instruction ins)
                {
                    if (m_formula.m_code.size() >= Formula::kMaxInstructions)
                        Fail(0, kNoPosition,
                             "the formula with its expressions is too large (more than " +
                                 std::to_string(Formula::kMaxInstructions) + " steps)");
                    m_formula.m_code.push_back(ins);
                }

                // Each instruction keeps the source and position of the node it came from.
                static Formula::Instruction Ins(Op op, const Node& n)
                {
                    Formula::Instruction ins;
                    ins.op = op;
                    ins.source = n.source;
                    ins.position = n.pos;
                    return ins;
                }

                // Tracks the stack height the code will reach and keeps its peak for Compile's
                // check.
                void Grow(int delta)
                {
                    m_stack += delta;
                    m_maxStack = std::max(m_maxStack, m_stack);
                }

                // A constant right operand of a frequent operator is folded into the operator.
                static bool FusedImm(Op op, Op& fused)
                {
                    // A fused instruction carries the constant itself and replaces the top value
                    // in place. "X + 1" becomes PushVar, AddImm 1 instead of three instructions.
                    // Div, Mod and Pow are not fused, so "X / 0" keeps its PushConst 0.
                    switch (op)
                    {
                    case Add: fused = AddImm; return true;
                    case Sub: fused = SubImm; return true;
                    case Mul: fused = MulImm; return true;
                    case BitAnd: fused = BitAndImm; return true;
                    case BitOr: fused = BitOrImm; return true;
                    case BitXor: fused = BitXorImm; return true;
                    case Shl: fused = ShlImm; return true;
                    case Shr: fused = ShrImm; return true;
                    default: return false;
                    }
                }

                /**
                 * Emits the code of a tree. The tree can be as deep as Formula::kMaxDepth, so it is
                 * walked with a work list of its own instead of the machine stack: each entry is a
                 * node and the step of its code to emit next; jump targets are patched when the
                 * code they skip is complete.
                 */
                void Emit(int32_t root)
                {
                    // phase counts the steps of a node already taken. patch is the index of a jump
                    // instruction whose target is the next instruction emitted when this step
                    // runs.
                    struct Step
                    {
                        int32_t node;
                        int phase;
                        size_t patch; // the jump to point at the code emitted next
                    };
                    std::vector<Step> work{{root, 0, 0}};
                    // The work list is last-in first-out. Pushing a node's next phase before its
                    // child means the child's code is complete before that phase runs.
                    auto later = [&work](int32_t node, int phase, size_t patch = 0) {
                        work.push_back({node, phase, patch});
                    };
                    while (!work.empty())
                    {
                        const Step step = work.back();
                        work.pop_back();
                        // Safe as a reference, since Emit only reads m_nodes.
                        const Node& n = m_nodes[step.node]; // m_nodes does not change here
                        switch (n.kind)
                        {
                        // A constant pushes one value.
                        case NodeKind::Const:
                        {
                            Formula::Instruction ins = Ins(PushConst, n);
                            if (m_integer)
                                ins.i = n.i;
                            else
                                ins.f = n.f;
                            Push(ins);
                            Grow(1);
                            break;
                        }
                        // Records the variable only when its PushVar is emitted. Variables of
                        // branches removed by constant folding are therefore not listed, while
                        // both arms of a ?: with a non-constant condition are.
                        case NodeKind::Var:
                        {
                            Formula::Instruction ins = Ins(PushVar, n);
                            ins.u = n.var;
                            Push(ins);
                            m_formula.m_usedVariables.push_back(n.var);
                            Grow(1);
                            break;
                        }
                        // The operand's code comes first, then the operation, which replaces the
                        // top value without changing the height.
                        case NodeKind::Unary:
                            if (step.phase == 0)
                            {
                                later(step.node, 1);
                                later(n.a, 0);
                            }
                            else
                                Push(Ins(n.op, n));
                            break;
                        // Phase 0 emits the left operand first for every binary form.
                        case NodeKind::Binary:
                        case NodeKind::Call2:
                            if (step.phase == 0)
                            {
                                later(step.node, 1);
                                later(n.a, 0);
                            }
                            else if (n.op == AndJump || n.op == OrJump)
                            {
                                // "A && B" becomes PushVar A, AndJump L, PushVar B, ToBool, L:.
                                // The height is counted along the fall-through path: A is consumed
                                // by the jump, and B's converted value takes its place, for a net
                                // +1.
                                if (step.phase == 1)
                                {
                                    const size_t jump = m_formula.m_code.size();
                                    Push(Ins(n.op, n));
                                    Grow(-1);
                                    later(step.node, 2, jump);
                                    later(n.b, 0);
                                }
                                else
                                {
                                    Push(Ins(ToBool, n));
                                    // Points the jump just past the ToBool, so a skipped right
                                    // operand also skips its conversion.
                                    m_formula.m_code[step.patch].u = m_formula.m_code.size();
                                }
                            }
                            else if (step.phase == 1)
                            {
                                // A constant right operand of a fusable operator becomes one
                                // instruction. Its node is never visited, and the height is
                                // unchanged.
                                Op fused;
                                if (m_nodes[n.b].kind == NodeKind::Const && FusedImm(n.op, fused))
                                {
                                    Formula::Instruction ins = Ins(fused, n);
                                    if (m_integer)
                                        ins.i = m_nodes[n.b].i;
                                    else
                                        ins.f = m_nodes[n.b].f;
                                    Push(ins);
                                }
                                else
                                {
                                    // Otherwise the right operand's code comes next, and then the
                                    // operator, which pops two values and pushes one.
                                    later(step.node, 2);
                                    later(n.b, 0);
                                }
                            }
                            else
                            {
                                Push(Ins(n.op, n));
                                Grow(-1);
                            }
                            break;
                        // A ternary is laid out as: condition, JumpIfZero to else, then-part, Jump
                        // to end, else-part, end.
                        case NodeKind::Ternary:
                            if (step.phase == 0)
                            {
                                later(step.node, 1);
                                later(n.a, 0);
                            }
                            else if (step.phase == 1)
                            {
                                const size_t jumpElse = m_formula.m_code.size();
                                Push(Ins(JumpIfZero, n));
                                // The condition is consumed by the conditional jump.
                                Grow(-1);
                                later(step.node, 2, jumpElse);
                                later(n.b, 0);
                            }
                            else if (step.phase == 2)
                            {
                                const size_t jumpEnd = m_formula.m_code.size();
                                Push(Ins(Jump, n));
                                // The then-part's value is taken off the count before the
                                // else-part is counted. Only one of the two is on the stack at run
                                // time, so the ternary's net effect is +1.
                                Grow(-1);
                                // The else part starts right after the unconditional Jump, which
                                // is the current code size.
                                m_formula.m_code[step.patch].u = m_formula.m_code.size();
                                later(step.node, 3, jumpEnd);
                                later(n.c, 0);
                            }
                            else
                                m_formula.m_code[step.patch].u = m_formula.m_code.size();
                            break;
                        }
                    }
                }

                Formula& m_formula;
                const bool m_integer;
                // Variable name to its position in the caller's list. When a name is repeated, the
                // first occurrence holds.
                std::unordered_map<std::string, size_t> m_variables;
                // Constants and expressions by name, unique across both kinds.
                std::unordered_map<std::string, NameEntry> m_names;
                const std::vector<FormulaConstant>* m_constants = nullptr;
                std::vector<ExpressionState> m_expressionState;
                // Indices of the expressions currently being parsed, in reference order, used for
                // cycle messages.
                std::vector<size_t> m_expressionStack;
                // All nodes of every source. Indices stay stable because nodes are only appended.
                std::vector<Node> m_nodes;
                /** Prefix operators read but not yet applied, innermost last (see ParseUnary). */
                struct Prefix
                {
                    Op op;
                    size_t pos;
                };
                std::vector<Prefix> m_prefixes;
                // Raised and lowered by NestingGuard. It is also the base of the prefix depth
                // check in ParseUnary.
                size_t m_parseDepth = 0;
                int m_inMiddlePart = 0; // > 0 while parsing the middle part of ?: (outside brackets)
                // Current stack height counted during Emit.
                int m_stack = 0;
                // Highest height reached during Emit. Compile checks it and copies it into the
                // Formula.
                int m_maxStack = 0;
            };

            // Compiling in the constructor means a Formula exists only once its text compiled. Any
            // compile error throws out of the constructor.
            Formula::Formula(
                const std::string& text,
                const std::vector<std::string>& variables,
                const std::vector<FormulaConstant>& constants,
                const std::vector<std::pair<std::string, std::string>>& expressions,
                FormulaArithmetic arithmetic,
                const std::string& owner)
                : m_arithmetic(arithmetic), m_owner(owner), m_variableNames(variables)
            {
                // The main text is source 0 and has an empty name. Fail relies on that to quote it
                // and to tell it apart from named expressions.
                m_sources.push_back({std::string(), text});
                // The compiler holds references to the formula and to the caller's constants only
                // during this constructor and keeps nothing afterwards.
                FormulaCompiler compiler(*this, variables, constants, expressions);
                compiler.Compile();
            }

            Formula::~Formula() = default;
        } // namespace detail
    }     // namespace GenApi
} // namespace Ostrel
