/*
 * Keeps a rule's texts and ranges, passes visitors along the class chain from base to derived, and
 * creates rules by kind. A RuleDate, for example, is visited as Rule, then RuleRange, then
 * RuleDate, so the most specific handler has the last word.
 */
#include "model/ValidationRule.h"

#include "foundation/Assert.h"
#include "model/Datasheet.h"
#include "model/ValidationRules.h"

namespace Spreadsheet::Validation {

void Rule::SetErrorMessage(const ErrorMessage& message)
{
    m_message.enabled = message.enabled;
    m_message.title = message.title;
    m_message.text = message.text;
}

void Rule::SetPrompt(const Validation::Prompt& prompt)
{
    m_prompt.enabled = prompt.enabled;
    m_prompt.title = prompt.title;
    m_prompt.text = prompt.text;
}

void Rule::SetRanges(const std::vector<_st_range>& ranges)
{
    // Stored before Reindex, which reads the ranges back through Ranges(). A rule without an owner
    // is registered later, by Rules::Add.
    m_ranges = ranges;
    // The sheet's index finds the rule under its new ranges at once.
    if (m_owner)
        m_owner->GetValidationRules().Reindex(*this);
    // Comes last, so an override that looks up a cell meets the updated index.
    OnRangesChanged();
}

void RuleRange::Accept(Visitors::Validation::Rule& visitor) const
{
    Rule::Accept(visitor);
    visitor.Visit(*this);
}
void RuleRange::Accept(Visitors::Validation::Rule& visitor)
{
    Rule::Accept(visitor);
    visitor.Visit(*this);
}

void RuleDate::Accept(Visitors::Validation::Rule& visitor) const
{
    RuleRange::Accept(visitor);
    visitor.Visit(*this);
}
void RuleDate::Accept(Visitors::Validation::Rule& visitor)
{
    RuleRange::Accept(visitor);
    visitor.Visit(*this);
}

void RuleNumber::Accept(Visitors::Validation::Rule& visitor) const
{
    RuleRange::Accept(visitor);
    visitor.Visit(*this);
}
void RuleNumber::Accept(Visitors::Validation::Rule& visitor)
{
    RuleRange::Accept(visitor);
    visitor.Visit(*this);
}

void RuleList::Accept(Visitors::Validation::Rule& visitor) const
{
    Rule::Accept(visitor);
    visitor.Visit(*this);
}
void RuleList::Accept(Visitors::Validation::Rule& visitor)
{
    Rule::Accept(visitor);
    visitor.Visit(*this);
}

// The object already carries one reference, so the caller adopts it instead of adding another.
Rule* NewRule(std::int32_t kind)
{
    switch (kind) {
    case Rule::KindDate:
        return new RuleDate;
    case Rule::KindList:
        return new RuleList;
    case Rule::KindNumber:
        return new RuleNumber;
    default:
        Utils::Assert(false, u"This type of Data Validation Rules is not supported");
        return nullptr;
    }
}

} // namespace Spreadsheet::Validation
