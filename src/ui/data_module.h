#pragma once
// The data module of the windows: the one the program opens at start-up (or
// a window test opens for its database). Logic never reads it: the windows
// and ovractl hand theirs to it as an argument, and only the windows' targets
// may include this header.

#ifndef OVRA_WINDOWS_LAYER
#error "ui/data_module.h is the windows' own: hand logic its data module as an argument"
#endif

class Tdm;

// The run's data module; a window opened without one raises std::logic_error.
Tdm &DataModule();
// Whether the run has one (not before start-up, nor after the end).
bool HasDataModule();
// Makes data the run's data module; nullptr takes it away again.
void SetDataModule(Tdm *data);
