#include "core/State.h"

ProgramState State;

void ResetProgramState()
{
    State = ProgramState{};
}

SchemeYear CurrentSchemeYear()
{
    return {State.SchemeId, State.SchemeName, State.YearIndex, State.YearDescr};
}
