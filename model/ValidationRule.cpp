#include "model/ValidationRule.h"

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
    m_ranges = ranges;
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

} // namespace Spreadsheet::Validation
