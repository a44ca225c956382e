// Stores and declarations of the tree walk: values written into
// variables, array elements and properties; Dim and ReDim.

#include "vba/InterpreterDetail.h"

#include "model/Book.h"
#include "model/vba/Project.h"

namespace VBE::Interpreter {

namespace vba_interpreter_detail {

// ---- Stores ----

// An array with an element passed by reference to a call that runs keeps
// its storage until that call ends: ReDim or a new array for its variable
// is refused meanwhile (true, the error raised). An element a ByVal
// parameter took a copy of holds nothing.
bool RefusedWhileLent(const _st_variant& storage, const CNode& node)
{
    const _st_variant::Array* array = storage.GetArray();
    if (!array || !array->Lent())
        return false;
    for (const CLentElement& lent : Engine().LentArrays()) {
        if (lent.array == array && lent.link->IsAlias()) {
            Raise(u"This array is fixed or temporarily locked", &node, 10);
            return true;
        }
    }
    return false;
}

// Whether the book of the code names a class module so.
bool NamesClassModule(const std::u16string& name, const CNode& node)
{
    const CModuleImpl* code = ModuleOf(node);
    Spreadsheet::Book* book = code ? code->Book() : nullptr;
    return book && FindClassModule(book->GetProject(), name);
}

// Whether Set may put the value into a variable (or an element of an array)
// of that declared type: never one of a value type (numbers, String,
// Boolean, Date); into one declared as a class of the project, Nothing or an
// instance of that class; an instance of a class only there, in Object or
// in Variant; into one declared as a type of the object model (Range,
// Collection...), Nothing or an object of that type.
bool SetFitsDeclaredType(const CVariable& variable, const _st_variant& value, const CNode& node)
{
    if (variable.typeCode != TypeVariant)
        return variable.typeCode == TypeObject;
    if (!IsUserTypeName(variable.typeName))
        return true;
    const CVbObject* object = value.Type() == VariantType::Object ? VbObjectOf(value) : nullptr;
    const CMemberBinding* instance = object ? object->ClassMembers() : nullptr;
    if (const CModuleImpl* module = instance && instance->Module() ? ModuleOf(*instance->Module()) : nullptr)
        return Utils::EqualsNoCase(module->ModuleName(), variable.typeName);
    if (!object)
        return true;
    // A class of the project of the name hides the object model's type.
    if (NamesClassModule(variable.typeName, node))
        return false;
    const Spreadsheet::Object* model = value.GetObject();
    return !model || Engine().Host().FitsType(variable.typeName, *model) != CHost::TypeFit::Mismatch;
}

// A store into a variable: typed variables convert the value, and a
// variable holding an object passes a plain store to its default property.
void StoreTyped(const CVariable* variable, _st_variant& slot, const _st_variant& value, const CNode& node, bool isSet)
{
    if (isSet && variable && !SetFitsDeclaredType(*variable, value, node)) {
        Raise(u"Type mismatch", &node);
        return;
    }
    _st_variant converted;
    if (!ConvertForStore(variable && !isSet ? variable->typeCode : TypeVariant, value, converted, &node))
        return;
    if (!isSet && slot.Type() == VariantType::Object && slot.GetObject() != nullptr) {
        // A Type variable takes a copy of a value of its own Type.
        if (const CTypeWrapper* held = TypeValueOf(slot)) {
            const CTypeWrapper* given = TypeValueOf(converted);
            if (!given || &given->Type() != &held->Type()) {
                Raise(u"Type mismatch", &node);
                return;
            }
            slot = CopyOfTypeValues(converted);
            return;
        }
        CVbObject* object = VbObjectOf(slot);
        if (!object) {
            Raise(u"Invalid Object", &node);
            return;
        }
        const std::u16string name = object->DefaultMember();
        if (name.empty()) {
            Raise(u"Unable to assign - object has no default property", &node);
            return;
        }
        SetMember(slot, *object, name, converted, node);
        return;
    }
    if (!isSet && MayHoldTypeValues(converted))
        converted = CopyOfTypeValues(converted);
    slot = std::move(converted);
}

// Sets the default property of an object value; false when it is none.
bool StoreIntoDefault(const _st_variant& objectValue, const _st_variant& value, const CNode& node)
{
    CVbObject* object = VbObjectOf(objectValue);
    if (!object)
        return false;
    const std::u16string name = object->DefaultMember();
    if (name.empty())
        Raise(u"Object doesn't have default property", &node);
    else
        SetMember(objectValue, *object, name, value, node);
    return true;
}

// obj.Member(arguments) = value: the object the read gives takes the value
// as its default property. A read that raised has said what went wrong.
void StoreIntoMemberRead(const _st_variant& objectValue, const CCall& item, bool defaultMember,
                         const _st_variant& value, const CNode& node)
{
    const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
    const _st_variant read = Member(objectValue, item, defaultMember);
    if (!RaisedSince(before) && !StoreIntoDefault(read, value, node))
        Raise(u"Object expected", &node);
}

// Mid(text, start[, length]) = replacement: overwrites characters of the
// text variable in place, never changing its length.
void StoreMid(const CCall& mid, const _st_variant& value, const CNode& node)
{
    if (mid.ChildCount() < 2 || mid.ChildCount() > 3 || !mid.Child(0) || !mid.Child(1)) {
        Raise(u"Mid: Wrong number of arguments", &node, 450);
        return;
    }
    const CNode& variable = *mid.Child(0);
    std::u16string text = ConcatText(Evaluate(variable));
    const double start = NumberOrRaise(Evaluate(*mid.Child(1)), &node);
    double length = -1;
    if (mid.ChildCount() == 3 && mid.Child(2) && mid.Child(2)->Kind() != NodeKind::Argument)
        length = NumberOrRaise(Evaluate(*mid.Child(2)), &node);
    if (!(start >= 1) || start > static_cast<double>(text.size()) || length < -1 || std::isnan(length)) {
        Raise(u"Invalid procedure call or argument", &node, 5);
        return;
    }
    const std::u16string replacement = ConcatText(value);
    const std::size_t at = static_cast<std::size_t>(start) - 1;
    std::size_t count = std::min(replacement.size(), text.size() - at);
    if (length >= 0)
        count = std::min(count, static_cast<std::size_t>(length));
    text.replace(at, count, replacement, 0, count);
    Interpreter::StoreInto(variable, _st_variant(std::u16string_view(text)), node);
}

// Size = v, Size(i) = v naming a property procedure (linking chose the
// Property Let, or Set for Set, for the whole target of an assignment, and
// the Get for any other use, as the text of Mid(Size, 1) = v is): the Let or
// Set of the same module takes the item's arguments and the value in its
// last parameter, as a member store passes it. A Private Let or Set of
// another module is none: the Public Get refuses the store.
void StoreThroughProperty(const CCall& item, const _st_variant& value, bool isSet, const CNode& node)
{
    CFunction* procedure = item.target;
    if (!NodeAs<CPropertyLet>(procedure) && !NodeAs<CPropertySet>(procedure)) {
        const CModuleImpl* module = ModuleOf(*procedure);
        procedure = module ? FindProcedureInModule(procedure->name, *module, isSet ? KindPropertySet : KindPropertyLet)
                           : nullptr;
        if (procedure && procedure->visibility == 1 && module != ModuleOf(item))
            procedure = nullptr;
        if (!procedure) {
            Raise(u"Variable '" + item.name + u"' not found.", &node);
            return;
        }
    }
    std::vector<Argument> arguments = ProcedureArguments(item);
    if (!PropertyStoreTakes(*procedure, arguments.size())) {
        Raise(u"Wrong number of arguments or invalid property assignment", &node, 450);
        return;
    }
    const std::size_t last = procedure->parameters.size() - 1;
    while (arguments.size() < last)
        arguments.push_back({_st_variant(), true});
    arguments.push_back({value, false});
    _st_variant ignored;
    CallProcedure(*procedure, arguments, ignored, &item);
}

// o.Size(1, 2) = v: a member whose store takes indexes gets them with the
// value; false for one whose read is stored into (the arguments not yet
// evaluated).
bool StoreIndexed(CVbObject& object, const CCall& item, const _st_variant& value, bool isSet)
{
    if (!object.StoresIndexed(item.name, isSet))
        return false;
    // An index that failed is no index: the store is not made.
    const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
    std::vector<_st_variant> values = EvaluateAll(item);
    if (RaisedSince(before))
        return true;
    CArguments indexes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto* named = NodeAs<CNamedArgument>(item.Child(i));
        indexes.Add(&values[i], named ? &named->name : nullptr);
    }
    object.SetIndexedProperty(item.name, indexes, value, isSet);
    return true;
}

// x(0)(1) = v, o.V(0)(1) = v, .V(0)(1) = v: a variable, or a member variable
// of an object, holding an array whose elements are arrays takes the store
// in its inner array in place. The index lists are evaluated in order, and
// the way to the element is walked again from its start after each (code
// they run may resize or replace the arrays), so no element pointer is held
// across a call. Nested::No, nothing evaluated, when the path is not of that
// form; Nested::Object, with the object read so far in `reached`, when an
// element on the way holds an object, for the member store to go on from.
enum class Nested { No, Done, Object };

Nested StoreIntoNestedElement(const CObject& target, const _st_variant& value, bool isSet, const CNode& node,
                              _st_variant& reached)
{
    const std::size_t count = target.ChildCount();
    const auto* first = count >= 2 ? NodeAs<CCall>(target.Child(0)) : nullptr;
    const auto* last = count >= 2 ? NodeAs<CCall>(target.Child(count - 1)) : nullptr;
    if (!first || !last || !last->name.empty() || last->ChildCount() == 0)
        return Nested::No;
    // The item the walk starts at: a variable of the call (x(0)), or the
    // member (V(0)) of the With object or of the variable before it.
    const std::size_t start = target.startsWithDot || first->ChildCount() > 0 ? 0 : 1;
    _st_variant owner;
    CVbObject* object = nullptr;
    if (target.startsWithDot) {
        if (Context().withObjects.empty())
            return Nested::No;
        owner = Context().withObjects.back();
    } else if (first->target || first->builtin != CBuiltinFunctions::InvalidId || !LocalOf(*first)) {
        return Nested::No;
    } else if (start == 1) {
        owner = *LocalOf(*first);
    }
    for (std::size_t i = start; i < count; ++i) {
        const auto* item = NodeAs<CCall>(target.Child(i));
        if (!item || item->ChildCount() == 0 || (i > start && !item->name.empty()))
            return Nested::No;
    }
    const auto* named = target.startsWithDot || start == 1 ? static_cast<const CCall*>(target.Child(start)) : nullptr;
    if (named && named->name.empty())
        return Nested::No;
    const auto origin = [&]() -> _st_variant* {
        CVariable declared;
        return named ? object->MemberStorage(named->name, declared) : LocalOf(*first);
    };
    if (named) {
        object = owner.Type() == VariantType::Object ? VbObjectOf(owner) : nullptr;
        CVariable declared;
        const _st_variant* stored = object ? object->MemberStorage(named->name, declared) : nullptr;
        if (!stored || !stored->GetArray())
            return Nested::No;
        if (RefusedMember(owner, named->name, true, node))
            return Nested::Done;
    } else if (!LocalOf(*first)->GetArray()) {
        return Nested::No;
    }
    std::vector<std::vector<_st_variant>> indexes;
    const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
    // The place the lists evaluated so far lead to; null, the error raised,
    // when an index is out of bounds.
    const auto walk = [&]() -> _st_variant* {
        _st_variant* place = origin();
        for (std::size_t j = 0; place && j < indexes.size(); ++j) {
            if (!place->GetArray())
                return place;
            const auto& item = static_cast<const CCall&>(*target.Child(start + j));
            place = ElementOf(*place, indexes[j], &item, item.name, false);
        }
        return place;
    };
    for (std::size_t i = start; i < count; ++i) {
        _st_variant* place = walk();
        if (!place)
            return Nested::Done;
        if (!place->GetArray()) {
            // An object on the way (a Collection in the array) is read on as
            // any path reads it; the member store takes the last item. Any
            // other value indexed fails as reading it does.
            reached = *place;
            for (; !RaisedSince(before); ++i) {
                if (reached.Type() != VariantType::Object || !reached.GetObject()) {
                    Raise(u"Array expected", target.Child(i));
                    return Nested::Done;
                }
                if (i + 1 == count)
                    break;
                reached = Member(reached, static_cast<const CCall&>(*target.Child(i)));
            }
            return RaisedSince(before) ? Nested::Done : Nested::Object;
        }
        indexes.push_back(EvaluateAll(*target.Child(i)));
        if (RaisedSince(before))
            return Nested::Done;
    }
    // Every list evaluated: the last one names the element stored into.
    const std::vector<_st_variant> at = std::move(indexes.back());
    indexes.pop_back();
    _st_variant* place = walk();
    if (place && !place->GetArray())
        Raise(u"Array expected", last);
    else if (_st_variant* element = place ? ElementOf(*place, at, &node, u"", true) : nullptr) {
        CVariable declared;
        declared.typeCode = TypeVariant;
        StoreTyped(&declared, *element, value, node, isSet);
    }
    return Nested::Done;
}

void Store(const CObject& target, const _st_variant& value, bool isSet, const CNode& node)
{
    if (target.ChildCount() == 0)
        return;
    // A number into an untyped or Double variable holding no object or
    // array is a plain copy; Set checks what it stores.
    if (value.Type() == VariantType::Number && !isSet) {
        if (_st_variant* local = PlainLocal(target)) {
            const CVariable* variable = VariableOf(static_cast<const CCall&>(*target.Child(0)));
            const VariantType held = local->Type();
            if (variable && !variable->isConstant && held != VariantType::Object && held != VariantType::Array &&
                (variable->typeCode == TypeVariant || variable->typeCode == TypeDouble)) {
                *local = value.ToDouble();
                return;
            }
        }
    }
    const auto* last = NodeAs<CCall>(target.Child(target.ChildCount() - 1));
    Utils::Assert(last != nullptr || NodeAs<CEvaluate>(target.Child(target.ChildCount() - 1)) != nullptr,
                  u"Assign: Invalid child node");
    if (target.ChildCount() == 1 && !target.startsWithDot && last && last->builtin != CBuiltinFunctions::InvalidId &&
        last->variableIndex == InvalidIndex && (last->name == u"MID" || last->name == u"MID$")) {
        StoreMid(*last, value, node);
        return;
    }
    if (target.ChildCount() == 1 && !target.startsWithDot && last) {
        if (last->target && last->variableIndex == InvalidIndex && last->builtin == CBuiltinFunctions::InvalidId) {
            StoreThroughProperty(*last, value, isSet, node);
            return;
        }
        _st_variant* local = LocalOf(*last);
        if (!local && last->builtin != CBuiltinFunctions::InvalidId && !isSet) {
            // Range("A1") = v, Cells(r, c) = v: a built-in that gives an
            // object takes the value as its default property.
            const _st_variant objectValue = FirstItem(*last);
            if (objectValue.Type() != VariantType::Object)
                Raise(u"Variable '" + last->name + u"' not found.", &node);
            else if (!StoreIntoDefault(objectValue, value, node))
                Raise(u"Invalid Object", &node);
            return;
        }
        if (!local) {
            Raise(u"Variable '" + last->name + u"' not found.", &node);
            return;
        }
        const CVariable* variable = VariableOf(*last);
        if (local->GetArray()) {
            if (last->ChildCount() == 0) {
                if (value.GetArray()) {
                    if (!RefusedWhileLent(*local, node))
                        *local = CopyOfTypeValues(value);
                } else
                    Raise(u"Invalid Type", &node);
                return;
            }
            if (_st_variant* element = ElementOf(*local, EvaluateAll(*last), &node, last->name, true))
                StoreTyped(variable, *element, value, node, isSet);
            return;
        }
        if (last->ChildCount() > 0) {
            if (local->Type() != VariantType::Object) {
                Raise(u"Invalid assignment: Array or Object expected", &node);
                return;
            }
            StoreIntoMemberRead(*local, *last, true, value, node);
            return;
        }
        if (variable && variable->isConstant) {
            Raise(u"Type mismatch", &node);
            return;
        }
        StoreTyped(variable, *local, value, node, isSet);
        return;
    }
    if (!last) {
        // [A1] = value: the bracket's object takes the value as its default
        // property; a value that is no object is left alone.
        const _st_variant objectValue = EvaluatePath(target);
        if (objectValue.Type() == VariantType::Object && !StoreIntoDefault(objectValue, value, node))
            Raise(u"Invalid Object", &node);
        return;
    }
    // obj.member = value: everything before the last item names the object.
    // x(0)(1) = v into an array of arrays, or the object such a path reaches.
    _st_variant objectValue;
    const Nested nested = StoreIntoNestedElement(target, value, isSet, node, objectValue);
    if (nested == Nested::Done)
        return;
    if (nested == Nested::No && target.ChildCount() == 1) {
        CCallContext& context = Context();
        if (context.withObjects.empty()) {
            Raise(u"Object expected", &node);
            return;
        }
        objectValue = context.withObjects.back();
    } else if (nested == Nested::No) {
        const std::shared_ptr<Spreadsheet::Vba::Error> before = Engine().LastError();
        objectValue = EvaluatePath(target, target.ChildCount() - 1);
        if (RaisedSince(before))
            return;
    }
    CVbObject* object = VbObjectOf(objectValue);
    if (!object) {
        Raise(u"Object expected", &node);
        return;
    }
    // A class's member variable store site cleared for the instance's class
    // needs not ask the closed-book check again.
    const CMemberBinding* instance = object->ClassMembers();
    const std::uint64_t state = CEngine::CodeStateSerial();
    if (instance && last->ChildCount() == 0 && ClassCallCleared(*instance, *last, state))
        Engine().RefuseChangeFromCell(*objectValue.GetObject(), last->name, true);
    else if (RefusedMember(objectValue, last->name, true, node))
        return;
    // o.Arr(1) = v, p.Scores(2) = v: an element of an array member variable
    // of an instance or a Type value is stored into in place.
    // A member variable itself (o.X = v, Set p.Rng = r) takes the store as
    // a variable of its declared type does: converted, or checked by Set.
    CVariable declared;
    _st_variant* stored = last->ChildCount() == 0 ? object->MemberWrite(*last, declared) : nullptr;
    if (!stored)
        stored = object->MemberStorage(last->name, declared);
    if (stored && stored->GetArray() && last->ChildCount() > 0) {
        if (_st_variant* element = ElementOf(*stored, EvaluateAll(*last), &node, last->name, true))
            StoreTyped(&declared, *element, value, node, isSet);
        Engine().EndIfAsked();
        return;
    }
    if (stored && !stored->GetArray() && last->ChildCount() == 0) {
        if (instance)
            ClearMemberSite(*instance, *last, state);
        StoreTyped(&declared, *stored, value, node, isSet);
        Engine().EndIfAsked();
        return;
    }
    if (last->ChildCount() > 0 && StoreIndexed(*object, *last, value, isSet)) {
        Engine().EndIfAsked();
        return;
    }
    if (isSet || last->ChildCount() == 0) {
        // An array member variable given a whole value is written as it is.
        if (stored && last->ChildCount() == 0)
            *stored = value;
        else
            WriteProperty(*object, last->name, value, node);
        Engine().EndIfAsked();
        return;
    }
    StoreIntoMemberRead(objectValue, *last, false, value, node);
}

// ---- Declarations ----

void MakeArray(_st_variant& storage, std::int64_t l1, std::int64_t u1, std::int64_t l2, std::int64_t u2,
               const CNode& node)
{
    if (u1 < l1 || u2 < l2) {
        Raise(u"ReDim: Invalid Range (" + NumberText(static_cast<std::uint32_t>(l1)) + u" to " +
                  NumberText(static_cast<std::uint32_t>(u1)) + u", " + NumberText(static_cast<std::uint32_t>(l2)) +
                  u" to " + NumberText(static_cast<std::uint32_t>(u2)) + u")",
              &node);
        return;
    }
    if (static_cast<double>(u1 - l1 + 1) * static_cast<double>(u2 - l2 + 1) > MaxArrayElements) {
        Raise(u"Out of memory", &node, 7);
        return;
    }
    _st_variant fresh;
    _st_variant::Array& array =
        fresh.SetArray(static_cast<std::uint32_t>(u1 - l1 + 1), static_cast<std::uint32_t>(u2 - l2 + 1));
    array.firstRow = static_cast<std::int32_t>(l1);
    array.lastRow = static_cast<std::int32_t>(u1);
    array.firstColumn = static_cast<std::int32_t>(l2);
    array.lastColumn = static_cast<std::int32_t>(u2);
    storage = static_cast<const _st_variant&>(fresh);
}

// Lower and upper bound of one bounds child.
void BoundsOf(const CNode* bound, std::int64_t defaultLower, std::int64_t& lower, std::int64_t& upper)
{
    lower = defaultLower;
    upper = defaultLower;
    if (!bound)
        return;
    if (NodeAs<CTo>(bound)) {
        Utils::Assert(bound->ChildCount() == 2, u"Invalid \"To\" statement");
        lower = ToInteger(NumberOrRaise(Evaluate(*bound->Child(0)), bound));
        upper = ToInteger(NumberOrRaise(Evaluate(*bound->Child(1)), bound));
        return;
    }
    upper = ToInteger(NumberOrRaise(Evaluate(*bound), bound));
}

_st_variant* DimStorage(const CDim& dim)
{
    if (dim.variableIndex == InvalidIndex)
        return &const_cast<CDim&>(dim).Value();
    CCallContext& context = Context();
    return dim.variableIndex < context.locals.size() ? &context.locals[dim.variableIndex] : nullptr;
}

void RunReDim(const CReDim& node)
{
    const auto* target = NodeAs<CObject>(node.Child(0));
    Utils::Assert(target != nullptr, u"Invalid variable node");
    if (node.ChildCount() < 2) {
        Raise(u"ReDim: wrong number of arguments", &node);
        return;
    }
    const auto* item = NodeAs<CCall>(target->Child(target->ChildCount() - 1));
    _st_variant* storage = nullptr;
    std::u16string declaredType;
    // The Type value that holds the array, when the target is one's element
    // (ReDim p.Spare(5)); held while the array is made.
    _st_variant owner;
    if (target->ChildCount() > 1) {
        owner = EvaluatePath(*target, target->ChildCount() - 1);
        const CTypeElement* declaration = nullptr;
        if (CTypeWrapper* typeValue = TypeValueOf(owner); typeValue && item)
            storage = typeValue->Element(item->name, &declaration);
        if (declaration)
            declaredType = declaration->typeName;
    } else if (item) {
        storage = LocalOf(*item);
        if (const CVariable* variable = VariableOf(*item))
            declaredType = variable->typeName;
    }
    if (!storage) {
        Raise(u"Variable '" + (item ? item->name : std::u16string()) + u"' not found.", &node);
        return;
    }
    std::int64_t l1, u1, l2 = node.optionBase, u2 = node.optionBase;
    BoundsOf(node.Child(1), node.optionBase, l1, u1);
    if (node.ChildCount() > 2)
        BoundsOf(node.Child(2), node.optionBase, l2, u2);
    if (RefusedWhileLent(*storage, node))
        return;
    const _st_variant old = *storage;
    // ReDim without As keeps the declared element type.
    const std::u16string typeName = node.type.typeName.empty() ? declaredType : node.type.typeName;
    const _st_variant fill = EmptyValueOf(TypeCodeOf(typeName));
    const bool typeValues = fill.IsEmpty() && IsUserTypeName(typeName) && MakeTypeValue(node, typeName);
    _st_variant fresh;
    MakeArray(fresh, l1, u1, l2, u2, node);
    _st_variant::Array* array = fresh.GetArray();
    if (!array)
        return;
    const _st_variant::Array* previous = old.GetArray();
    for (std::int32_t r = array->firstRow; r <= array->lastRow; ++r)
        for (std::int32_t c = array->firstColumn; c <= array->lastColumn; ++c) {
            const bool inOld = previous && r >= previous->firstRow && r <= previous->lastRow &&
                               c >= previous->firstColumn && c <= previous->lastColumn;
            _st_variant& element = array->At(r, c);
            if (inOld)
                element = previous->At(r, c);
            else if (!typeValues)
                element = fill;
            else if (auto value = MakeTypeValue(node, typeName))
                element.SetObject(value.Get(), true);
        }
    *storage = static_cast<const _st_variant&>(fresh);
}

} // namespace vba_interpreter_detail

