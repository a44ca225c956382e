/*
 * Follows the process-wide user interface defaults as the built-in object is replaced by a
 * registered one and restored. Registered objects are reference counted, and registering null
 * brings the built-in one back.
 */
#include "foundation/UserInterfaceDefaults.h"

#include <gtest/gtest.h>

using Spreadsheet::Defaults::UserInterface;

namespace {

class ScreenDefaults : public UserInterface {
public:
    explicit ScreenDefaults(int* destroyed) : m_destroyed(destroyed) {}
    ~ScreenDefaults() override { ++*m_destroyed; }
    std::u16string FontName() const override { return u"Sans"; }
    int PixelsToHiEnglishX(int pixels) const override { return pixels * 1000 / 96; }

private:
    // Points at a counter in the test, which has to outlive this object because the destructor
    // writes to it.
    int* m_destroyed;
};

} // namespace

TEST(UserInterfaceDefaults, BaseUntilAnotherObjectIsRegistered)
{
    // The registration is shared by the whole process, so the test starts by clearing it.
    UserInterface::SetInstance(nullptr);
    const UserInterface& base = UserInterface::Instance();
    EXPECT_EQ(&UserInterface::Instance(), &base);
    EXPECT_EQ(base.FontName(), u"Tahoma");
    EXPECT_EQ(base.FontSize(), 8);
    EXPECT_EQ(base.SecondFontSize(), 9);
    EXPECT_EQ(base.PixelsToHiEnglishX(96), 0);
    EXPECT_EQ(base.PixelsToHiEnglishY(96), 0);
    // Starting from -1 shows that PictureSize really writes its zeros.
    int width = -1, height = -1;
    base.PictureSize({}, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // Registration takes a reference; replacing it gives the reference back.
    int destroyed = 0;
    auto* screen = new ScreenDefaults(&destroyed);
    UserInterface::SetInstance(screen);
    screen->Release(); // the creator's reference
    EXPECT_EQ(screen->RefCount(), 1u);
    EXPECT_EQ(UserInterface::Instance().FontName(), u"Sans");
    EXPECT_EQ(UserInterface::Instance().PixelsToHiEnglishX(96), 1000);
    // Drops the last reference and destroys the object, so screen must not be used from here on.
    UserInterface::SetInstance(nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(UserInterface::Instance().FontName(), u"Tahoma");
}
