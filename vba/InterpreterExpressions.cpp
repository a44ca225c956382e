// Expressions of the tree walk: names, paths, members and array elements
// read, brackets evaluated on a sheet, operators applied.

#include "vba/InterpreterDetail.h"

namespace VBE::Interpreter {

_st_variant* ElementWithin(_st_variant::Array& array, double row, double column)
{
    const std::int64_t r = vba_interpreter_detail::ToInteger(row);
    const std::int64_t c = vba_interpreter_detail::ToInteger(column);
    if (r < array.firstRow || r > array.lastRow || c < array.firstColumn || c > array.lastColumn)
        return nullptr;
    return &array.At(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c));
}

namespace vba_interpreter_detail {

// ---- Values through names ----

CVariable* VariableOf(const CCall& call)
{
    const CCallContext& context = Context();
    return context.scope ? context.scope->Get(call.variableIndex) : nullptr;
}

// The element of an array addressed by one or two indexes.
_st_variant* ElementOf(_st_variant& arrayValue, const std::vector<_st_variant>& indexes, const CNode* node,
                       const std::u16string& name, bool forWriting)
{
    _st_variant::Array* array = arrayValue.GetArray();
    if (!array) {
        Raise(u"Array expected", node);
        return nullptr;
    }
    const double row = indexes.empty() ? 0 : NumberOrRaise(indexes[0], node);
    const double column = indexes.size() > 1 ? NumberOrRaise(indexes[1], node) : array->firstColumn;
    _st_variant* element = indexes.size() > 2 ? nullptr : ElementWithin(*array, row, column);
    if (!element) {
        const std::int64_t r = ToInteger(row);
        const std::int64_t c = ToInteger(column);
        const std::u16string where = NumberText(static_cast<std::uint32_t>(r)) + u", " +
                                     NumberText(static_cast<std::uint32_t>(c));
        if (forWriting)
            Raise(u"Index out of bounds: " + name + u"( " + where + u")", node);
        else
            Raise(u"Index out of range:( " + where + u")", node, 51);
        return nullptr;
    }
    return element;
}

std::vector<_st_variant> EvaluateAll(const CNode& call)
{
    std::vector<_st_variant> values;
    values.reserve(call.ChildCount());
    for (const auto& child : call.Children())
        values.push_back(child ? Evaluate(*child) : _st_variant());
    return values;
}

// The one gate of member calls and writes: an object of a closed book
// takes none (true, the error raised), and a function called from a cell
// that asks for a change of the book ends there.
bool RefusedMember(const _st_variant& objectValue, const std::u16string& member, bool write, const CNode& node)
{
    const Spreadsheet::Object* object = objectValue.GetObject();
    if (!object)
        return false;
    if (Engine().RefusesObjectOfClosedBook(*object, &node))
        return true;
    Engine().RefuseChangeFromCell(*object, member, write);
    return false;
}

namespace {

// A member that reads as an object (a form's control by its name) takes
// the store into that object's default member, as a variable holding the
// object does: Me.TextBox1 = "" writes the text box. A store into a name
// the object does not know is ignored, as the object model has it: books
// set members this program has not (a status bar text) and go on.
[[gnu::noinline]] void WriteRefusedProperty(CVbObject& object, const std::u16string& member,
                                            const _st_variant& value, const CNode& node)
{
    _st_variant held;
    if (object.GetProperty(member, held)) {
        CVbObject* inner = VbObjectOf(held);
        if (inner && inner != &object && !inner->DefaultMember().empty()) {
            const std::u16string name = inner->DefaultMember();
            if (!RefusedMember(held, name, true, node) && !inner->SetProperty(name, value))
                Raise(u"Member '" + name + u"' not found.", &node);
            return;
        }
    }
}

} // namespace

// The one place every store into an object's property passes.
void WriteProperty(CVbObject& object, const std::u16string& member, const _st_variant& value, const CNode& node)
{
    if (!object.SetProperty(member, value))
        WriteRefusedProperty(object, member, value, node);
}

void SetMember(const _st_variant& objectValue, CVbObject& object, const std::u16string& member,
               const _st_variant& value, const CNode& node)
{
    if (!RefusedMember(objectValue, member, true, node))
        WriteProperty(object, member, value, node);
}

namespace {

_st_variant CallMember(CVbObject& object, const std::u16string& name, std::vector<_st_variant>& values,
                       const CCall& item, unsigned hops);

} // namespace

// The one rule for a member read with arguments it took none of: a
// property, or a method that never looked at them. Dropped, they made
// UsedRange(1) stand for the whole used range and its Delete delete it. They
// index the array it gives, go to the default member of the object it gives
// (the object model's rule for an object read with arguments), and are
// refused for a property's other values; a method that gives a plain value
// keeps its call (some accept arguments they need not read).
_st_variant ArgumentsNotTaken(_st_variant result, const std::u16string& name, std::vector<_st_variant>& values,
                              const CCall& item, bool method, unsigned hops)
{
    // A name:=value is for a parameter, which the member has none of; only
    // an object's default member may have one of that name.
    if (result.Type() != VariantType::Object && !(method && !result.GetArray()))
        for (const auto& child : item.Children())
            if (const auto* named = NodeAs<CNamedArgument>(child.get())) {
                Raise(u"Named argument '" + named->name + u"' not found", &item, 448);
                return {};
            }
    if (result.GetArray()) {
        _st_variant* element = ElementOf(result, values, &item, name, false);
        return element ? _st_variant(*element) : _st_variant();
    }
    if (method && result.Type() != VariantType::Object)
        return result;
    CVbObject* object = result.Type() == VariantType::Object ? VbObjectOf(result) : nullptr;
    const std::u16string member = object ? object->DefaultMember() : std::u16string();
    // A default member is tried a few deep: one giving an object whose own
    // default member takes nothing either must not go on without end.
    if (member.empty() || hops >= 4) {
        Raise(name + u": Wrong number of arguments", &item);
        return {};
    }
    if (RefusedMember(result, member, false, item))
        return {};
    return CallMember(*object, member, values, item, hops + 1);
}

namespace {

_st_variant CallMember(CVbObject& object, const std::u16string& name, std::vector<_st_variant>& values,
                       const CCall& item, unsigned hops)
{
    CArguments arguments;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* named = NodeAs<CNamedArgument>(item.Child(i));
        arguments.Add(&values[i], named ? &named->name : nullptr);
    }
    if (!values.empty() && !name.empty() && object.TakesNoArguments(name)) {
        Raise(name + u": Wrong number of arguments", &item);
        return {};
    }
    const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
    _st_variant result;
    const bool method = !name.empty() && object.Invoke(name, arguments, result);
    if (!method && (name.empty() || !object.GetProperty(name, result))) {
        Raise(u"Member '" + name + u"' not found.", &item);
        return {};
    }
    Engine().EndIfAsked();
    if (values.empty() || (method && arguments.Looked()) || RaisedSince(before))
        return result;
    return ArgumentsNotTaken(std::move(result), name, values, item, method, hops);
}

// A member call whose arguments raised an error under Resume Next: the
// procedure the object runs for it must not take that error from Err.
[[gnu::noinline]] _st_variant CallMemberKeepingError(CVbObject& object, const std::u16string& name,
                                                     std::vector<_st_variant>& values, const CCall& item,
                                                     std::uint64_t recorded)
{
    CGivenError argumentError(Engine(), recorded);
    _st_variant result = CallMember(object, name, values, item, 0);
    argumentError.Kept();
    return result;
}

} // namespace