using namespace vba_interpreter_detail;

void MakeFixedArray(const CNode& bounds, _st_variant& storage)
{
    if (bounds.ChildCount() == 0)
        return;
    std::int64_t l1, u1, l2 = 0, u2 = 0;
    BoundsOf(bounds.Child(0), 0, l1, u1);
    if (bounds.ChildCount() > 1)
        BoundsOf(bounds.Child(1), 0, l2, u2);
    MakeArray(storage, l1, u1, l2, u2, bounds);
}

void RunDim(const CDim& dim, _st_variant& storage)
{
    if (dim.isConstant) {
        storage = dim.ChildCount() && dim.Child(0) ? Evaluate(*dim.Child(0)) : _st_variant();
        return;
    }
    if (!dim.type.isArray) {
        // A module-level typed variable starts from its type's empty value,
        // a variable of a user-defined Type from a value of its own.
        if (storage.IsEmpty()) {
            storage = EmptyValueOf(TypeCodeOf(dim.type.typeName));
            if (storage.IsEmpty() && IsUserTypeName(dim.type.typeName))
                if (auto value = MakeTypeValue(dim, dim.type.typeName))
                    storage.SetObject(value.Get(), true);
        }
        return;
    }
    if (dim.ChildCount() == 0)
        return;
    std::int64_t l1, u1, l2 = 0, u2 = 0;
    BoundsOf(dim.Child(0), 0, l1, u1);
    if (dim.ChildCount() > 1)
        BoundsOf(dim.Child(1), 0, l2, u2);
    MakeArray(storage, l1, u1, l2, u2, dim);
    if (_st_variant::Array* array = storage.GetArray()) {
        const _st_variant fill = EmptyValueOf(TypeCodeOf(dim.type.typeName));
        if (!fill.IsEmpty()) {
            for (auto& element : array->elements)
                element = fill;
        } else if (IsUserTypeName(dim.type.typeName) && MakeTypeValue(dim, dim.type.typeName)) {
            for (auto& element : array->elements)
                if (auto value = MakeTypeValue(dim, dim.type.typeName))
                    element.SetObject(value.Get(), true);
        }
    }
}

void StoreAssigned(const CObject& target, const _st_variant& value, const CNode& statement)
{
    Store(target, value, false, statement);
}

void StoreInto(const CNode& target, const _st_variant& value, const CNode& statement)
{
    if (const auto* path = NodeAs<CObject>(&target))
        Store(*path, value, false, statement);
    else
        Raise(u"Variable expected", &statement);
}

} // namespace VBE::Interpreter
