#include "ConsoleStart.h"

#include <iostream>

int main() { return RunConsoleStart(std::cout, std::cerr); }