// A member call or property read on an object value.
_st_variant Member(const _st_variant& objectValue, const CCall& item, bool defaultMember)
{
    CVbObject* object = VbObjectOf(objectValue);
    if (!object) {
        Raise(u"Object expected", &item);
        return {};
    }
    // The item's own name is read where it is, not copied on every call.
    const bool byDefault = item.name.empty() || defaultMember;
    const std::u16string defaultName = byDefault ? object->DefaultMember() : std::u16string();
    const std::u16string& name = byDefault ? defaultName : item.name;
    const CMemberBinding* instance = byDefault ? nullptr : object->ClassMembers();
    // A class's method call that passed the closed-book check here for this
    // module, with nothing changed since, needs not ask again.
    const std::uint64_t state = CEngine::CodeStateSerial();
    if (instance && ClassCallCleared(*instance, item, state))
        Engine().RefuseChangeFromCell(*objectValue.GetObject(), name, false);
    else if (RefusedMember(objectValue, name, false, item))
        return {};
    // A class's member variable read without arguments, its place found
    // once per compilation of the class at this item; the site is cleared
    // for the next reads of this class.
    if (instance && item.ChildCount() == 0)
        if (const _st_variant* field = instance->MemberRead(item)) {
            _st_variant result(*field);
            ClearMemberSite(*instance, item, state);
            Engine().EndIfAsked();
            return result;
        }
    const CLentArrays lent(Engine());
    const std::uint64_t recorded = Engine().ErrorsRecorded();
    CCallValues values(item.ChildCount());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const CNode* child = item.Child(i);
        if (!child)
            continue;
        // A class's procedure takes a plain variable or array element by
        // reference, as a call of a module's procedure does.
        if (!instance)
            values[i] = Evaluate(*child);
        else if (const auto* named = NodeAs<CNamedArgument>(child))
            BindArgument(named->ChildCount() ? named->Child(0) : nullptr, values[i]);
        else
            BindArgument(child, values[i]);
    }
    // A class's Sub or Function, found once per compilation of its module
    // (looked up after the arguments ran, which may have changed it).
    if (instance) {
        _st_variant result;
        if (CFunction* method = MethodOf(*instance, item);
            method && CallMethod(*method, *instance, item, state, values, result, recorded)) {
            Engine().EndIfAsked();
            return result;
        }
    }
    // A link stays where it was made, which the lent element's record
    // names; the general call gets a link of its own.
    std::vector<_st_variant> given(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].IsAlias())
            given[i].SetIndirect(values[i]);
        else
            given[i] = std::move(values[i]);
    }
    if (Engine().ErrorsRecorded() != recorded) [[unlikely]]
        return CallMemberKeepingError(*object, name, given, item, recorded);
    return CallMember(*object, name, given, item, 0);
}

