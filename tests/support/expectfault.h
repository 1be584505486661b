// Checks that an action raises the arithmetic fault it must.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "core/arithmeticfault.h"

namespace pidmodel {

/// Runs `action`, which must raise an `ArithmeticFault` of `kind`, in
/// `field` when one is given.
template <class Action>
void ExpectFault(Action&& action, FaultKind kind, std::optional<ModelField> field = std::nullopt)
{
    try {
        action();
        ADD_FAILURE() << "no fault";
    } catch (const ArithmeticFault& fault) {
        EXPECT_EQ(fault.kind(), kind) << fault.what();
        if (field) {
            EXPECT_EQ(fault.field(), *field) << fault.what();
        }
    }
}

}  // namespace pidmodel
