#pragma once

struct TStartupHooks;

// The program's composition: fills the start-up hooks, registers the module windows and sets the
// process-wide services of every subsystem the program carries, with the real services.
// main() calls it once before RunKassora; tests call it to see what the program installs.
void InstallProgram(TStartupHooks& hooks);
