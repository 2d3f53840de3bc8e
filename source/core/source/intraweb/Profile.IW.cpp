#include "Profile.IW.h"

std::function<TProfileProvider*()> CurrentProfileProvider;
