# Compiles core/*.cpp and a small program against core/*.h with nothing but the
# compiler and the standard library, then runs the program.
file(GLOB sources ${SOURCE_DIR}/core/*.cpp)
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/main.cpp [=[
#include "core/controller.h"
#include "core/modelstate.h"
#include "core/plant.h"
int main()
{
    pidmodel::ModelState state{};
    pidmodel::StartUp(state);
    pidmodel::StepPlant(state);
    pidmodel::ComputeControl(state);
    return state.AppliedVoltage == -20.0f ? 0 : 1;
}
]=])
execute_process(
  COMMAND ${CXX} -std=c++20 -ffp-contract=off -Wall -Wextra -Wpedantic -Werror -I${SOURCE_DIR}
          ${sources} ${WORK_DIR}/main.cpp -o ${WORK_DIR}/standalone
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "core/*.cpp does not compile on its own")
endif()
execute_process(COMMAND ${WORK_DIR}/standalone RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the standalone core program gave a wrong result")
endif()