namespace {

// For `o.Name(args)`, o a plain variable holding an object: the variable,
// with the item to call on its object in `member`; null for a path of any
// other shape, which its walk takes. The same two steps as that walk.
const _st_variant* PlainObjectOfMember(const CObject& path, const CCall*& member)
{
    if (path.ChildCount() != 2 || path.startsWithDot)
        return nullptr;
    const CNode* first = path.Child(0);
    const CNode* second = path.Child(1);
    if (!first || !second || first->Kind() != NodeKind::Call || second->Kind() != NodeKind::Call)
        return nullptr;
    const auto& item = static_cast<const CCall&>(*first);
    if (item.ChildCount() != 0 || item.target || item.enumField || item.enumType)
        return nullptr;
    const _st_variant* local = LocalOf(item);
    if (!local || local->Type() != VariantType::Object || !local->GetObject())
        return nullptr;
    member = static_cast<const CCall*>(second);
    return local;
}

} // namespace

// The value the first item of a name path stands for.
_st_variant FirstItem(const CCall& call)
{
    if (call.enumType) {
        _st_variant object;
        object.SetObject(new CEnumObject(*NodeAs<CEnum>(call.enumType)), false);
        return object;
    }
    if (call.enumField) {
        // Members defined through each other must not recurse without end.
        static unsigned depth = 0;
        if (depth > 64) {
            Raise(u"Out of stack space", &call, 28);
            return {};
        }
        ++depth;
        struct Leave {
            ~Leave() { --depth; }
        } leave;
        return call.enumField->ChildCount() && call.enumField->Child(0) ? Evaluate(*call.enumField->Child(0))
                                                                           : _st_variant();
    }
    if (call.builtin != CBuiltinFunctions::InvalidId && call.variableIndex == InvalidIndex) {
        CCallValues values(call.ChildCount());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (const CNode* child = call.Child(i))
                values[i] = Evaluate(*child);
        CArguments arguments;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const CNode* child = call.Child(i);
            const auto* named = child && child->Kind() == NodeKind::NamedArgument
                                    ? static_cast<const CNamedArgument*>(child)
                                    : nullptr;
            arguments.Add(&values[i], named ? &named->name : nullptr);
        }
        _st_variant result;
        CCallContext& context = Context();
        const CNode* statement = context.currentStatement;
        context.currentStatement = &call;
        struct Restore {
            CCallContext& context;
            const CNode* statement;
            ~Restore() { context.currentStatement = statement; }
        } restore{context, statement};
        const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
        CBuiltinFunctions::Instance().CallById(call.builtin, arguments, result);
        // A box the user answered with a break key stops the code here.
        Engine().EndIfAsked();
        if (values.size() == 0 || arguments.Looked() || RaisedSince(before))
            return result;
        // ActiveCell(2), ActiveSheet(1): a built-in taking no arguments.
        std::vector<_st_variant> given(values.data(), values.data() + values.size());
        return ArgumentsNotTaken(std::move(result), call.name, given, call, true, 0);
    }
    if (call.target) {
        _st_variant result;
        CallLinked(*call.target, call, result);
        return result;
    }
    _st_variant* local = LocalOf(call);
    if (!local) {
        Raise(u"Variable '" + call.name + u"' not found.", &call);
        return {};
    }
    if (call.ChildCount() == 0)
        return *local;
    if (local->GetArray()) {
        _st_variant* element = ElementOf(*local, EvaluateAll(call), &call, call.name, false);
        return element ? *element : _st_variant();
    }
    if (local->Type() == VariantType::Object)
        return Member(*local, call, true);
    Raise(u"Invalid assignment: Array or Object expected", &call);
    return {};
}

// Paths linked elsewhere (conditional compilation) are looked at item by
// item.
_st_variant* PlainLocalByItems(const CObject& path)
{
    if (path.ChildCount() != 1 || path.startsWithDot)
        return nullptr;
    const CNode* node = path.Child(0);
    if (!node || node->Kind() != NodeKind::Call)
        return nullptr;
    const auto& item = static_cast<const CCall&>(*node);
    if (item.ChildCount() != 0 || item.target || item.enumField || item.enumType)
        return nullptr;
    return LocalOf(item);
}

// + - * or Mod (op '%') of two operands as the operator rules give it,
// with plain numbers kept out of values; the operands must be there.
bool ArithmeticOrValue(const CBinOpr& expression, char16_t op, double& number, _st_variant& value)
{
    double a = 0;
    double b = 0;
    _st_variant left;
    _st_variant right;
    const bool leftNumber = NumberOrValue(*expression.Child(0), a, left);
    const bool rightNumber = NumberOrValue(*expression.Child(1), b, right);
    if (leftNumber && rightNumber) {
        number = op == u'+' ? a + b : op == u'-' ? a - b : op == u'*' ? a * b : WholeDivision(true, a, b, expression);
        return true;
    }
    if (leftNumber)
        left = a;
    if (rightNumber)
        right = b;
    value = ApplyOperator(expression.op, left, right, expression);
    return false;
}

// Mod of two well-formed operands, else null: counters taken Mod a
// length pick pieces in text-building loops.
const CBinOpr* ModuloOf(const CNode& expression)
{
    const auto& op = static_cast<const CBinOpr&>(expression);
    return op.op.size() == 1 && op.op[0] == u'%' && expression.ChildCount() == 2 && expression.Child(0) &&
                   expression.Child(1)
               ? &op
               : nullptr;
}

bool NumberOrValueByKind(const CNode& expression, double& number, _st_variant& value)
{
    switch (expression.Kind()) {
    case NodeKind::Value:
        if (expression.Value().Type() != VariantType::Number)
            break;
        number = expression.Value().ToDouble();
        return true;
    case NodeKind::Object: {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.plainVariable != InvalidIndex) {
            const _st_variant* local = PlainLocal(path);
            if (!local || local->Type() != VariantType::Number)
                break;
            number = local->ToDouble();
            return true;
        }
        const CCall* call = LinkedCallOf(path);
        if (!call)
            break;
        CallLinked(*call->target, *call, value);
        if (value.Type() == VariantType::Number) {
            number = value.ToDouble();
            return true;
        }
        if (value.Type() == VariantType::Object)
            value = ApplyDefaultMember(value);
        return false;
    }
    case NodeKind::BinaryOperator:
        if (const char16_t op = ArithmeticOf(expression))
            return ArithmeticOrValue(static_cast<const CBinOpr&>(expression), op, number, value);
        if (const CBinOpr* modulo = ModuloOf(expression))
            return ArithmeticOrValue(*modulo, u'%', number, value);
        break;
    default: break;
    }
    value = EvaluateValue(expression);
    return false;
}

