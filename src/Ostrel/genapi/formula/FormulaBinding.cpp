/*
 * Ties a formula to the nodes its variables name. ConfigureElement collects pVariable, Constant
 * and Expression elements while the description loads, ShareDefinitions copies them into a second
 * binding, and Compile turns them and the formula text into a Formula. Each evaluation wraps the
 * variable list in a NodeVariables adapter, so a variable's node is read only when the compiled
 * code reaches it. An argument name given to Compile becomes one extra variable whose index equals
 * the number of pVariable entries, and NodeVariables answers that index with the value passed in.
 * Compile must run before any evaluation, or evaluation throws.
 */
#include "genapi/formula/FormulaBinding.h"

#include <cstring>

#include "genapi/nodes/NodeImpl.h"
#include "genapi/nodemap/NodeMapImpl.h"
#include "genapi/formula/Formula.h"
#include "genapi/xml/NodeLoader.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            namespace
            {
                // Reads the formula's variables from their nodes as the evaluation asks for them.
                class NodeVariables : public FormulaVariables
                {
                  public:
                    // Holds the binding's variable vector by reference, so it lives only for the
                    // single evaluation that creates it on the stack.
                    NodeVariables(const std::vector<std::pair<std::string, Node::NodeImpl*>>& variables, bool ignoreCache, double argument,
                        int64_t integerArgument)
                        : m_variables(variables), m_ignoreCache(ignoreCache), m_argument(argument), m_integerArgument(integerArgument)
                    {
                    }

                    int64_t GetInteger(size_t index) override
                    {
                        // The index one past the last pVariable is the argument slot that Compile
                        // appended; a float argument is truncated toward zero here, e.g. 2.9 reads
                        // as 2.
                        if (index == m_variables.size())
                            return m_argumentIsFloat ? static_cast<int64_t>(m_argument) : m_integerArgument;
                        return m_variables[index].second->ReadAsInt(m_ignoreCache);
                    }

                    double GetFloat(size_t index) override
                    {
                        if (index == m_variables.size())
                            return m_argument;
                        return m_variables[index].second->ReadAsFloat(m_ignoreCache);
                    }

                    bool IsFloat(size_t index) override
                    {
                        if (index == m_variables.size())
                            return m_argumentIsFloat;
                        return m_variables[index].second->IsFloatValued();
                    }

                    // Public so that EvaluateInt can clear it for an integer formula; left true,
                    // the argument is reported as float and Formula::ReadInteger converts it
                    // through FloatToInteger instead of reading the exact integer.
                    bool m_argumentIsFloat = true;

                  private:
                    const std::vector<std::pair<std::string, Node::NodeImpl*>>& m_variables;
                    bool m_ignoreCache;
                    double m_argument;
                    int64_t m_integerArgument;
                };
            } // namespace

            FormulaBinding::FormulaBinding() = default;
            FormulaBinding::~FormulaBinding() = default;

            bool FormulaBinding::ConfigureElement(NodeLoader& loader, Node::NodeImpl& owner, pugi::xml_node element)
            {
                const char* tag = element.name();
                if (std::strcmp(tag, "pVariable") == 0)
                {
                    // The pair keeps the name for compiling and the resolved node for reading; the
                    // order of pVariable elements fixes each variable's index.
                    m_variables.emplace_back(element.attribute("Name").value(), loader.ReadRef(owner, element));
                }
                else if (std::strcmp(tag, "Constant") == 0)
                    m_constants.emplace_back(element.attribute("Name").value(), element.child_value());
                else if (std::strcmp(tag, "Expression") == 0)
                    m_expressions.emplace_back(element.attribute("Name").value(), element.child_value());
                else
                    return false;
                // True tells the caller the element was consumed; any other tag is left to the
                // caller.
                return true;
            }

            void FormulaBinding::ShareDefinitions(const FormulaBinding& other)
            {
                // Copies the lists, so later ConfigureElement calls on either binding leave the
                // other unchanged; the node pointers themselves are shared.
                m_variables = other.m_variables;
                m_constants = other.m_constants;
                m_expressions = other.m_expressions;
            }

            void FormulaBinding::Compile(const Node::NodeImpl& owner, const char* argument, bool integer, bool deferErrors)
            {
                m_integer = integer;
                m_hasArgument = argument != nullptr;
                const FormulaArithmetic arithmetic = integer ? FormulaArithmetic::Integer : FormulaArithmetic::Float;
                std::vector<std::string> names;
                names.reserve(m_variables.size() + 1);
                for (const auto& v : m_variables)
                    names.push_back(v.first);
                // The argument name goes last, so its index is m_variables.size(), the slot
                // NodeVariables checks for.
                if (argument != nullptr)
                    names.emplace_back(argument);
                try
                {
                    std::vector<FormulaConstant> constants;
                    for (const auto& c : m_constants)
                        constants.push_back(FormulaConstant::FromText(c.first, c.second, arithmetic, owner.Name()));
                    m_formula = std::make_unique<Formula>(m_text, names, constants, m_expressions, arithmetic, owner.Name());
                }
                catch (const ::Ostrel::Exception& e)
                {
                    // With deferErrors the exception is kept and loading continues; m_formula
                    // stays null, so each later evaluation rethrows the kept error.
                    if (!deferErrors)
                        throw;
                    m_deferred = std::make_unique<::Ostrel::Exception>(e);
                }
            }

            double FormulaBinding::EvaluateFloat(Node::NodeImpl& owner, bool ignoreCache, double argument)
            {
                if (!m_formula)
                {
                    // A deferred compile error is rethrown as a copy at every evaluation; with no
                    // error kept, Compile was never called and owner.Fail reports a logical error.
                    if (m_deferred)
                        throw *m_deferred;
                    owner.Fail(OSTREL_ERR_GENICAM_LOGICAL, "its formula was never compiled", OSTREL_HERE);
                }
                // The integer form of the argument is the double truncated toward zero;
                // m_argumentIsFloat stays true here, so the formula reads the double itself.
                NodeVariables vars(m_variables, ignoreCache, argument, static_cast<int64_t>(argument));
                return m_formula->EvaluateFloat(vars);
            }

            int64_t FormulaBinding::EvaluateInt(Node::NodeImpl& owner, bool ignoreCache, int64_t argument)
            {
                if (!m_formula)
                {
                    if (m_deferred)
                        throw *m_deferred;
                    owner.Fail(OSTREL_ERR_GENICAM_LOGICAL, "its formula was never compiled", OSTREL_HERE);
                }
                NodeVariables vars(m_variables, ignoreCache, static_cast<double>(argument), argument);
                // An integer formula then reads the argument as the exact int64; a float formula
                // sees the double, e.g. 2^53+1 arrives as 2^53.
                vars.m_argumentIsFloat = !m_integer;
                return m_formula->EvaluateInteger(vars);
            }

            EAccessMode FormulaBinding::VariablesAccess() const
            {
                // Starts from RO and combines it with each variable's node through AccessNeeding;
                // with no variables the result is RO.
                EAccessMode mode = RO;
                for (const auto& v : m_variables)
                    mode = AccessNeeding(mode, v.second);
                return mode;
            }

            const Node::NodeImpl* FormulaBinding::UnconnectedVariable() const
            {
                // Returns the first variable, in declaration order, whose node reports an
                // unconnected register; null when none does.
                for (const auto& v : m_variables)
                    if (const Node::NodeImpl* r = v.second->UnconnectedRegister())
                        return r;
                return nullptr;
            }
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel
