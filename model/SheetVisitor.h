#pragma once
// The visitor of the sheet family: a datasheet's Accept visits the sheet base
// first, then the datasheet.

namespace Spreadsheet {

class Chartsheet;
class Datasheet;
class Sheet;

namespace Visitors {

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual void Visit(Datasheet& /*sheet*/) {}
    virtual void Visit(Chartsheet& /*sheet*/) {}
    virtual void Visit(Spreadsheet::Sheet& /*sheet*/) {}
    virtual void Visit(const Datasheet& /*sheet*/) {}
    virtual void Visit(const Chartsheet& /*sheet*/) {}
    virtual void Visit(const Spreadsheet::Sheet& /*sheet*/) {}
};

} // namespace Visitors
} // namespace Spreadsheet
