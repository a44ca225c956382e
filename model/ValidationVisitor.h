/*
 * Lets code act on a validation rule by its concrete kind: a visitor overrides the Visit overloads
 * it needs, and the rest do nothing.
 */
#pragma once
// Tells the validation rule kinds apart.

namespace Spreadsheet::Validation {
class Rule;
class RuleRange;
class RuleNumber;
class RuleList;
class RuleDate;
} // namespace Spreadsheet::Validation

namespace Spreadsheet::Visitors::Validation {

class Rule {
public:
    virtual ~Rule() = default;
    // The parameter types are spelled out from Spreadsheet because a plain Validation in this
    // namespace would name the visitors' own.
    virtual void Visit(Spreadsheet::Validation::RuleRange&) {}
    virtual void Visit(Spreadsheet::Validation::RuleNumber&) {}
    virtual void Visit(Spreadsheet::Validation::RuleList&) {}
    virtual void Visit(Spreadsheet::Validation::RuleDate&) {}
    virtual void Visit(Spreadsheet::Validation::Rule&) {}
    virtual void Visit(const Spreadsheet::Validation::RuleRange&) {}
    virtual void Visit(const Spreadsheet::Validation::RuleNumber&) {}
    virtual void Visit(const Spreadsheet::Validation::RuleList&) {}
    virtual void Visit(const Spreadsheet::Validation::RuleDate&) {}
    virtual void Visit(const Spreadsheet::Validation::Rule&) {}
};

} // namespace Spreadsheet::Visitors::Validation
