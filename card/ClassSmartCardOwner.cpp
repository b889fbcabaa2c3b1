#include "ClassSmartCardOwner.h"

TSmartCardOwner::~TSmartCardOwner() = default;
