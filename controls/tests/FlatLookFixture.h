#pragma once
// Controls painted in the flat look with fixed text metrics, so that what
// they draw does not hang on the machine's fonts.

#include "controls/ControlPainter.h"
#include "platform/Font.h"

#include <gtest/gtest.h>

#include <memory>

class FlatLookFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::UseFixedTextMetrics(true);
        DrawingLib::CControlPainter::SetInstance(std::make_shared<ZivazOda::CControlPainter>());
    }
    void TearDown() override
    {
        Platform::UseFixedTextMetrics(false);
        DrawingLib::CControlPainter::SetInstance(nullptr);
    }
};