// [text]: the text evaluated as a formula on a worksheet, the base object
// when there is one, else the active window's active sheet. A reference
// result becomes a range object of that sheet; nothing is kept in the book.
_st_variant EvaluateBracket(const CEvaluate& node, const _st_variant* base)
{
    if (node.text.empty() || !Engine().CurrentContext())
        return {};
    Spreadsheet::Sheet* sheet = nullptr;
    if (base && base->Type() == VariantType::Object) {
        sheet = dynamic_cast<Spreadsheet::Sheet*>(base->GetObject());
    } else if (Spreadsheet::Window* window = Spreadsheet::Application::Instance().ActiveWindow()) {
        sheet = window->ActiveSheet();
    }
    auto* worksheet = sheet ? Spreadsheet::Cast::To<Spreadsheet::Datasheet>(sheet) : nullptr;
    WbLib::CBookImpl* logic = worksheet ? WbLib::CBookImpl::Of(worksheet->GetBook()) : nullptr;
    if (!logic) {
        Raise(u"Evaluate: Invalid Worksheet", &node);
        return {};
    }
    const std::uint16_t index = worksheet->SheetIndex();
    _st_variant result;
    if (!logic->EvaluateText(node.text, index, result)) {
        Raise(u"Evaluate: Invalid formula '" + node.text + u"'", &node);
        return {};
    }
    const _st_ref* reference = result.GetRef();
    if (!reference)
        return result;
    if ((reference->flags & _st_ref::KindMask) != _st_ref::KindArea || reference->book != _st_ref::ThisBook ||
        !reference->range.IsValid()) {
        Raise(u"Evaluate: Invalid reference '" + node.text + u"'", &node);
        return {};
    }
    CHost::Areas areas;
    areas.book = worksheet->GetBook();
    areas.sheet = reference->sheet == _st_ref::NoSheet ? index : reference->sheet;
    areas.ranges.push_back(reference->range);
    _st_variant range;
    if (auto object = Engine().Host().MakeRange(CHost::RangeKind::Cells, areas))
        range.SetObject(object.Get(), true);
    return range;
}

// The value of the path's first `count` items.
_st_variant EvaluatePath(const CObject& path, std::size_t count)
{
    _st_variant current;
    const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
    for (std::size_t i = 0; i < path.ChildCount() && i < count; ++i) {
        if (i > 0 && RaisedSince(before))
            return {};
        const CNode* node = path.Child(i);
        const auto* item = NodeAs<CCall>(node);
        if (const auto* bracket = NodeAs<CEvaluate>(node)) {
            const _st_variant* base = i > 0 ? &current : nullptr;
            if (i == 0 && path.startsWithDot && !Context().withObjects.empty())
                base = &Context().withObjects.back();
            const _st_variant value = EvaluateBracket(*bracket, base);
            current = value;
            continue;
        }
        if (!item) {
            if (node)
                current = Evaluate(*node);
            continue;
        }
        if (i == 0 && !path.startsWithDot) {
            current = FirstItem(*item);
            continue;
        }
        if (i == 0) {
            CCallContext& context = Context();
            if (context.withObjects.empty()) {
                Raise(u"Object expected", &path);
                return {};
            }
            current = Member(context.withObjects.back(), *item);
            continue;
        }
        if (item->name.empty() && current.GetArray()) {
            _st_variant* element = ElementOf(current, EvaluateAll(*item), item, u"", false);
            current = element ? _st_variant(*element) : _st_variant();
            continue;
        }
        if (current.Type() != VariantType::Object || current.GetObject() == nullptr) {
            if (item->name.empty()) {
                Raise(u"Array expected", item);
                return {};
            }
            const auto* previous = NodeAs<CCall>(path.Child(i - 1));
            const std::u16string previousName = previous ? previous->name : std::u16string();
            if (i == 1)
                Raise(u"Procedure '" + previousName + u"' not found.", item);
            else
                Raise(u"Member '" + previousName + u"' not found.", item);
            return current;
        }
        current = Member(current, *item);
    }
    return current;
}

// ---- Values ----

