#include "arithmeticfault.h"

namespace pidmodel {

std::string_view FaultKindText(FaultKind kind)
{
    switch (kind) {
        case FaultKind::DivisionByZero:
            return "division by zero";
        case FaultKind::Overflow:
            return "overflow";
        case FaultKind::InvalidOperation:
            return "invalid operation";
    }
    return "arithmetic fault";
}

ArithmeticFault::ArithmeticFault(FaultKind kind, std::string_view field)
    : kind_(kind), field_(field)
{
    message_ = std::string(FaultKindText(kind)) + " in " + field_;
}

void RaiseFault(float failed, FaultKind ifInfinite, std::string_view field)
{
    throw ArithmeticFault(std::isnan(failed) ? FaultKind::InvalidOperation : ifInfinite, field);
}

}  // namespace pidmodel
