/*
 * Checks that a null control has form position (0, 0).
 */
#include "controls/Control.h"

#include <gtest/gtest.h>

TEST(ControlBase, Placeholder) { EXPECT_EQ(VirtualControls::GetFormPosition(nullptr), (CPoint{0, 0})); }