// What a path gives when a plain value is asked for: an object with a
// default member stands for that member's value.
_st_variant ApplyDefaultMember(const _st_variant& value)
{
    if (value.Type() != VariantType::Object || value.GetObject() == nullptr)
        return value;
    CVbObject* object = VbObjectOf(value);
    Utils::Assert(object != nullptr, u"Invalid object pointer value");
    const std::u16string name = object->DefaultMember();
    if (name.empty())
        return value;
    if (Engine().RefusesObjectOfClosedBook(*value.GetObject(), nullptr))
        return {};
    // A default member that is no readable property (a Collection's Item
    // needs its index) gives no value: the object stands for itself, so
    // obj.Items = aCollection passes the collection, not Empty.
    _st_variant result;
    if (!object->GetProperty(name, result))
        return value;
    return result;
}

_st_variant EvaluateValue(const CNode& expression)
{
    _st_variant value = Evaluate(expression);
    if (value.Type() == VariantType::Object)
        return ApplyDefaultMember(value);
    return value;
}

} // namespace vba_interpreter_detail

using namespace vba_interpreter_detail;

_st_variant Evaluate(const CNode& expression)
{
    const NodeKind kind = expression.Kind();
    if (kind == NodeKind::Value)
        return expression.Value();
    if (StackNearlyFull()) [[unlikely]] {
        Raise(u"Out of stack space", &expression, 28);
        return {};
    }
    if (kind == NodeKind::Object) {
        const auto& path = static_cast<const CObject&>(expression);
        if (path.plainVariable != InvalidIndex) {
            if (const _st_variant* local = PlainLocal(path))
                return *local;
            return EvaluatePath(path);
        }
        // A call of one of the project's procedures.
        const CNode* first = path.ChildCount() == 1 && !path.startsWithDot ? path.Child(0) : nullptr;
        if (first && first->Kind() == NodeKind::Call && static_cast<const CCall*>(first)->target &&
            !static_cast<const CCall*>(first)->enumType && !static_cast<const CCall*>(first)->enumField &&
            static_cast<const CCall*>(first)->builtin == CBuiltinFunctions::InvalidId) {
            _st_variant result;
            CallLinked(*static_cast<const CCall*>(first)->target, *static_cast<const CCall*>(first), result);
            return result;
        }
        if (const _st_variant* local = PlainLocalByItems(path))
            return *local;
        // A built-in's call alone (Chr(n)) needs none of the path's walk.
        if (first && first->Kind() == NodeKind::Call &&
            static_cast<const CCall*>(first)->builtin != CBuiltinFunctions::InvalidId &&
            static_cast<const CCall*>(first)->variableIndex == InvalidIndex &&
            !static_cast<const CCall*>(first)->enumType && !static_cast<const CCall*>(first)->enumField)
            return FirstItem(*static_cast<const CCall*>(first));
        const CCall* member = nullptr;
        if (const _st_variant* local = PlainObjectOfMember(path, member)) {
            // A copy: the object lives through its own call whatever the
            // call does with the variable.
            const _st_variant object(*local);
            return Member(object, *member);
        }
        return EvaluatePath(path);
    }
    if (kind == NodeKind::BinaryOperator) {
        if (const char16_t op = ArithmeticOf(expression)) {
            double number = 0;
            _st_variant value;
            if (ArithmeticOrValue(static_cast<const CBinOpr&>(expression), op, number, value))
                return _st_variant(number);
            return value;
        }
        if (const CBinOpr* modulo = ModuloOf(expression)) {
            double number = 0;
            _st_variant value;
            if (ArithmeticOrValue(*modulo, u'%', number, value))
                return _st_variant(number);
            return value;
        }
    }
    if (kind == NodeKind::Comparison) {
        if (const CCmp* cmp = PlainComparison(expression))
            return _st_variant(CompareOperands(*cmp));
    }
    if (const auto* op = kind == NodeKind::BinaryOperator ? static_cast<const CBinOpr*>(&expression) : nullptr) {
        if (expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1)) {
            Raise(u"Wrong number of arguments in operation '" + op->op + u"'", &expression);
            return {};
        }
        const _st_variant left = EvaluateValue(*expression.Child(0));
        const _st_variant right = EvaluateValue(*expression.Child(1));
        // Plain arithmetic on two numbers needs none of the operator rules.
        if (left.Type() == VariantType::Number && right.Type() == VariantType::Number && op->op.size() == 1) {
            const double a = left.ToDouble();
            const double b = right.ToDouble();
            switch (op->op[0]) {
            case u'+': return _st_variant(a + b);
            case u'-': return _st_variant(a - b);
            case u'*': return _st_variant(a * b);
            default: break;
            }
        }
        return ApplyOperator(op->op, left, right, expression);
    }
    if (const auto* cmp = NodeAs<CCmp>(&expression)) {
        if (expression.ChildCount() != 2 || !expression.Child(0) || !expression.Child(1)) {
            Raise(u"Wrong number of arguments", &expression);
            return _st_variant(false);
        }
        const bool plain = cmp->code != CompareIs;
        const _st_variant left = plain ? EvaluateValue(*expression.Child(0)) : Evaluate(*expression.Child(0));
        const _st_variant right = plain ? EvaluateValue(*expression.Child(1)) : Evaluate(*expression.Child(1));
        if (left.IsError() || right.IsError()) {
            Raise(u"Type mismatch", &expression);
            return _st_variant(false);
        }
        return _st_variant(Compare(left, cmp->code, right));
    }
    if (const auto* logical = NodeAs<CLogOpr>(&expression)) {
        Utils::Assert(expression.ChildCount() == 2 && expression.Child(0) && expression.Child(1),
                      u"Logical Operation: wrong number of arguments");
        const _st_variant left = EvaluateValue(*expression.Child(0));
        return ApplyLogical(Utils::EqualsNoCase(logical->op, u"and"), left, EvaluateValue(*expression.Child(1)));
    }
    if (NodeAs<CNot>(&expression)) {
        Utils::Assert(expression.ChildCount() == 1 && expression.Child(0), u"Not: wrong number of arguments");
        return _st_variant(!IsTrue(EvaluateValue(*expression.Child(0))));
    }
    if (const auto* unary = NodeAs<CUnOpr>(&expression)) {
        Utils::Assert(expression.ChildCount() == 1 && expression.Child(0), u"Unary operation - invalid structure");
        const _st_variant value = EvaluateValue(*expression.Child(0));
        if (value.IsError()) {
            Raise(u"Type mismatch", &expression);
            return {};
        }
        if (unary->op == u"+")
            return value;
        double number = 0;
        if (!NumberOf(value, number))
            Raise(u"Invalid Type", &expression);
        return _st_variant(-number + 0.0); // no negative zero: -0 would write as "-0"
    }
    if (NodeAs<CByVal>(&expression))
        return expression.ChildCount() && expression.Child(0) ? EvaluateValue(*expression.Child(0)) : _st_variant();
    if (NodeAs<CByVal>(&expression) || NodeAs<CByRef>(&expression) || NodeAs<CNamedArgument>(&expression))
        return expression.ChildCount() && expression.Child(0) ? Evaluate(*expression.Child(0)) : _st_variant();
    if (NodeAs<CNew>(&expression)) {
        // The class name, qualified ("VBA.Collection") or not.
        const auto* path = NodeAs<CObject>(expression.Child(0));
        std::u16string name;
        for (std::size_t i = 0; path && i < path->ChildCount(); ++i) {
            const auto* item = NodeAs<CCall>(path->Child(i));
            if (!item || item->ChildCount() != 0) {
                name.clear();
                break;
            }
            name += (i ? u"." : u"") + item->name;
        }
        if (name.empty()) {
            Raise(u"Invalid Set as New statement. Expected Call.", &expression);
            return {};
        }
        _st_variant result;
        if (auto object = Engine().CreateObject(name))
            result.SetObject(object.Get(), true);
        else
            Raise(u"Object '" + name + u"' was not created.", &expression);
        return result;
    }
    if (const auto* bracket = NodeAs<CEvaluate>(&expression))
        return EvaluateBracket(*bracket, nullptr);
    return {};
}

_st_variant EvaluatePlain(const CNode& expression) { return EvaluateValue(expression); }

_st_variant DefaultMemberValue(const _st_variant& value) { return ApplyDefaultMember(value); }

} // namespace VBE::Interpreter
