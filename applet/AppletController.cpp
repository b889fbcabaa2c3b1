#include "AppletController.h"

// Defined here so the interface's type information lives in one object file.
AppletController::~AppletController() = default;
