/*
 * Lets code act on a rule's concrete kind without casts. A rule's Accept calls Visit once for each
 * visited level of its class, base first: a ColorScale arrives as Rule, then RuleVO, then
 * ColorScale, and a Top10 as Rule, then Top10. The bodies are empty, so a visitor overrides just
 * the kinds it needs, and overriding the Rule overload catches every rule.
 */
#pragma once
// Tells the conditional-format rule kinds apart.

namespace Spreadsheet::ConditionalFormatting::Rules {
// Declarations are enough here, since the overloads take references and never look inside a rule.
class Rule;
class RuleVO;
class Top10;
class NotContainsErrors;
class NotContainsBlanks;
class IconSet;
class Formula;
class DuplicateValues;
class DataBar;
class ContainsText;
class ContainsErrors;
class ContainsBlanks;
class ColorScale;
class CellIs;
class AboveAverage;
} // namespace Spreadsheet::ConditionalFormatting::Rules

namespace Spreadsheet::Visitors::ConditionalFormatting {

namespace R = Spreadsheet::ConditionalFormatting::Rules;

class Rule {
public:
    virtual ~Rule() = default;
    virtual void Visit(R::Top10&) {}
    virtual void Visit(R::RuleVO&) {}
    virtual void Visit(R::Rule&) {}
    virtual void Visit(R::NotContainsErrors&) {}
    virtual void Visit(R::NotContainsBlanks&) {}
    virtual void Visit(R::IconSet&) {}
    virtual void Visit(R::Formula&) {}
    virtual void Visit(R::DuplicateValues&) {}
    virtual void Visit(R::DataBar&) {}
    virtual void Visit(R::ContainsText&) {}
    virtual void Visit(R::ContainsErrors&) {}
    virtual void Visit(R::ContainsBlanks&) {}
    virtual void Visit(R::ColorScale&) {}
    virtual void Visit(R::CellIs&) {}
    virtual void Visit(R::AboveAverage&) {}
    // A const rule reaches these overloads and a non-const rule those above; a visitor that must
    // serve both overrides both.
    virtual void Visit(const R::Top10&) {}
    virtual void Visit(const R::RuleVO&) {}
    virtual void Visit(const R::Rule&) {}
    virtual void Visit(const R::NotContainsErrors&) {}
    virtual void Visit(const R::NotContainsBlanks&) {}
    virtual void Visit(const R::IconSet&) {}
    virtual void Visit(const R::Formula&) {}
    virtual void Visit(const R::DuplicateValues&) {}
    virtual void Visit(const R::DataBar&) {}
    virtual void Visit(const R::ContainsText&) {}
    virtual void Visit(const R::ContainsErrors&) {}
    virtual void Visit(const R::ContainsBlanks&) {}
    virtual void Visit(const R::ColorScale&) {}
    virtual void Visit(const R::CellIs&) {}
    virtual void Visit(const R::AboveAverage&) {}
};

} // namespace Spreadsheet::Visitors::ConditionalFormatting
