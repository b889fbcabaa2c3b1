#include "WorkerOwner.h"

// Defined here so the interface's type information lives in one object file.
WorkerOwner::~WorkerOwner() = default;
