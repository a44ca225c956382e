#pragma once
// One call of a VBA object's member with hostile arguments, as a macro could
// make it: a method call, a property read or a property write.

#include "vba/VbObject.h"

#include "foundation/Assert.h"
#include "foundation/Utf.h"
#include "model/vba/VbaError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VbaObjectsTest {

// A refusal must be a run-time error a macro can catch (95); a failed
// internal check is a test failure. True when the call raised.
template <class Random>
bool CallWithHostileArguments(VBE::CVbObject& object, const std::u16string& name,
                              const std::vector<_st_variant>& values, Random& random)
{
    std::vector<_st_variant> arguments(random() % 4);
    VBE::CArguments list;
    for (_st_variant& argument : arguments) {
        argument = values[random() % values.size()];
        list.Add(&argument);
    }
    _st_variant result;
    try {
        switch (random() % 3) {
        case 0: object.Invoke(name, list, result); break;
        case 1: object.GetProperty(name, result); break;
        default: object.SetProperty(name, arguments.empty() ? values[random() % values.size()] : arguments[0]);
        }
    } catch (const Spreadsheet::Vba::Error& error) {
        EXPECT_EQ(error.number, 95) << Utils::ToUtf8(error.message);
        return true;
    } catch (const CAssertException& failure) {
        ADD_FAILURE() << Utils::ToUtf8(name) << ": " << Utils::ToUtf8(failure.Message());
    }
    return false;
}

} // namespace VbaObjectsTest
