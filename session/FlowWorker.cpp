#include "FlowWorker.h"

// Defined here so the interface's type information lives in one object file.
FlowWorker::~FlowWorker() = default;
