#include "app/ComBridge.h"

#include "foundation/CharCase.h"
#include "vba/BuiltinArguments.h"
#include "vba/BuiltinFunctions.h"

#include <memory>

namespace WinLib {

namespace {

// The object system's codes for a class name it cannot read and for a
// class identifier nobody registered.
constexpr const char16_t* kInvalidClassString = u"800401F3";
constexpr const char16_t* kClassNotRegistered = u"80040154";

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
bool IsClassIdText(const std::u16string& text)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : !IsHex(text[i]))
            return false;
    }
    return true;
}

void GetObjectBuiltin(const VBE::CArguments& arguments, _st_variant&)
{
    namespace A = VBE::BuiltinArguments;
    const auto slots = A::Map(arguments, {u"pathname", u"class"});
    const std::u16string path = A::Text(slots[0]), className = A::Text(slots[1]);
    if (!className.empty())
        return A::Fail(u"GetObject failed. Error: 0x" + std::u16string(kInvalidClassString));
    if (path.empty())
        return A::Fail(u"GetObject: Invalid arguments");
    if (path.size() >= 4 && Utils::EqualsNoCase(std::u16string_view(path).substr(0, 4), u"LDAP"))
        return A::Fail(u"Unable to load activeds.dll");
    A::Fail(u"GetObject: PathName is not implemented");
}

// CreateObject whose failure the engine has already raised: under On Error
// Resume Next the code goes on with that error, not a second one.
void CreateObjectBuiltin(const VBE::CArguments& arguments, _st_variant& result)
{
    namespace A = VBE::BuiltinArguments;
    const auto slots = A::Map(arguments, {u"class", u"servername"});
    std::u16string name = A::Text(slots[0]);
    if (name.size() >= 4 && Utils::EqualsNoCase(std::u16string_view(name).substr(0, 4), u"new:"))
        name.erase(0, 4);
    if (name.empty())
        return A::Fail(u"CreateObject: Invalid class");
    if (const auto object = VBE::CEngine::Instance().CreateObject(name))
        result.SetObject(object.Get(), true);
}

} // namespace

Spreadsheet::SharedPtr<Spreadsheet::Object> CVbeEngine::CreateObject(const std::u16string& className)
{
    if (auto object = VBE::CEngine::CreateObject(className))
        return object;
    const bool classId = !className.empty() && className.front() == u'{';
    const char16_t* code = classId && IsClassIdText(className) ? kClassNotRegistered : kInvalidClassString;
    VBE::BuiltinArguments::Fail(u"GetObject( '" + className + u"' failed. Error Code: 0x" + code + u".");
    return {};
}

void InstallComBridge()
{
    // The first engine of the process; one already made stays, since
    // compiled code may hold it.
    if (!dynamic_cast<CVbeEngine*>(&VBE::CEngine::Instance()))
        VBE::CEngine::SetInstance(std::make_shared<CVbeEngine>());
    static const bool registered = [] {
        VBE::CBuiltinFunctions::Instance().Register(u"GETOBJECT", GetObjectBuiltin);
        VBE::CBuiltinFunctions::Instance().Register(u"CREATEOBJECT", CreateObjectBuiltin);
        return true;
    }();
    (void)registered;
}

} // namespace WinLib
