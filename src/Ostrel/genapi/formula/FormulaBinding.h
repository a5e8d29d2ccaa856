#ifndef OSTREL_GENAPI_ENGINE_FORMULABINDING_H
#define OSTREL_GENAPI_ENGINE_FORMULABINDING_H

// A formula of a SwissKnife, IntSwissKnife, Converter or IntConverter tied to the nodes its
// variables name. The text is compiled once when the description is loaded; variables are
// read lazily, only when the evaluation reaches them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "OstrelException.h"
#include "OstrelGenApi/NodeClasses.h"

namespace Ostrel
{
    namespace GenApi
    {
        namespace detail
        {
            class NodeLoader;
            class Formula;

            class FormulaBinding
            {
              public:
                FormulaBinding();
                ~FormulaBinding();
                FormulaBinding(const FormulaBinding&) = delete;
                FormulaBinding& operator=(const FormulaBinding&) = delete;

                /** Reads pVariable, Constant and Expression elements; false for other elements. */
                bool ConfigureElement(NodeLoader& loader, Node::NodeImpl& owner, pugi::xml_node element);
                /** Shares the variables, constants and expressions of another binding (Converter's two formulas). */
                void ShareDefinitions(const FormulaBinding& other);
                void SetText(std::string text) { m_text = std::move(text); }
                const std::string& Text() const { return m_text; }
                /**
                 * Compiles the formula.
                 *
                 * @param owner      The node that owns the formula (named in errors).
                 * @param argument   The name of a value passed at evaluation ("TO", "FROM"), or null.
                 * @param integer    True to evaluate with the integer rules of IntSwissKnife.
                 * @param deferErrors True to keep a compile error and raise it at each evaluation
                 *                    instead of now (the description still loads).
                 */
                void Compile(const Node::NodeImpl& owner, const char* argument, bool integer, bool deferErrors = false);
                bool IsCompiled() const { return static_cast<bool>(m_formula); }
                double EvaluateFloat(Node::NodeImpl& owner, bool ignoreCache, double argument = 0.0);
                int64_t EvaluateInt(Node::NodeImpl& owner, bool ignoreCache, int64_t argument = 0);
                /** The nodes the variables name. */
                const std::vector<std::pair<std::string, Node::NodeImpl*>>& Variables() const { return m_variables; }
                /** The access mode the variables allow: a formula is as usable as the least usable of them. */
                EAccessMode VariablesAccess() const;
                /** The register without a connected port behind a variable, if any (for messages). */
                const Node::NodeImpl* UnconnectedVariable() const;

              private:
                std::string m_text;
                std::vector<std::pair<std::string, Node::NodeImpl*>> m_variables;
                std::vector<std::pair<std::string, std::string>> m_constants;
                std::vector<std::pair<std::string, std::string>> m_expressions;
                std::unique_ptr<Formula> m_formula;
                bool m_integer = false;
                bool m_hasArgument = false;
                std::unique_ptr<::Ostrel::Exception> m_deferred;
            };
        } // namespace detail
    } // namespace GenApi
} // namespace Ostrel

#endif
